#!/usr/bin/env python3
"""Truncated and damaged streams, as a new user and a hostile tester met them:

1. A stream without CRC (-e) cut anywhere, and the stream an -e encoding
   stopped by SIGINT would leave: exit 2 with "is truncated or damaged!"
   naming the file, no output file, and -d keeps the stream. (A stopped
   encoding leaves no stream at all.)
2. The sample count raised far beyond the frames (with and without CRC):
   exit 2, nothing under the output name nor on the standard output, no
   spool file left, and no more written than the real frames hold. Of a
   WAVE file the stored header no longer matches; of raw input (whose
   header is not checked) the frames run out.
4. The channel count of a 6-channel -7 -r-1 stream raised to 65536: the
   invalid-stream message, exit 2, under 256 MB peak memory; raised to 8,
   which the header checks cannot refuse, the unit sizes find it (raw input
   again, else the stored header would tell first).
5. Damage in the stored PCM header (rate or channels of WAVE, AIFF, Wave64
   and RF64 headers): its own message, exit 2, no output; raw input with
   arbitrary header bytes is not checked.
6. Truncation is never reported as "disk full?"; a reader closing the pipe
   gets a message of its own. (A memory failure is checked by
   test_hostile_headers.py.)
7. Multi-channel data the decoder cannot undo (channels that are each
   other's masters, a cycle beside a channel of its own, a master beyond the
   channels): "Invalid bit stream!", exit 1, nothing written, and -d keeps
   the stream.

Usage: test_damaged_streams.py <path-to-orvane20>
"""
import os
import signal
import struct
import subprocess
import threading
import time

import pcm_gen
from cli_support import Checker, WorkDir, binary, read

STORED_HEADER = 30  # offset of the stored PCM header in a stream without channel table
RSS_LIMIT_KB = 256 * 1024


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def patched(data, at, packed):
    b = bytearray(data)
    b[at:at + len(packed)] = packed
    return bytes(b)


def encode(w, args):
    rc, _, err = w.run(args)
    if rc != 0:
        raise SystemExit("encoding %r failed: %r" % (args, err))
    return read(w.file(args[-1]))


def run_measured(w, args):
    """(exit status, stderr, peak resident set in KB) of one run."""
    with open(w.file("stderr.txt"), "wb") as err:
        p = subprocess.Popen([binary()] + args, cwd=w.path, env=w.env, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, read(w.file("stderr.txt")), usage.ru_maxrss


def bytes_written_through_fifo(w, args):
    """Decodes into a FIFO (written directly, not staged) and counts what comes out."""
    fifo = w.file("out.fifo")
    os.mkfifo(fifo)
    count = [0]
    # Both ends are opened here before the run, so that neither open can wait
    # for the other side: the reader without blocking, then a writer of our
    # own that keeps the reader from seeing an end before the run has
    # finished, whether or not the run opens its output at all.
    rfd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    wfd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    os.set_blocking(rfd, True)

    def drain():
        with os.fdopen(rfd, "rb") as f:
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    break
                count[0] += len(chunk)

    t = threading.Thread(target=drain)
    t.start()
    try:
        rc, _, err = w.run(args + [fifo])
    finally:
        os.close(wfd)  # the last writer gone: the reader sees the end
        t.join()
    os.remove(fifo)
    return rc, err, count[0]


def check_refused(c, w, label, args, output, status, message):
    """A run that must fail: its status and message, no output, no temporary file."""
    rc, out, err = w.run(args)
    c.equal(rc, status, label + ": exit status")
    c.check(message in err, "%s: message %r in %r" % (label, message, err))
    c.check(b"disk full" not in err, label + ": not reported as a full disk")
    if output == "-":
        c.equal(out, b"", label + ": nothing on the standard output")
    else:
        c.check(not os.path.exists(w.file(output)), label + ": no output file")
    c.equal([n for n in os.listdir(w.path) if n.startswith("orvane20-")], [], label + ": no temporary file")
    c.equal(w.leftover_temp_files(), [], label + ": no spool file")


def truncation(c, w):
    pcm_gen.write_file(w.file("a.wav"), seconds=2, channels=2, signal="music")
    plain = encode(w, ["-e", "a.wav", "e.als"])
    for cut in (500, 4000, len(plain) // 2, len(plain) - 1):
        write(w.file("t.als"), plain[:cut])
        check_refused(c, w, "-e stream cut at %d" % cut, ["-x", "-d", "t.als", "t.wav"], "t.wav", 2,
                      b"\nDECODING ERROR: t.als is truncated or damaged!\n")
        c.equal(read(w.file("t.als")), plain[:cut], "cut at %d: -d kept the stream" % cut)
    # An -e encoding stopped by SIGINT leaves no stream behind.
    pcm_gen.write_file(w.file("long.wav"), seconds=20, channels=2, signal="noise")
    p = subprocess.Popen([binary(), "-e", "-7", "long.wav", "stopped.als"], cwd=w.path, env=w.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while p.poll() is None and not [n for n in os.listdir(w.path) if n.startswith("orvane20-")]:
        time.sleep(0.001)
    p.send_signal(signal.SIGINT)
    p.wait()
    c.equal(p.returncode, -signal.SIGINT, "stopped -e encoding: ended by SIGINT")
    c.check(not os.path.exists(w.file("stopped.als")), "stopped -e encoding: no stream left")
    c.equal([n for n in os.listdir(w.path) if n.startswith("orvane20-")], [], "stopped -e encoding: no temporary")


def raised_sample_count(c, w):
    info = pcm_gen.write_file(w.file("b.wav"), seconds=3, channels=2, signal="music")
    real = len(info["data"])
    raw = ["-R", "-C2", "-W16", "-S44100", "-H%d" % info["header_size"]]
    cases = [("-e -n65536", ["-e", "-n65536"], 0xFFFFFFFE, b"does not match its audio!"),
             ("-7", ["-7"], 0x7FFFFFFF, b"big.als is "),
             ("raw -e -n65536", raw + ["-e", "-n65536"], 0xFFFFFFFE, b"big.als is truncated or damaged!"),
             ("raw -7", raw + ["-7"], 0x7FFFFFFF, b"big.als is ")]
    for label, opts, count, message in cases:
        stream = patched(encode(w, opts + ["b.wav", "b.als"]), 8, struct.pack(">I", count))
        write(w.file("big.als"), stream)
        for output in ("big.wav", "-"):
            check_refused(c, w, "%s, samples 0x%X, to %s" % (label, count, output), ["-x", "big.als", output],
                          output, 2, message)
        rc, _, written = bytes_written_through_fifo(w, ["-x", "big.als"])
        c.equal(rc, 2, label + ": exit status through a FIFO")
        c.check(written <= real, "%s: %d bytes written, the real frames hold %d" % (label, written, real))


def raised_channel_count(c, w):
    info = pcm_gen.write_file(w.file("six.wav"), seconds=3, channels=6, signal="music")
    stream = encode(w, ["-7", "-r-1", "six.wav", "six.als"])
    write(w.file("wide.als"), patched(stream, 12, struct.pack(">H", 0xFFFF)))
    rc, err, rss = run_measured(w, ["-x", "wide.als", "wide.wav"])
    c.equal(rc, 2, "65536 channels: exit status")
    c.check(b"wide.als is not a valid ALS file!" in err or b"wide.als is truncated or damaged!" in err,
            "65536 channels: invalid-stream message in %r" % err)
    c.check(rss < RSS_LIMIT_KB, "65536 channels: peak memory %d KB" % rss)
    c.check(not os.path.exists(w.file("wide.wav")), "65536 channels: no output file")
    # Eight channels fit the header checks; the first unit ends before the
    # frame the decoder then reads.
    stream = encode(w, ["-R", "-C6", "-W16", "-S44100", "-H%d" % info["header_size"], "-7", "-r-1", "six.wav",
                        "six.als"])
    write(w.file("eight.als"), patched(stream, 12, struct.pack(">H", 7)))
    check_refused(c, w, "8 channels", ["-x", "eight.als", "eight.wav"], "eight.wav", 2,
                  b"\nDECODING ERROR: eight.als is truncated or damaged!\n")


def wave_rate(header):
    at = header.index(b"fmt ") + 12
    return at, struct.pack("<I", 48000)


def wave64_rate(header):
    at = header.index(b"fmt ") + 28  # GUID (16), size (8), tag, channels
    return at, struct.pack("<I", 48000)


def aiff_channels(header):
    at = header.index(b"COMM") + 8
    return at, struct.pack(">H", 1)


def wave_channels(header):
    at = header.index(b"fmt ") + 10
    return at, struct.pack("<H", 1)


def stored_header_damage(c, w):
    cases = [("WAVE rate", "h.wav", wave_rate), ("WAVE channels", "h.wav", wave_channels),
             ("AIFF channels", "h.aif", aiff_channels), ("Wave64 rate", "h.w64", wave64_rate),
             ("RF64 rate", "h.rf64", wave_rate)]
    for label, name, damage in cases:
        info = pcm_gen.write_file(w.file(name), seconds=0.5, channels=2, signal="music")
        stream = encode(w, [name, "h.als"])
        header = stream[STORED_HEADER:STORED_HEADER + info["header_size"]]
        at, packed = damage(header)
        write(w.file("hd.als"), patched(stream, STORED_HEADER + at, packed))
        check_refused(c, w, label, ["-x", "hd.als", "hd.out"], "hd.out", 2,
                      b"\nDECODING ERROR: the stored file header in hd.als does not match its audio!\n")
        rc, _, _ = w.run(["-x", "h.als", "back.out"])
        c.check(rc == 0 and read(w.file("back.out")) == info["data"], label + ": the undamaged stream decodes")
    # Raw input: its header bytes are whatever the user said; a WAVE file
    # read as mono 8-bit raw audio behind a 44-byte header decodes as it was.
    pcm_gen.write_file(w.file("r.wav"), seconds=0.2, channels=2, signal="music")
    encode(w, ["-R", "-C1", "-W8", "-H44", "r.wav", "r.als"])
    rc, _, err = w.run(["-x", "r.als", "r.raw"])
    c.check(rc == 0 and read(w.file("r.raw")) == read(w.file("r.wav")), "raw header bytes are not checked %r" % err)


def closed_pipe(c, w):
    pcm_gen.write_file(w.file("p.wav"), seconds=2, channels=2, signal="music")
    encode(w, ["p.wav", "p.als"])
    p = subprocess.Popen([binary(), "-x", "p.als", "-"], cwd=w.path, env=w.env, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    p.stdout.read(1)  # as head -c1 does
    p.stdout.close()
    err = p.stderr.read()
    p.wait()
    c.equal((p.returncode, err), (1, b"\nERROR: Unable to write to - - the pipe was closed.\n"), "closed pipe")
    c.equal(w.leftover_temp_files(), [], "closed pipe: spool removed")


def bits_to_bytes(bits):
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def entry_list(master, width):
    """The list of one three-tap entry with weights 0 (0 bit, master, six-tap
    flag 0, the weights' signed Rice codes: 0 with k 1, 2 with k 2, 0 with k 1),
    closed by a 1 bit."""
    if master is None:
        return "1"
    return "0" + format(master, "0%db" % width) + "0" + "01" + "1010" + "01" + "1"


def refused_multichannel(c, w):
    # Silence coded with -s: every block is a zero block (0x00) and its empty
    # list (0x80), so the frames are easy to find and to replace.
    for channels, masters in ((2, (1, 0)), (3, (None, 2, 1)), (3, (None, 3, None))):
        label = "%d channels, masters %r" % (channels, masters)
        frames = 3
        pcm_gen.write_file(w.file("z.wav"), frames=256 * frames, channels=channels, signal="silence")
        stream = encode(w, ["-s1", "-n256", "z.wav", "z.als"])
        frame = b"\x00\x80" * channels
        start = len(stream) - frames * len(frame)
        c.equal(stream[start:], frame * frames, label + ": frames of zero blocks")
        width = max(channels - 1, 1).bit_length()
        bad = b"".join(b"\x00" + bits_to_bytes(entry_list(m, width)) for m in masters)
        write(w.file("mc.als"), stream[:start] + frame + bad + frame)
        for output in ("mc.wav", "-"):
            check_refused(c, w, label + " to " + output, ["-x", "-d", "mc.als", output], output, 1,
                          b"\nInvalid bit stream!\n")
        c.check(os.path.exists(w.file("mc.als")), label + ": -d kept the stream")
        # The same entries where they are allowed: channel 0 its own master.
        good = [None] + [0] * (channels - 1)
        write(w.file("ok.als"), stream[:start] + frame +
              b"".join(b"\x00" + bits_to_bytes(entry_list(m, width)) for m in good) + frame)
        rc, _, err = w.run(["-x", "ok.als", "ok.wav"])
        c.check(rc == 0 and read(w.file("ok.wav")) == read(w.file("z.wav")), label + ": valid entries %r" % err)


def main():
    c = Checker()
    with WorkDir() as w:
        truncation(c, w)
        raised_sample_count(c, w)
        raised_channel_count(c, w)
        stored_header_damage(c, w)
        closed_pipe(c, w)
        refused_multichannel(c, w)
    c.done()


if __name__ == "__main__":
    main()

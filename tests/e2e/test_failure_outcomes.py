#!/usr/bin/env python3
"""Failed runs lose nothing. Whatever makes a run fail - a CRC failure, a
truncated stream, a stored PCM header that does not match the audio, a float
section whose MLZ data does not decode, a write
failure on /dev/full or on a full small file system (a tmpfs mounted for the
test, where that is allowed), SIGINT, SIGTERM or SIGHUP in the middle of a
long run - afterwards the output name is absent or holds the bytes it had
before, no temporary file remains beside the output or in TMPDIR, and -d
deleted nothing. Every kind is run with and without -d, and with and
without an earlier file under the output name.

Usage: test_failure_outcomes.py <path-to-orvane20>
"""
import os
import random
import signal
import struct
import subprocess
import sys
import time
import wave

from cli_support import Checker, WorkDir, binary, float_stream_with_broken_mlz, read, write_wav

EARLIER = b"earlier bytes under the output name\n" * 8
SMALL_FS_BYTES = 64 * 1024


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def noise_wav(path, seconds):
    """Stereo 16-bit noise: slow to encode with -7, incompressible."""
    rnd = random.Random(7)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(rnd.randbytes(int(seconds * 44100) * 4))


def stored_header_at(stream):
    """Offset of the stored PCM header in a stream without channel table."""
    return 30


def make_fixtures(w):
    """The inputs of the failure kinds, as {name: bytes}."""
    write_wav(w.file("src.wav"), channels=2, frames=44100)
    noise_wav(w.file("long.wav"), 60)
    for args in (["src.wav", "good.als"], ["-e", "src.wav", "plain.als"], ["-7", "long.wav", "long.als"]):
        rc, _, err = w.run(args)
        if rc != 0:
            sys.exit("fixture %s failed: %r" % (args, err))
    good, plain = read(w.file("good.als")), read(w.file("plain.als"))
    crc = bytearray(good)
    crc[len(crc) // 2] ^= 0x04
    mismatch = bytearray(good)
    mismatch[stored_header_at(good) + 24:stored_header_at(good) + 28] = struct.pack("<I", 48000)
    fixtures = {name: read(w.file(name)) for name in ("src.wav", "long.wav", "good.als", "long.als")}
    fixtures.update({"crc.als": bytes(crc), "cut.als": plain[:len(plain) // 2], "cutcrc.als": good[:len(good) // 3],
                     "mismatch.als": bytes(mismatch)})
    fixtures["mlz.als"] = float_stream_with_broken_mlz(w)
    # The original beside its damaged stream, for single-file decoding.
    fixtures["s.als"] = bytes(crc)
    return fixtures


def temp_files_in(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("orvane20-"))


def run_with_signal(w, args, sig, folder):
    """Starts a run, waits until its temporary output exists and has grown,
    then sends `sig`. Returns the exit status, or None when the run ended
    before the signal could be sent."""
    p = subprocess.Popen([binary()] + args, cwd=w.path, env=w.env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60
    while p.poll() is None and time.monotonic() < deadline:
        temps = temp_files_in(folder)
        if temps and os.path.getsize(os.path.join(folder, temps[0])) > 0:
            p.send_signal(sig)
            break
        time.sleep(0.001)
    p.communicate()
    return None if p.returncode >= 0 else p.returncode


def mount_small_fs(path):
    """A tmpfs of SMALL_FS_BYTES at path; False where mounting is not allowed."""
    os.makedirs(path)
    if os.geteuid() != 0:
        return False
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % SMALL_FS_BYTES, "tmpfs", path],
                       capture_output=True)
    return r.returncode == 0


# (kind, input, output, arguments before the names, exit status or signal, message part or None)
# An output of None is the single-file mode's derived name. "SMALL" stands for the small file system.
KINDS = [
    ("CRC failure", "crc.als", "out.wav", ["-x"], 2, b"CRC failed"),
    ("CRC failure beside the original (single-file)", "s.als", None, ["-x"], 2, b"CRC failed"),
    ("truncated stream without CRC", "cut.als", "out.wav", ["-x"], 2, b"is truncated or damaged!"),
    ("truncated stream with CRC", "cutcrc.als", "out.wav", ["-x"], 2, None),
    ("stored header mismatch", "mismatch.als", "out.wav", ["-x"], 2, b"does not match its audio!"),
    ("float section MLZ failure", "mlz.als", "out.wav", ["-x"], 1, None),
    ("decoding to /dev/full", "good.als", "/dev/full", ["-x"], 1, b"disk full?"),
    ("encoding to /dev/full", "src.wav", "/dev/full", [], 1, b"disk full?"),
    ("decoding onto a full file system", "good.als", "SMALL/out.wav", ["-x"], 1, b"disk full?"),
    ("encoding onto a full file system", "long.wav", "SMALL/out.als", [], 1, b"disk full?"),
    ("SIGINT while encoding", "long.wav", "out.als", ["-7"], -signal.SIGINT, None),
    ("SIGTERM while encoding", "long.wav", "out.als", ["-7"], -signal.SIGTERM, None),
    ("SIGHUP while encoding", "long.wav", "out.als", ["-7"], -signal.SIGHUP, None),
    ("SIGINT while decoding", "long.als", "out.wav", ["-x"], -signal.SIGINT, None),
]


def main():
    c = Checker()
    with WorkDir() as w:
        fixtures = make_fixtures(w)
        small = w.file("small")
        have_small = mount_small_fs(small)
        if not have_small:
            print("skipped: the full small file system cases (mounting a tmpfs is not allowed here)")
        try:
            for kind, src, out, before, expected, message in KINDS:
                if out and out.startswith("SMALL/"):
                    if not have_small:
                        continue
                    out = os.path.join(small, out[len("SMALL/"):])
                for delete in (False, True):
                    for earlier in (False, True):
                        name = out or src[:-4] + ".wav"
                        regular = not name.startswith("/dev/")
                        if earlier and not regular:
                            continue
                        label = "%s%s%s" % (kind, ", -d" if delete else "", ", earlier output" if earlier else "")
                        write(w.file(src), fixtures[src])
                        target = w.file(name)  # the device itself for /dev/full: never removed
                        if regular and os.path.exists(target):
                            os.remove(target)
                        if earlier:
                            # The single-file case keeps the original PCM file under the name.
                            write(target, fixtures["src.wav"] if out is None else EARLIER)
                        before_bytes = read(target) if earlier else None
                        args = before + (["-d"] if delete else []) + [src] + ([out] if out else [])
                        folder = os.path.dirname(target)
                        if expected < 0:
                            rc = None
                            for _ in range(3):
                                rc = run_with_signal(w, args, -expected, folder)
                                if rc is not None:
                                    break
                                if regular and os.path.exists(target) and not earlier:
                                    os.remove(target)
                                if earlier:
                                    write(target, before_bytes)
                            c.equal(rc, expected, label + ": ended by the signal")
                        else:
                            rc, _, err = w.run(args)
                            c.equal(rc, expected, label + ": exit status")
                            if message:
                                c.check(message in err, "%s: message %r in %r" % (label, message, err))
                        if regular:
                            if earlier:
                                c.check(os.path.exists(target) and read(target) == before_bytes,
                                        label + ": the earlier file is untouched")
                            else:
                                c.check(not os.path.exists(target), label + ": no output file")
                            c.equal(temp_files_in(folder), [], label + ": no temporary file beside the output")
                        c.equal(w.leftover_temp_files(), [], label + ": no temporary file in TMPDIR")
                        c.check(os.path.exists(w.file(src)) and read(w.file(src)) == fixtures[src],
                                label + ": the input is there and unchanged")
                        if regular and not earlier and os.path.exists(target):
                            os.remove(target)
        finally:
            if have_small:
                subprocess.run(["umount", small])
    c.done()


if __name__ == "__main__":
    main()

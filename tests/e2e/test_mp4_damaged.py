"""Damaged MP4 files: cut anywhere, box sizes rewritten, sample tables made
inconsistent (counts, chunk runs, offsets beyond the file). Every run ends
in bounded time and memory with either the conversion message and exit 1,
or, when the damage reached the audio itself, the decoder's refusal and
exit 2; a run that succeeds restores the original file. No failed run
leaves an output file or a temporary file behind.

Usage: test_mp4_damaged.py <path-to-orvane20>
"""
import concurrent.futures
import os
import struct

import pcm_gen
from cli_support import WorkDir, finish, is_sanitized, read, run_limited

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"dinf", b"stbl", b"udta"}
TIME_LIMIT = 60
MEMORY_LIMIT = 1 << 30  # address space of one run (not under AddressSanitizer)


def boxes(data, start=0, end=None, depth=0):
    """(position, type, depth) of every box of the file, containers opened; 'meta' has version and flags."""
    end = len(data) if end is None else end
    out = []
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size < 8 or at + size > end:
            break
        out.append((at, kind, depth))
        if kind in CONTAINERS:
            out += boxes(data, at + 8, at + size, depth + 1)
        elif kind == b"meta":
            out += boxes(data, at + 12, at + size, depth + 1)
        elif kind == b"stsd":
            out += boxes(data, at + 16, at + size, depth + 1)
        at += size
    return out


def put32(data, at, value):
    b = bytearray(data)
    b[at:at + 4] = struct.pack(">I", value & 0xFFFFFFFF)
    return bytes(b)


def mutations(data):
    """(name, damaged bytes) pairs."""
    found = boxes(data)
    where = {kind: at for at, kind, _ in found}
    out = []
    # Cut: everywhere in the boxes after the media data, and every so often in it.
    moov = where[b"moov"]
    for n in list(range(0, moov, max(1, moov // 40))) + list(range(moov, len(data), 3)):
        out.append(("cut at %d" % n, data[:n]))
    # Sizes rewritten.
    for at, kind, depth in found:
        size = struct.unpack(">I", data[at:at + 4])[0]
        for value in (0, 1, 7, 8, size - 1, size + 1, size + 4096, 0x7FFFFFFF, 0xFFFFFFFF):
            out.append(("%s@%d size %d" % (kind.decode(), at, value), put32(data, at, value)))
    # Sample tables: entry counts and entries.
    for kind, fields in ((b"stts", (12, 16, 20)), (b"stsz", (12, 16, 20)), (b"stsc", (12, 16, 20, 24)),
                         (b"stco", (12, 16, 20))):
        at = where[kind]
        for off in fields:
            if off + 4 > struct.unpack(">I", data[at:at + 4])[0]:
                continue
            value = struct.unpack(">I", data[at + off:at + off + 4])[0]
            for new in (0, value + 1, value - 1, value * 2 + 7, 0x10000, 0xFFFFFFFF):
                out.append(("%s+%d = %d" % (kind.decode(), off, new & 0xFFFFFFFF), put32(data, at + off, new)))
    # Chunk offsets beyond the file, and of the 'oafi' items.
    at = where[b"stco"]
    count = struct.unpack(">I", data[at + 12:at + 16])[0]
    for i in range(count):
        out.append(("chunk %d past the end" % i, put32(data, at + 16 + 4 * i, len(data) + 10)))
    if b"iloc" in where:
        at = where[b"iloc"]
        for off in range(12, struct.unpack(">I", data[at:at + 4])[0] - 3, 2):
            out.append(("iloc+%d" % off, put32(data, at + off, 0xFFFFFFF0)))

    # The PCM header kept as an item: a changed channel count in its fmt chunk
    # no longer describes the audio (the CRC covers only the audio).
    fmt = data.find(b"fmt ", where[b"mdat"])
    if b"iloc" in where and 0 < fmt < moov:
        out.append(("header item with another channel count", data[:fmt + 10] + b"\x07" + data[fmt + 11:]))
    return out


def check(w, index, name, damaged, original, limit):
    mp4 = "d%d.mp4" % index
    out = "d%d.wav" % index
    with open(w.file(mp4), "wb") as f:
        f.write(damaged)
    r = run_limited(["-x", mp4, out], cwd=w.path, time_limit=TIME_LIMIT, limit_as=limit)
    failures = []
    if r is None:
        return ["%s: no end within %d s" % (name, TIME_LIMIT)]
    if "channel count" in name and r.status != 2:
        failures.append("%s: exit %d, not the header mismatch" % (name, r.status))
    if r.status == 0:
        if read(w.file(out)) != original:
            failures.append("%s: exit 0 with a different file" % name)
        os.remove(w.file(out))
    elif r.status == 1:
        if not r.err.startswith("\nERROR: Unable to convert MP4 to ALS: A2MERR_"):
            failures.append("%s: exit 1 with %r" % (name, r.err))
    elif r.status == 2:
        if "channel count" in name and "stored file header" not in r.err:
            failures.append("%s: exit 2 with %r" % (name, r.err))
        if "DECODING ERROR" not in r.err and "is not a valid ALS file" not in r.err:
            failures.append("%s: exit 2 with %r" % (name, r.err))
    else:
        failures.append("%s: exit %d %r" % (name, r.status, r.err[-300:]))
    if r.status != 0 and os.path.exists(w.file(out)):
        failures.append("%s: output left behind" % name)
    os.remove(w.file(mp4))
    return failures


def main():
    failures = []
    count = 0
    limit = None if is_sanitized() else MEMORY_LIMIT
    with WorkDir() as w:
        for tag, opts, kw in (("plain", ["-r2"], dict(frames=40000, bits=16, channels=2)),
                              ("oafi", ["-OAFI", "-r1", "-u1"], dict(frames=30000, bits=24, channels=3, trailer=8)),
                              ("one", [], dict(frames=9000, bits=16, channels=1))):
            info = pcm_gen.write_file(w.file(tag + ".wav"), signal="music", extra=5, **kw)
            rc, _, err = w.run(opts + [tag + ".wav", tag + ".mp4"])
            if rc != 0:
                raise SystemExit("encoding %s failed: %r" % (tag, err))
            cases = mutations(read(w.file(tag + ".mp4")))
            count += len(cases)
            with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
                futs = [pool.submit(check, w, i, "%s: %s" % (tag, name), damaged, info["data"], limit)
                        for i, (name, damaged) in enumerate(cases)]
                for fut in futs:
                    failures += fut.result()
        left = [n for n in os.listdir(w.path) if n.startswith("orvane20-")] + w.leftover_temp_files()
        if left:
            failures.append("temporary files: temporary files left: %r" % left)
    finish(failures, count)


if __name__ == "__main__":
    main()

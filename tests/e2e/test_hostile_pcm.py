#!/usr/bin/env python3
"""Damaged and hostile PCM input for the encoder, through the real binary.

1. PCM files of every container (tests/e2e/pcm_gen.py) damaged a few dozen
   ways each with a fixed seed: bit flips and byte runs in the container
   header, in the audio and in the trailer chunk, truncation at every chunk
   boundary, extension with garbage. `orvane20 [-d] damaged out.als` must end
   with 0, 1 or 2 within the time limit; the input must stay as it was (and
   -d may delete it only after success); and whatever the encoder accepted
   must decode to exactly the bytes it read.
2. Headers that announce what the file cannot hold (65535 channels, an AIFF
   of 4 G sample frames, a block alignment of 0, 0 or 64 bits per sample, an
   RF64 sample count of 2^63, raw header or trailer sizes beyond the file):
   each is refused with "File type of %s is not supported!" and exit status 2,
   at once and without an output file. (A WAVE data chunk that runs past the
   end of the file is a streamed WAVE and is taken: test_streamed_wave.py.)
3. A format whose buffers cannot be had (65536 channels at order 1023 under
   an address-space limit; not in sanitizer builds, whose runtime needs a
   huge address space): the encoder reports "ERROR: Memory error!" with exit
   status 1 instead of crashing.

Usage: test_hostile_pcm.py <path-to-orvane20>
"""
import concurrent.futures
import os
import random
import struct
import sys

import pcm_gen
from cli_support import is_sanitized, run_limited, temp_dir

SEED = 5150
TIME_LIMIT = 60
RANDOM_CASES = 40  # per source, besides the truncations and extensions

SOURCES = [
    ("wav", dict(container="wav", frames=1500, bits=16, channels=2, extra=26, trailer=9)),
    ("wavex", dict(container="wavex", frames=1200, bits=24, channels=3, extra=4)),
    ("aiff", dict(container="aiff", frames=1300, bits=12 + 4, channels=1, extra=7, trailer=5)),
    ("w64", dict(container="w64", frames=1000, bits=8, channels=2, extra=30, trailer=16)),
    ("rf64", dict(container="rf64", frames=900, bits=32, channels=2, extra=12, trailer=8)),
    ("wav20", dict(container="wav", frames=1000, bits=20, channels=2, trailer=3)),
]


def damages(data, header_size, rnd):
    n = len(data)
    out = []
    cuts = {0, 4, 8, 11, 12, 16, 20, 24, 36, 40, 44, header_size - 1, header_size, header_size + 1, n - 1}
    # Chunk boundaries of RIFF-like files: every 4-byte identifier position up to the audio.
    for p in range(12, min(header_size, n) - 4):
        if data[p:p + 4].isalpha() or data[p:p + 4] == b"fmt ":
            cuts.update((p, p + 4, p + 8))
    for x in sorted(c for c in cuts if 0 <= c < n):
        out.append(("truncate at %d" % x, data[:x]))
    for extra in (b"\0", bytes(rnd.randrange(256) for _ in range(77)), data[:64]):
        out.append(("append %d bytes" % len(extra), data + extra))
    for i in range(RANDOM_CASES):
        d = bytearray(data)
        # Three quarters of the damage goes to the container header, where it matters most.
        a, b = (0, header_size) if i % 4 else (0, n)
        p = rnd.randrange(a, b)
        kind = i % 3
        if kind == 0:
            d[p] ^= 1 << rnd.randrange(8)
            desc = "flip a bit at %d" % p
        elif kind == 1:
            length = min(rnd.randrange(1, 9), n - p)
            fill = rnd.choice((0, 0xFF, None))
            for q in range(p, p + length):
                d[q] = rnd.randrange(256) if fill is None else fill
            desc = "overwrite %d bytes at %d" % (length, p)
        else:
            length = min(rnd.randrange(1, 12), n - p)
            if rnd.randrange(2):
                del d[p:p + length]
                desc = "delete %d bytes at %d" % (length, p)
            else:
                d[p:p] = bytes(rnd.randrange(256) for _ in range(length))
                desc = "insert %d bytes at %d" % (length, p)
        if bytes(d) != data:
            out.append((desc, bytes(d)))
    return out


def run(args, cwd=None, limit_as=None):
    """(exit status, stderr text), or (None, "") when the run did not end in time."""
    result = run_limited(args, cwd=cwd, time_limit=TIME_LIMIT, limit_as=limit_as)
    return (None, "") if result is None else (result.status, result.err)


def damaged_case(workdir, index, case):
    label, ext, desc, data = case
    d = os.path.join(workdir, "case%d" % index)
    os.makedirs(d)
    src, als, back = os.path.join(d, "in." + ext), os.path.join(d, "out.als"), os.path.join(d, "back")
    with open(src, "wb") as f:
        f.write(data)
    delete = index % 2 == 1
    rc, err = run((["-d"] if delete else []) + [src, als])
    if rc is None:
        return "encoding: no end within %d s" % TIME_LIMIT
    if rc not in (0, 1, 2):
        return "encoding: exit status %d %s" % (rc, err[-300:])
    if "runtime error" in err or "Sanitizer" in err:
        return "encoding: sanitizer report " + err[-600:]
    if delete and rc == 0:
        if os.path.exists(src):
            return "-d kept the input after success"
    elif not os.path.exists(src):
        return "input deleted after exit status %d" % rc
    else:
        with open(src, "rb") as f:
            if f.read() != data:
                return "input changed by a run with exit status %d" % rc
    if rc != 0:
        return None
    rc, err = run(["-x", als, back])
    if rc != 0:
        return "accepted, but its stream does not decode (exit %s) %s" % (rc, err[-300:])
    with open(back, "rb") as f:
        if f.read() != data:
            return "accepted, but its stream decodes to other bytes"
    return None


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt_chunk(tag=1, channels=2, rate=44100, align=4, bits=16):
    return b"fmt " + struct.pack("<IHHIIHH", 16, tag, channels, rate, (rate * align) & 0xFFFFFFFF, align, bits)


def hostile_files():
    """(name, file bytes, extra options) that must be refused as unsupported."""
    audio = bytes(400)
    data = lambda size: b"data" + struct.pack("<I", size)  # noqa: E731
    files = [
        ("wav-65535-channels", riff([fmt_chunk(channels=65535, align=65534), data(len(audio)), audio]), []),
        ("wav-align-0", riff([fmt_chunk(align=0), data(len(audio)), audio]), []),
        ("wav-bits-0", riff([fmt_chunk(bits=0), data(len(audio)), audio]), []),
        ("wav-bits-64", riff([fmt_chunk(bits=64, align=16), data(len(audio)), audio]), []),
        ("wav-channels-0", riff([fmt_chunk(channels=0, align=0), data(len(audio)), audio]), []),
        ("wav-no-fmt", riff([data(len(audio)), audio]), []),
        ("wav-chunk-size-past-end", riff([fmt_chunk(), b"LIST" + struct.pack("<I", 0xFFFFFFF0), audio]), []),
        ("aiff-frames-4g", b"FORM" + struct.pack(">I", 0) + b"AIFF" + b"COMM" +
         struct.pack(">IHIH", 18, 2, 0xFFFFFFFF, 16) + pcm_gen.aiff_rate(44100) + b"SSND" +
         struct.pack(">III", 8 + len(audio), 0, 0) + audio, []),
        ("aiff-bits-0", b"FORM" + struct.pack(">I", 0) + b"AIFF" + b"COMM" +
         struct.pack(">IHIH", 18, 2, 100, 0) + pcm_gen.aiff_rate(44100) + b"SSND" +
         struct.pack(">III", 8 + len(audio), 0, 0) + audio, []),
        ("rf64-samples-2^63", b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"ds64" +
         struct.pack("<IQQQI", 28, 0, 0, 1 << 63, 0) + fmt_chunk() + b"data" + struct.pack("<I", 0xFFFFFFFF) +
         audio, []),
        ("w64-size-past-end", pcm_gen.W64_RIFF + struct.pack("<Q", 0) + b"wave" + pcm_gen.W64_TAIL + b"fmt " +
         pcm_gen.W64_TAIL + struct.pack("<Q", 1 << 62) + audio, []),
        ("raw-header-beyond-file", audio, ["-R", "-H1000"]),
        ("raw-trailer-beyond-file", audio, ["-R", "-T2147483647"]),
        ("raw-negative-header", audio, ["-R", "-H-4"]),
        ("raw-not-whole-frames", audio[:399], ["-R", "-C2", "-W16"]),
    ]
    return files


def main():
    rnd = random.Random(SEED)
    failures = []
    count = 0
    with temp_dir() as tmp:
        cases = []
        for label, kwargs in SOURCES:
            info = pcm_gen.generate(signal="music", **kwargs)
            ext = {"aiff": "aif", "w64": "w64", "rf64": "wav"}.get(kwargs["container"], "wav")
            for desc, data in damages(info["data"], info["header_size"], rnd):
                cases.append((label, ext, desc, data))
        workdir = os.path.join(tmp, "runs")
        os.makedirs(workdir)
        workers = max(2, min(8, os.cpu_count() or 2))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            results = list(pool.map(lambda ic: damaged_case(workdir, ic[0], ic[1]), enumerate(cases)))
        for case, result in zip(cases, results):
            count += 1
            if result:
                failures.append("%s, %s: %s" % (case[0], case[2], result))

        for name, data, opts in hostile_files():
            count += 1
            src = name + ".wav"
            with open(os.path.join(tmp, src), "wb") as f:
                f.write(data)
            rc, err = run(opts + [src, name + ".als"], cwd=tmp)
            text = "\nFile type of %s is not supported!\n" % src
            if rc is None:
                failures.append("%s: no end within %d s" % (name, TIME_LIMIT))
            elif rc != 2 or text not in err:
                failures.append("%s: exit status %d, stderr %r" % (name, rc, err[-300:]))
            elif os.path.exists(os.path.join(tmp, name + ".als")):
                failures.append("%s: an output file was created" % name)
        if not is_sanitized():
            count += 1
            src = os.path.join(tmp, "wide.raw")
            with open(src, "wb") as f:
                f.write(bytes(rnd.randrange(256) for _ in range(65536 * 2)))
            rc, err = run(["-R", "-C65536", "-o1023", src, os.path.join(tmp, "wide.als")],
                          limit_as=256 << 20)
            if rc != 1 or "\nERROR: Memory error!\n" not in err:
                failures.append("buffers beyond memory: exit status %s, stderr %r" % (rc, err[-300:]))
    for f in failures[:40]:
        print("FAIL " + f)
    print("%d passed, %d failed" % (count - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

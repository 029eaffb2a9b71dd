#!/usr/bin/env python3
"""Inputs the fuzzers found, replayed through the real binary.

- Random access on files of a few samples: a random-access block of two or
  three samples has no residuals after its first ones, so the code parameter
  estimated for it was 0, and e[1] and e[2], coded with parameters that follow
  from it, got unary prefixes of up to 2^28 bits. Encoding "succeeded" with a
  stream of up to hundreds of megabytes that no decoder window held, and the
  decode failed its CRC: the audio was lost. Each file here must compress to
  a small stream and decode to itself.
- Joint stereo on two constant channels at opposite full scale: the
  difference signal was coded as a constant block, whose value field holds
  only W bits while the difference needs W + 1; the stream decoded to wrong
  samples and failed its CRC.

Usage: test_fuzz_regressions.py <path-to-orvane20>
"""
import os
import random
import subprocess

from cli_support import binary, finish, temp_dir


def main():
    binpath = binary()
    rnd = random.Random(7)
    failures = []
    count = 0
    with temp_dir() as tmp:
        raw, als, back = (os.path.join(tmp, n) for n in ("in.raw", "in.als", "back.raw"))
        for bits in (8, 16, 24, 32):
            for channels in (1, 2, 4):
                for samples in (2, 3, 4, 7):
                    for opts in (["-r-1"], ["-r-1", "-b"], ["-r1", "-o2"], ["-r-1", "-a", "-u1"]):
                        count += 1
                        width = (bits + 7) // 8
                        # Full-scale noise: the largest first residuals there are.
                        data = bytes(rnd.choice((0, 0x7F, 0x80, 0xFF, rnd.randrange(256)))
                                     for _ in range(samples * channels * width))
                        with open(raw, "wb") as f:
                            f.write(data)
                        label = "%d-bit, %d ch, %d samples, %s" % (bits, channels, samples, " ".join(opts))
                        fmt = ["-R", "-C%d" % channels, "-W%d" % bits]
                        p = subprocess.run([binpath] + fmt + opts + [raw, als], capture_output=True, timeout=120)
                        if p.returncode != 0:
                            failures.append("%s: encoding exit %d" % (label, p.returncode))
                            continue
                        size = os.path.getsize(als)
                        if size > 512 + 300 * channels:
                            failures.append("%s: a stream of %d bytes for %d audio bytes" % (label, size, len(data)))
                        p = subprocess.run([binpath, "-x", als, back], capture_output=True, timeout=120)
                        with open(back, "rb") if os.path.exists(back) else open(os.devnull, "rb") as f:
                            if p.returncode != 0 or f.read() != data:
                                failures.append("%s: decoding exit %d, output %s" % (
                                    label, p.returncode, "differs" if p.returncode == 0 else "lost"))
                        for path in (als, back):
                            if os.path.exists(path):
                                os.remove(path)
        # Found as a 24-bit MSB-first raw file coded with -g1 -n32 (the last
        # frames shortened); the whole family of full-scale constant pairs.
        found = bytes.fromhex("7f000080ffff" * 17 + "7f0000800000800000800000")
        pairs = [("found", ["-W24", "-M", "-g1", "-n32"], found)]
        for bits in (8, 16, 24, 32):
            width = bits // 8
            hi = (1 << (bits - 1)) - 1
            lo = -(1 << (bits - 1))
            def sample(v):
                if bits == 8:
                    return bytes([(v + 128) & 0xFF])  # raw 8-bit samples are unsigned
                return (v & ((1 << bits) - 1)).to_bytes(width, "little")
            for left, right in ((hi, lo), (lo, hi), (hi, lo + 1)):
                # A constant stretch, then noise predicted from it: a wrapped
                # difference still packs to the right bytes, but it leaves the
                # wrong history for the blocks that follow.
                frame = sample(left) + sample(right)
                noise = b"".join(sample(rnd.randrange(lo, hi + 1)) for _ in range(2 * 300))
                pairs.append(("%d-bit %d/%d" % (bits, left, right), ["-W%d" % bits], frame * 2048 + noise))
        for name, fmt, data in pairs:
            for opts in ([], ["-g1", "-n32"], ["-g5"], ["-b", "-n1024"], ["-n256", "-a"]):
                count += 1
                label = "constant pair %s %s" % (name, " ".join(opts))
                with open(raw, "wb") as f:
                    f.write(data)
                p = subprocess.run([binpath, "-R", "-C2"] + fmt + opts + [raw, als], capture_output=True, timeout=120)
                if p.returncode != 0:
                    failures.append("%s: encoding exit %d" % (label, p.returncode))
                    continue
                p = subprocess.run([binpath, "-x", als, back], capture_output=True, timeout=120)
                with open(back, "rb") if os.path.exists(back) else open(os.devnull, "rb") as f:
                    if p.returncode != 0 or f.read() != data:
                        failures.append("%s: decoding exit %d" % (label, p.returncode))
                for path in (als, back):
                    if os.path.exists(path):
                        os.remove(path)
    finish(failures, count)


if __name__ == "__main__":
    main()

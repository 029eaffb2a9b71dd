#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, made by the project's own tools:

  fuzz_pcm_analysis  PCM files of every container (tests/e2e/pcm_gen.py), with
                     several widths, channel counts, extra chunks and trailers
  fuzz_cli_options   command lines, one argument per line
  fuzz_als_decode    ALS streams that orvane20 wrote from small PCM files with
                     many option sets, plus a few made here (empty, silent)
  fuzz_roundtrip     option bytes followed by raw PCM files of several widths
  fuzz_mp4_boxes     MP4 files of the box shapes the library reads (mp4_seeds.py)
  fuzz_mp4_to_als    the same, and MP4 files orvane20 wrote with each track layout
  fuzz_capi_decode   a control byte followed by the ALS streams and MP4 files above

Usage: make_corpus.py OUTDIR [--orvane PATH]. Without a working orvane20 the
ALS corpus holds only the streams made here. The same call gives the same
files; existing files of the same name are replaced, others are kept (the
fuzzers add their finds to the same folders).
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import pcm_gen  # noqa: E402

sys.path.insert(0, HERE)
import mp4_seeds  # noqa: E402

# Encoder option sets for the ALS seeds: each tool and layout at least once.
OPTION_SETS = [
    [], ["-i"], ["-e"], ["-a", "-o20"], ["-o0"], ["-o1023", "-n256"], ["-n64"], ["-l"],
    ["-g1"], ["-g3"], ["-g4"], ["-g5"], ["-b"], ["-b", "-g5"], ["-7"],
    ["-r1"], ["-r1", "-u1"], ["-r1", "-u2"], ["-r-1"], ["-r-1", "-u1"],
    ["-p"], ["-t2"], ["-s2"], ["-z1"], ["-z2", "-b"], ["-f1"],
]

CLI_SEEDS = [
    ["in.wav"], ["-x", "in.als"], ["-v", "in.wav", "out.als"], ["-x", "-", "-"], ["-", "out.als"],
    ["-h"], ["-I", "-x", "in.als"], ["-7", "-m4,3,2,1", "in.wav", "out.mp4"], ["-MP4", "-OAFI", "a.WAV"],
    ["-R", "-C6", "-W20", "-F96000", "-M", "-H100", "-T4", "in.raw", "out.als"],
    ["-R", "-S1", "-C1", "in.pcm"], ["-f6", "0x800001", "in.wav"], ["-f7", "1.5", "in.wav"], ["-f3", "x.wav"],
    ["-n4096", "-g5", "-o1023", "-a", "-b", "-r10", "-u1", "in.wav"], ["-t2", "-s3", "-z3", "-p", "in.aif"],
    ["-m1,2,3", "-m 3 , 2, 1", "in.w64"], ["-n-5", "-o+12", "-r-1", "-u7", "-g9", "in.bwf"], ["-c", "-d", "in.RAW"],
]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def pcm_seeds(out):
    n = 0
    for container in pcm_gen.CONTAINERS:
        for bits, floating in ((8, False), (16, False), (20, False), (24, False), (32, False), (32, True)):
            if floating and container == "aiff":
                continue
            for channels, extra, trailer in ((1, 0, 0), (2, 5, 3), (6, 26, 0)):
                info = pcm_gen.generate(container, frames=24, bits=bits, floating=floating, channels=channels,
                                        signal="noise", extra=extra, trailer=trailer, raw_header=extra,
                                        raw_trailer=trailer)
                write(os.path.join(out, "%s-%d%s-%dch-%d-%d" % (container, bits, "f" if floating else "",
                                                                  channels, extra, trailer)), info["data"])
                n += 1
    return n


def cli_seeds(out):
    for i, args in enumerate(CLI_SEEDS):
        write(os.path.join(out, "cmd-%02d" % i), "\n".join(args).encode())
    return len(CLI_SEEDS)


def header(samples, channels, frame_length, bits=16, crc=False, order=0, bs=0, extra=b""):
    """A bare stream header with no PCM header or trailer bytes."""
    res = {8: 0, 16: 1, 24: 2, 32: 3}[bits]
    h = struct.pack(">IIIH", 0x414C5300, 44100, samples, channels - 1)
    h += bytes([res << 2]) + struct.pack(">H", frame_length - 1) + bytes([0])
    h += bytes([0x40 | (order >> 8) & 3, order & 0xFF, bs << 6 | 0x10, 0x80 if crc else 0])
    h += struct.pack(">II", 0, 0) + extra
    return h


def handmade_streams(out):
    """Streams that need no encoder: empty, all-zero blocks, constant blocks."""
    write(os.path.join(out, "made-empty"), header(0, 2, 2048, crc=True, extra=struct.pack(">I", 0)))
    # 100 samples of silence in 2 channels: one zero block (byte 0x00) each; CRC of 400 zero bytes.
    import zlib
    crc = zlib.crc32(bytes(400))
    write(os.path.join(out, "made-zero"), header(100, 2, 2048, crc=True, order=10) + struct.pack(">I", crc) + b"\0\0")
    # One channel, two frames of 64, constant blocks of 16-bit value 0x0102.
    samples = bytes([2, 1]) * 128
    write(os.path.join(out, "made-const"), header(128, 1, 64, crc=True) + struct.pack(">I", zlib.crc32(samples)) +
          b"\x40\x01\x02" * 2)
    return 3


def als_seeds(out, orvane):
    if not orvane:
        return 0
    n = 0
    with tempfile.TemporaryDirectory() as tmp:
        sources = []
        for container, bits, channels, frames, signal in (("wav", 16, 2, 600, "music"), ("wav", 8, 1, 300, "noise"),
                                                          ("aiff", 24, 4, 400, "music"), ("wav", 20, 2, 500, "sweep"),
                                                          ("wav", 32, 3, 200, "noise"), ("wav", 16, 2, 64, "square")):
            path = os.path.join(tmp, "%s%d-%d.%s" % (container, bits, channels, "aif" if container == "aiff" else "wav"))
            pcm_gen.write_file(path, container, frames=frames, bits=bits, channels=channels, signal=signal,
                               extra=10, trailer=6)
            sources.append(path)
        float_src = os.path.join(tmp, "float.wav")
        pcm_gen.write_file(float_src, "wav", frames=300, floating=True, channels=2, signal="music")
        for i, opts in enumerate(OPTION_SETS):
            for j, src in enumerate(sources + [float_src]):
                if (src == float_src) != ("-f1" in opts):
                    continue
                if j % 3 != i % 3 and src != float_src and opts:
                    continue  # every option set on a third of the sources keeps the corpus small
                dst = os.path.join(tmp, "out.als")
                r = subprocess.run([orvane] + opts + [src, dst], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=120)
                if r.returncode == 0 and os.path.exists(dst):
                    name = "enc%s-%s" % ("".join(opts).replace("-", "_"), os.path.basename(src))
                    with open(dst, "rb") as f:
                        write(os.path.join(out, name), f.read())
                    n += 1
    return n


# MP4 files orvane20 writes for the conversion seeds: each layout of the track
# (one sample, unit sizes, unit size table, the 'oafi' record).
MP4_OPTION_SETS = [[], ["-r1"], ["-r1", "-u1"], ["-OAFI"], ["-OAFI", "-r-1", "-u1"]]


def mp4_file_seeds(out, orvane):
    """The box seeds, and MP4 files orvane20 wrote from small PCM files."""
    n = mp4_seeds.write_seeds(out)
    if not orvane:
        return n
    with tempfile.TemporaryDirectory() as tmp:
        for container, bits, channels in (("wav", 16, 2), ("w64", 8, 1), ("aiff", 24, 3)):
            src = os.path.join(tmp, "src." + container)
            pcm_gen.write_file(src, container=container, frames=3000, bits=bits, channels=channels, signal="music",
                               extra=3, trailer=4)
            for opts in MP4_OPTION_SETS:
                dst = os.path.join(tmp, "out.mp4")
                r = subprocess.run([orvane] + opts + [src, dst], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   timeout=120)
                if r.returncode == 0 and os.path.exists(dst):
                    name = "enc%s-%s" % ("".join(opts).replace("-", "_"), container)
                    with open(dst, "rb") as f:
                        write(os.path.join(out, name), f.read())
                    n += 1
    return n


def roundtrip_seeds(out):
    """8 option bytes (channels - 1, bits - 1 or 0xE0 and up for float,
    header, trailer and -f mode, flags, level and order, frame length and
    random access, -m rotation), then the PCM file."""
    n = 0
    for i, (channels, bits, signal) in enumerate(((2, 16, "music"), (1, 8, "noise"), (4, 24, "music"),
                                                  (3, 32, "sweep"), (2, 20, "square"), (6, 12, "music"),
                                                  (1, 16, "silence"), (2, 24, "dc"))):
        width = (bits + 7) // 8
        stored = width * 8
        info = pcm_gen.generate("raw", frames=200 + 37 * i, bits=stored if bits % 8 else bits, channels=channels,
                                signal=signal, raw_header=5 * i, raw_trailer=i)
        for j in range(3):
            opts = bytes([channels - 1, bits - 1, 5 * i, i, (i * 37 + j * 91) & 0xFF, (i * 7 + j * 13) % 60,
                          (i * 41 + j * 29) & 0xFF, i * 3 + j])
            write(os.path.join(out, "rt-%d-%d" % (i, j)), opts + info["data"])
            n += 1
    # Raw float samples (-S1: second option byte 0xE0 and up), with the -f
    # mode in the top bits of the fourth.
    for i, signal in enumerate(("mixed", "patterns", "gained", "multiples")):
        info = pcm_gen.generate("raw", frames=300 + 41 * i, floating=True, channels=1 + i % 3, signal=signal,
                                raw_header=3 * i, raw_trailer=i)
        for j, fmode in enumerate((1, 3, 5, 6, 7)):
            opts = bytes([i % 3, 0xFF, 3 * i, i | (fmode << 5) | (16 * (j % 2)), (i * 29 + j * 71) & 0xFF,
                          (i * 5 + j * 17) % 60, (i * 43 + j * 31) & 0xFF, j])
            write(os.path.join(out, "rt-float-%d-%d" % (i, j)), opts + info["data"])
            n += 1
    # Containers, recognised by content (top bit of the first option byte).
    for i, container in enumerate(pcm_gen.CONTAINERS[:-1]):
        info = pcm_gen.generate(container, frames=150, bits=(16, 24, 8, 20, 32)[i % 5], channels=1 + i % 3,
                                signal="music", extra=9, trailer=5)
        opts = bytes([0x80 | i, 0, 0, 0, (i * 53) & 0xFF, (i * 11) % 60, (i * 67) & 0xFF, 0])
        write(os.path.join(out, "rt-%s" % container), opts + info["data"])
        n += 1
        if container != "aiff":
            info = pcm_gen.generate(container, frames=150, floating=True, channels=1 + i % 3, signal="mixed",
                                    extra=9, trailer=5)
            opts = bytes([0x80 | i, 0, 0, 0x60, (i * 53) & 0xFF, (i * 11) % 60, (i * 67) & 0xFF, 0])
            write(os.path.join(out, "rt-%s-float" % container), opts + info["data"])
            n += 1
    return n


def capi_seeds(out, orvane):
    """The decoding seeds behind a control byte (chunk size, seek, threads)."""
    import tempfile
    count = 0
    with tempfile.TemporaryDirectory() as tmp:
        made = os.path.join(tmp, "streams")
        os.makedirs(made)
        handmade_streams(made)
        als_seeds(made, orvane)
        mp4_file_seeds(made, orvane)
        for i, name in enumerate(sorted(os.listdir(made))):
            with open(os.path.join(made, name), "rb") as f:
                body = f.read()
            control = (i * 37) & 0xFF
            write(os.path.join(out, name), bytes([control]) + body)
            count += 1
    return count


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("outdir")
    p.add_argument("--orvane", help="orvane20 binary that writes the ALS seeds")
    a = p.parse_args()
    counts = {}
    for target, make in (("fuzz_pcm_analysis", pcm_seeds), ("fuzz_cli_options", cli_seeds),
                         ("fuzz_als_decode", lambda d: handmade_streams(d) + als_seeds(d, a.orvane)),
                         ("fuzz_roundtrip", roundtrip_seeds), ("fuzz_mp4_boxes", mp4_seeds.write_seeds),
                         ("fuzz_mp4_to_als", lambda d: mp4_file_seeds(d, a.orvane)),
                         ("fuzz_capi_decode", lambda d: capi_seeds(d, a.orvane))):
        d = os.path.join(a.outdir, target)
        os.makedirs(d, exist_ok=True)
        counts[target] = make(d)
    print("seeds: " + ", ".join("%s %d" % kv for kv in counts.items()))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""AIFF-C input through the binary.

1. Round trips, byte for byte: NONE (big-endian integers) and sowt
   (little-endian) at several depths and channel counts, fl32 and FL32
   (32-bit float), with chunks in front of and behind the audio; files from
   sox too, where sox is installed (its AIFF-C writer uses NONE and fl32).
   Single-file mode restores x.aif from x.als, and the stream reports the
   byte order of the file.
2. Other compression types are refused with exit status 2, the usual
   message and a line naming the type; no output is created.

Usage: test_aifc.py <path-to-orvane20>
"""
import os
import shutil
import subprocess

import pcm_gen
from cli_support import Checker, WorkDir, read

ROUND_TRIPS = [
    # name, generate() arguments, byte order the stream report shows
    ("none16", dict(compression=b"NONE", bits=16, channels=2), "MSB first"),
    ("none24", dict(compression=b"NONE", bits=24, channels=1, extra=7, trailer=5), "MSB first"),
    ("none8", dict(compression=b"NONE", bits=8, channels=2), "MSB first"),
    ("none20", dict(compression=b"NONE", bits=20, channels=3), "MSB first"),
    ("sowt16", dict(compression=b"sowt", bits=16, channels=2, trailer=3), "LSB first"),
    ("sowt24", dict(compression=b"sowt", bits=24, channels=6), "LSB first"),
    ("sowt32", dict(compression=b"sowt", bits=32, channels=1, extra=10), "LSB first"),
    ("fl32", dict(compression=b"fl32", channels=2), "MSB first"),
    ("FL32", dict(compression=b"FL32", channels=1, trailer=6), "MSB first"),
]

REFUSED = [
    (b"ulaw", 8, "AIFF-C compression 'ulaw'"),
    (b"alaw", 8, "AIFF-C compression 'alaw'"),
    (b"ima4", 16, "AIFF-C compression 'ima4'"),
    (b"fl64", 64, "64-bit float samples"),
    (b"twos", 16, "AIFF-C compression 'twos'"),
]


def main():
    c = Checker()
    with WorkDir() as w:
        for name, kwargs, order in ROUND_TRIPS:
            src = w.file(name + ".aif")
            pcm_gen.write_file(src, container="aifc", frames=3000, signal="music", **kwargs)
            rc, out, err = w.run([name + ".aif"])
            c.equal((rc, err), (0, b""), "%s: encode" % name)
            os.rename(src, w.file(name + ".orig"))
            rc, out, err = w.run(["-x", name + ".als"])
            c.equal((rc, err), (0, b""), "%s: decode" % name)
            c.check(os.path.exists(src) and read(src) == read(w.file(name + ".orig")),
                    "%s: %s.aif restored byte for byte" % (name, name))
            rc, out, _ = w.run(["-I", "-x", name + ".als"])
            c.check(rc == 0 and ("Byte Order    : %s" % order).encode() in out and b"Orig. Format  : AIFF" in out,
                    "%s: the stream says AIFF, %s" % (name, order))

        if shutil.which("sox"):
            for name, encoding in (("sox-none", ["-e", "signed-integer", "-b", "16"]),
                                   ("sox-fl32", ["-e", "floating-point", "-b", "32"])):
                src = w.file(name + ".aifc")
                subprocess.run(["sox", "-n", "-r", "48000", "-c", "2"] + encoding + ["-t", "aifc", src, "synth", "0.2",
                                "pinknoise"], check=True, capture_output=True)
                rc, _, err = w.run([src, w.file(name + ".als")])
                rc2, _, err2 = w.run(["-x", w.file(name + ".als"), w.file(name + ".back")])
                c.check(rc == 0 and rc2 == 0 and read(w.file(name + ".back")) == read(src),
                        "%s: round trip of sox's AIFF-C (%d %r, %d %r)" % (name, rc, err, rc2, err2))

        for compression, bits, reason in REFUSED:
            name = "refused-" + compression.decode()
            info = pcm_gen.generate("aifc", frames=100, bits=min(bits, 32), channels=1, compression=compression)
            data = info["data"]
            if bits == 64:  # COMM states 64-bit samples
                at = data.index(b"COMM") + 8 + 6
                data = data[:at] + bytes([0, 64]) + data[at + 2:]
            with open(w.file(name + ".aif"), "wb") as f:
                f.write(data)
            rc, out, err = w.run([name + ".aif"])
            want = ("\nFile type of %s.aif is not supported!\nReason: %s\n" % (name, reason)).encode()
            c.equal((rc, err), (2, want), "%s refused with its reason" % name)
            c.check(not os.path.exists(w.file(name + ".als")), "%s: no output" % name)
    c.done()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Decoding on several threads, through the binary: streams without units
apart (-7 writes them; the decoder parses them on one thread and rebuilds
the channels on others) restore with -j2, -j3 and -j8 the bytes -j1 restores,
and a damaged or truncated one fails with each count as with -j1: the same
exit status, the same messages, nothing under the output name.

Usage: test_decode_threads.py <path-to-orvane20>
"""
import os

import pcm_gen
from cli_support import Checker, WorkDir, read

# name, pcm_gen arguments, encoder options
STREAMS = [
    ("stereo16", dict(channels=2, bits=16, frames=30000), ["-7"]),
    ("stereo24-ltp", dict(channels=2, bits=24, rate=48000, frames=20000, seed=2), ["-7", "-p"]),
    ("five16", dict(channels=5, bits=16, frames=12000, seed=3), ["-7"]),
    ("mono16-short", dict(channels=1, bits=16, frames=9000, seed=4), ["-7", "-n2048"]),
]
THREADS = (2, 3, 8)


def decode(w, stream, threads):
    """The run's exit status, messages and output file (None when there is none)."""
    out = w.file("back.wav")
    if os.path.exists(out):
        os.remove(out)
    rc, stdout, stderr = w.run(["-x", "-j%d" % threads, stream, out])
    return rc, stdout, stderr, read(out) if os.path.exists(out) else None


def main():
    c = Checker()
    with WorkDir() as w:
        for name, kwargs, opts in STREAMS:
            wav = w.file(name + ".wav")
            pcm_gen.write_file(wav, **kwargs)
            stream = w.file(name + ".als")
            rc, _, err = w.run(["-j1"] + opts + [wav, stream])
            c.equal(rc, 0, "%s: encoded (%r)" % (name, err))
            data = read(stream)
            cut = w.file(name + "-cut.als")
            with open(cut, "wb") as f:
                f.write(data[:len(data) * 3 // 5])
            flipped = w.file(name + "-flipped.als")
            with open(flipped, "wb") as f:
                f.write(data[:len(data) // 2] + bytes([data[len(data) // 2] ^ 0x10]) + data[len(data) // 2 + 1:])
            one = decode(w, stream, 1)
            c.check(one[0] == 0 and one[3] == read(wav), "%s: -j1 restores the file" % name)
            for damaged in (cut, flipped):
                first = decode(w, damaged, 1)
                c.check(first[0] != 0 and first[3] is None,
                        "%s: -j1 fails on %s and leaves no output" % (name, os.path.basename(damaged)))
            for threads in THREADS:
                c.equal(decode(w, stream, threads), one, "%s: -j%d as -j1" % (name, threads))
                for damaged in (cut, flipped):
                    c.equal(decode(w, damaged, threads), decode(w, damaged, 1),
                            "%s: %s with -j%d as -j1" % (name, os.path.basename(damaged), threads))
    c.done()


if __name__ == "__main__":
    main()

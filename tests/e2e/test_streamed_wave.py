#!/usr/bin/env python3
"""Streamed WAVE: a data size that runs past the end of the file.

1. sox writing WAVE to a pipe (it cannot go back to fill in the sizes):
   `sox ... -t wav - | tee piped.wav | orvane20 - out.als` is taken with one
   warning line, and the stream restores exactly the bytes sox wrote, at 8, 16
   and 24 bits (extensible, with a fact chunk) and 32-bit float.
2. Files made here: the placeholders 0xFFFFFFFF and 0x7FFFF000, and cut files
   (inside a sample frame, at a frame boundary, right after the data head):
   one warning line with the declared size and the whole sample frames
   taken, -I shows them and the partial frame as trailer, the round trip is
   byte for byte (with -c and --test on the stream too), and decoding passes
   the stored-header check although that header's data size is a placeholder.
3. A complete WAVE gets no warning.

Usage: test_streamed_wave.py <path-to-orvane20>
"""
import os
import shutil
import struct
import subprocess

import pcm_gen
from cli_support import Checker, WorkDir, binary, read, skip

WARNING = ("orvane20: warning: the data chunk of %s declares %d bytes, more than the file holds "
           "(streamed or cut WAVE); coding the %d whole sample frames present\n")

SOX_PIPES = [
    ("pipe16", ["-r", "44100", "-c", "2", "-b", "16"]),
    ("pipe24", ["-r", "96000", "-c", "2", "-b", "24"]),
    ("pipe8", ["-r", "8000", "-c", "1", "-b", "8"]),
    ("pipefloat", ["-r", "48000", "-c", "2", "-e", "floating-point", "-b", "32"]),
]


def data_head(data):
    """(offset of the data chunk's size field, block alignment) of a WAVE made by pcm_gen or sox."""
    at = data.index(b"data")
    fmt = data.index(b"fmt ")
    return at + 4, struct.unpack("<H", data[fmt + 20:fmt + 22])[0]


def streamed_cases():
    """(name, file bytes, declared data size, whole frames present)."""
    info = pcm_gen.generate("wav", frames=2000, bits=16, channels=2, extra=26, trailer=9)
    data, header = info["data"], info["header_size"]
    size_at, align = data_head(data)
    cases = []
    for placeholder in (0xFFFFFFFF, 0x7FFFF000):
        for extra in (0, 3):  # the audio, then nothing or a partial frame
            body = data[:size_at] + struct.pack("<I", placeholder) + data[size_at + 4:header + len(info["audio"])]
            body += b"\x11" * extra
            cases.append(("size%08x+%d" % (placeholder, extra), body, placeholder, len(info["audio"]) // align))
    declared = len(info["audio"])
    for cut in (header + 401 * align + 1, header + 1000 * align, header + 2, header):
        present = cut - header
        cases.append(("cut%d" % cut, data[:cut], declared, present // align))
    wide = pcm_gen.generate("wavex", frames=999, bits=24, channels=3)
    wdata = wide["data"]
    cut = wide["header_size"] + 500 * 9 + 5
    cases.append(("cut24x3", wdata[:cut], len(wide["audio"]), 500))
    return cases


def main():
    c = Checker()
    with WorkDir() as w:
        for name, data, declared, frames in streamed_cases():
            src = name + ".wav"
            with open(w.file(src), "wb") as f:
                f.write(data)
            rc, out, err = w.run(["-I", src])
            c.equal((rc, err.decode()), (0, WARNING % (src, declared, frames)), "%s: -I warns once" % name)
            c.check(("Samples/Chan. : %d\n" % frames).encode() in out, "%s: -I shows the whole frames" % name)
            rc, out, err = w.run(["-c", src])
            c.equal((rc, err.decode()), (0, WARNING % (src, declared, frames)), "%s: encode with -c" % name)
            os.rename(w.file(src), w.file(name + ".orig"))
            rc, out, err = w.run(["-x", name + ".als"])
            c.equal((rc, err), (0, b""), "%s: decode passes the stored-header check" % name)
            c.check(os.path.exists(w.file(src)) and read(w.file(src)) == data, "%s: restored byte for byte" % name)
            rc, out, err = w.run(["--test", name + ".als"])
            c.equal((rc, err), (0, b""), "%s: --test" % name)

        pcm_gen.write_file(w.file("complete.wav"), frames=500, trailer=4)
        rc, _, err = w.run(["complete.wav"])
        c.equal((rc, err), (0, b""), "a complete WAVE: no warning")

        if not shutil.which("sox") or not shutil.which("tee"):
            if c.failures:
                c.done()
            skip("sox or tee missing: the pipe cases did not run")
        for name, fmt in SOX_PIPES:
            piped, als, back = w.file(name + ".wav"), w.file(name + ".als"), w.file(name + ".back")
            script = 'sox -n %s -t wav - synth 0.5 sine 300-3000 sine 440 2>/dev/null | tee "%s" | "%s" - "%s"' % (
                " ".join(fmt), piped, binary(), als)
            p = subprocess.run(["bash", "-c", script], capture_output=True, cwd=w.path, env=w.env)
            size_at, align = data_head(read(piped))
            declared = struct.unpack("<I", read(piped)[size_at:size_at + 4])[0]
            frames = (len(read(piped)) - size_at - 4) // align
            c.equal((p.returncode, p.stderr.decode()), (0, WARNING % ("-", declared, frames)),
                    "%s: sox | orvane20 - out.als" % name)
            rc, _, err = w.run(["-x", als, back])
            c.check(rc == 0 and read(back) == read(piped), "%s: restores the piped bytes (%d %r)" % (name, rc, err))
        c.check(not w.leftover_temp_files(), "no spool files left")
    c.done()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Names that used to lose audio:

8. In a folder of a.wav and b.wav, "orvane20 *.wav" names b.wav as the
   output: an encoding does not overwrite an existing PCM file (nor the last
   of three names), a decoding does not overwrite an existing ALS or MP4
   file. The message names the file, the exit status is 1 and nothing is
   touched. Other existing files are overwritten as before.
9. A file named " " (one space) is an ordinary file, not the standard stream.

Usage: test_name_guard.py <path-to-orvane20>
"""
import os

import pcm_gen
from cli_support import Checker, WorkDir, read

MP4_HEAD = b"\0\0\0\x18ftypmp42\0\0\0\0mp42isom" + b"\0\0\0\x08free"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def snapshot(w):
    return {n: read(w.file(n)) for n in sorted(os.listdir(w.path)) if os.path.isfile(w.file(n))}


def refused(c, w, args, name, kind):
    before = snapshot(w)
    rc, out, err = w.run(args)
    label = " ".join(args)
    c.equal((rc, err), (1, ("\nERROR: %s is an existing %s file - it is not overwritten!\n" % (name, kind)).encode()),
            label)
    c.equal(snapshot(w), before, label + ": nothing touched")
    c.equal(w.leftover_temp_files(), [], label + ": no spool file")


def main():
    c = Checker()
    with WorkDir() as w:
        for name, seed in (("a.wav", 1), ("b.wav", 2), ("c.wav", 3)):
            pcm_gen.write_file(w.file(name), seconds=0.3, channels=2, signal="music", seed=seed)
        pcm_gen.write_file(w.file("d.aif"), seconds=0.3, channels=1, signal="music")
        pcm_gen.write_file(w.file("e.w64"), seconds=0.3, channels=1, signal="music")

        # Encoding onto a PCM file the analysis recognises.
        refused(c, w, ["a.wav", "b.wav"], "b.wav", "PCM")
        refused(c, w, ["a.wav", "b.wav", "c.wav"], "c.wav", "PCM")
        refused(c, w, ["-7", "a.wav", "d.aif"], "d.aif", "PCM")
        refused(c, w, ["a.wav", "e.w64"], "e.w64", "PCM")
        c.check(not os.path.exists(w.file("a.als")), "no stream made by a refused run")

        # Decoding onto a compressed file.
        rc, _, _ = w.run(["a.wav", "a.als"])
        c.equal(rc, 0, "encoding a.wav")
        write(w.file("m.mp4"), MP4_HEAD)
        rc, _, _ = w.run(["b.wav", "b.als"])
        refused(c, w, ["-x", "a.als", "b.als"], "b.als", "ALS")
        refused(c, w, ["-x", "a.als", "m.mp4"], "m.mp4", "MP4")
        # Single-file decoding whose derived name holds a stream.
        os.rename(w.file("b.als"), w.file("s.als"))
        write(w.file("s.wav"), read(w.file("a.als")))
        refused(c, w, ["-x", "s.als"], "s.wav", "ALS")

        # Everything else is overwritten as before.
        write(w.file("notes.als"), b"not audio\n")
        rc, _, _ = w.run(["a.wav", "notes.als"])
        c.check(rc == 0 and read(w.file("notes.als")) == read(w.file("a.als")), "a non-audio file is overwritten")
        rc, _, _ = w.run(["-7", "a.wav", "a.als"])
        c.check(rc == 0 and read(w.file("a.als"))[:4] == b"ALS\0", "an encoding replaces an older stream")
        rc, _, _ = w.run(["-x", "a.als", "c.wav"])
        c.check(rc == 0 and read(w.file("c.wav")) == read(w.file("a.wav")), "a decoding replaces a PCM file")
        write(w.file("t.wav"), b"text, not sound\n")
        rc, _, _ = w.run(["-x", "a.als", "t.wav"])
        c.check(rc == 0 and read(w.file("t.wav")) == read(w.file("a.wav")), "a decoding replaces a text file")

        # 9. " " is a file name like any other; "-" still is the standard stream.
        write(w.file(" "), read(w.file("a.wav")))
        rc, _, err = w.run([" ", "space.als"])
        c.check(rc == 0 and read(w.file("space.als")) == read(w.file("notes.als")), "input named ' ' %r" % err)
        os.remove(w.file(" "))
        rc, out, err = w.run(["-x", "space.als", " "])
        c.check(rc == 0 and out == b"" and read(w.file(" ")) == read(w.file("a.wav")), "output named ' ' %r" % err)
        rc, out, _ = w.run(["-x", "space.als", "-"])
        c.check(rc == 0 and out == read(w.file("a.wav")), "'-' is the standard output")
        rc, _, err = w.run(["-x", "space.als", " "])
        c.check(rc == 0, "a decoding may replace the PCM file named ' '")
        c.equal(w.leftover_temp_files(), [], "no spool files left")
        c.equal([n for n in os.listdir(w.path) if n.startswith("orvane20-")], [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

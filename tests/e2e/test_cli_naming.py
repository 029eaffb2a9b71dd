"""Single-file mode in both directions: the output name follows the input's extension and the stream's file type."""
import os
import shutil

import pcm_gen
from cli_support import Checker, WorkDir, read


def main():
    c = Checker()
    with WorkDir() as w:
        # name, container, extension the decoder gives back: a bare stream of a
        # Wave64 or RF64 file has file type 0, and its stored header names it.
        cases = [("a.wav", "wav", "wav"), ("b.WAV", "wav", "wav"), ("c.aif", "aiff", "aif"),
                 ("d.AIFF", "aiff", "aif"), ("e.w64", "w64", "w64"), ("f.bwf", "rf64", "bwf"),
                 ("g.pcm", "raw", "raw"), ("h.RAW", "raw", "raw")]
        for name, container, back in cases:
            pcm_gen.write_file(w.file(name), container=container, seconds=0.1, bits=16, channels=2, trailer=0)
            original = read(w.file(name))
            raw = ["-R"] if container == "raw" else []
            rc, out, err = w.run(raw + [name])
            stem = name.rsplit(".", 1)[0]
            c.equal((rc, out, err), (0, b"", b""), "encode %s" % name)
            c.check(os.path.exists(w.file(stem + ".als")), "%s gives %s.als" % (name, stem))
            # Decode a copy under an upper-case extension so the source stays.
            shutil.copy(w.file(stem + ".als"), w.file(stem + "x.ALS"))
            rc, out, err = w.run(["-x", stem + "x.ALS"])
            c.equal((rc, out, err), (0, b"", b""), "decode %sx.ALS" % stem)
            restored = w.file("%sx.%s" % (stem, back))
            c.check(os.path.exists(restored), "%sx.ALS gives %sx.%s" % (stem, stem, back))
            if os.path.exists(restored):
                c.equal(read(restored), original, "%s restored byte for byte" % name)

        # -MP4 takes the mp4 extension, and -x on it gives back the PCM name.
        original = read(w.file("a.wav"))
        rc, _, err = w.run(["-MP4", "a.wav"])
        c.check(rc == 0 and os.path.exists(w.file("a.mp4")), "-MP4 a.wav writes a.mp4: %r" % err)
        os.remove(w.file("a.wav"))
        rc, _, err = w.run(["-x", "a.mp4"])
        c.check(rc == 0 and os.path.exists(w.file("a.wav")) and read(w.file("a.wav")) == original,
                "-x a.mp4 restores a.wav: %r" % err)
        c.equal(sorted(n for n in os.listdir(w.path) if n.startswith("orvane20")), [], "no temporary file beside")
        # Two names: no extension rules at all.
        shutil.copy(w.file("a.wav"), w.file("noext"))
        rc, _, _ = w.run(["noext", "stream.bin"])
        rc2, _, _ = w.run(["-x", "stream.bin", "back.anything"])
        c.check(rc == 0 and rc2 == 0 and read(w.file("back.anything")) == read(w.file("a.wav")), "two free names")
        c.equal(w.leftover_temp_files(), [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

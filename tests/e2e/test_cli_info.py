"""-I on PCM files: the property report, for files, raw input and the standard input."""
import os

import pcm_gen
from cli_support import Checker, WorkDir, pcm_frames, read, write_wav


def report(name, channels, bits, rate, samples, ftype, order, header, trailer):
    return ("\nInfo on %s\n"
            "\nAudio Properties"
            "\n  Sample type   : int"
            "\n  Resolution    : %d bit"
            "\n  Sample Rate   : %d Hz"
            "\n  Channels      : %d ch"
            "\n  Samples/Chan. : %d"
            "\n  Duration      : %.1f sec\n"
            "\nFormat Properties"
            "\n  File Type    : %s"
            "\n  Byte Order   : %s"
            "\n  Header Size  : %d bytes"
            "\n  Trailer Size : %d bytes\n" % (name, bits, rate, channels, samples, samples / rate, ftype, order,
                                               header, trailer))


def main():
    c = Checker()
    with WorkDir() as w:
        write_wav(w.file("a.wav"), channels=2, rate=44100, bits=16, frames=441000)
        rc, out, err = w.run(["-I", "a.wav"])
        c.equal((rc, out.decode(), err), (0, report("a.wav", 2, 16, 44100, 441000, "WAVE", "LSB first", 44, 0), b""),
                "WAVE report")
        # -I acts whatever the output name, and creates no file.
        rc, out2, _ = w.run(["-I", "a.wav", "-"])
        c.equal((rc, out2), (0, out), "-I with output -")
        rc, _, _ = w.run(["-I", "-v", "a.wav", "b.als"])
        c.check(rc == 0 and not os.path.exists(w.file("b.als")) and not os.path.exists(w.file("a.als")),
                "-I writes nothing")
        rc, out, _ = w.run(["-I", "-"], stdin=read(w.file("a.wav")))
        c.equal(rc, 1, "stdin needs an output name")
        rc, out, _ = w.run(["-I", "-", "b.als"], stdin=read(w.file("a.wav")))
        c.equal((rc, out.decode()), (0, report("-", 2, 16, 44100, 441000, "WAVE", "LSB first", 44, 0)),
                "report on the standard input")

        write_wav(w.file("m.wav"), channels=1, rate=8000, bits=24, frames=12345)
        rc, out, _ = w.run(["-I", "m.wav"])
        c.equal((rc, out.decode()), (0, report("m.wav", 1, 24, 8000, 12345, "WAVE", "LSB first", 44, 0)),
                "24-bit mono report")

        # Float samples show their integer resolution.
        pcm_gen.write_file(w.file("f.wav"), seconds=0.25, bits=32, channels=2, rate=48000, signal="music",
                           floating=True)
        rc, out, _ = w.run(["-I", "f.wav"])
        c.check(rc == 0 and "\n  Sample type   : float\n  Resolution    : 32 bit (int 24 bit)\n" in out.decode(),
                "float report")
        # And so does the report on the stream made from them.
        rc, _, _ = w.run(["f.wav", "f.als"])
        rc2, out, _ = w.run(["-x", "-I", "f.als"])
        c.check(rc == 0 and rc2 == 0 and
                "\n  Sample type   : float\n  Resolution    : 32 bit (int 24 bit)\n" in out.decode(),
                "float stream report")

        # Raw input: the format comes from -C, -W, -F, -M, -H and -T.
        with open(w.file("r.raw"), "wb") as f:
            f.write(b"H" * 10 + pcm_frames(3, 16, 1000) + b"T" * 6)
        rc, out, _ = w.run(["-I", "-R", "-C3", "-W16", "-F22050", "-M", "-H10", "-T6", "r.raw"])
        c.equal((rc, out.decode()), (0, report("r.raw", 3, 16, 22050, 1000, "RAW", "MSB first", 10, 6)),
                "raw report")
        # Out-of-range raw values keep their defaults: 2 channels, 16 bits, 44100 Hz.
        rc, out, _ = w.run(["-I", "-R", "-C0", "-W40", "-F0", "r.raw"])
        size = os.path.getsize(w.file("r.raw"))
        c.equal((rc, out.decode()), (0, report("r.raw", 2, 16, 44100, size // 4, "RAW", "LSB first", 0, 0)),
                "raw defaults")
        c.equal(w.leftover_temp_files(), [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

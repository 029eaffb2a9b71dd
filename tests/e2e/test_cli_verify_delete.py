"""-c verification and -d deletion: the input goes only after a run whose result is 0."""
import os
import struct

from cli_support import Checker, WorkDir, read, write_wav


def corrupt_crc(src, dst):
    data = bytearray(read(src))
    hs, ts = struct.unpack(">II", data[22:30])
    data[30 + hs + ts] ^= 0x80
    with open(dst, "wb") as f:
        f.write(data)


def main():
    c = Checker()
    with WorkDir() as w:
        src = write_wav(w.file("src.wav"), channels=2, frames=30000)
        original = read(src)

        # -c: quiet success prints nothing; verbose shows " Ok!".
        rc, out, err = w.run(["-c", "src.wav", "c1.als"])
        c.equal((rc, out, err), (0, b"", b""), "quiet -c")
        rc, out, err = w.run(["-c", "-v", "src.wav", "c2.als"])
        c.check(rc == 0 and err == b"" and "\nCheck for accurate decoding... Ok!\n" in out.decode(), "verbose -c")
        c.equal(read(w.file("c1.als")), read(w.file("c2.als")), "verbose and quiet streams agree")
        c.check(out.decode().index("\nAverage rate") < out.decode().index("\nCheck for accurate"),
                "check follows the statistics")

        # Without a CRC the check compares the decoded file with the input.
        rc, out, err = w.run(["-c", "-e", "-v", "src.wav", "c3.als"])
        c.check(rc == 0 and err == b"" and "\nCheck for accurate decoding... Ok!\n" in out.decode(), "-c -e")
        rc, out, err = w.run(["-c", "-e", "-", "c4.als"], stdin=original)
        c.equal((rc, out, err), (0, b"", b""), "-c -e on the standard input")
        c.equal(read(w.file("c4.als")), read(w.file("c3.als")), "same stream from stdin")

        def fresh(name):
            with open(w.file(name), "wb") as f:
                f.write(original)
            return name

        # -d after success: encoding, encoding with -c, decoding.
        rc, _, _ = w.run(["-d", fresh("d1.wav")])
        c.check(rc == 0 and not os.path.exists(w.file("d1.wav")) and os.path.exists(w.file("d1.als")),
                "-d deletes the PCM input after encoding")
        rc, _, _ = w.run(["-d", "-c", fresh("d2.wav"), "d2.als"])
        c.check(rc == 0 and not os.path.exists(w.file("d2.wav")), "-d -c deletes after a good check")
        rc, _, _ = w.run(["-d", "-x", "d1.als"])
        c.check(rc == 0 and not os.path.exists(w.file("d1.als")), "-d deletes the stream after decoding")
        c.equal(read(w.file("d1.wav")), original, "decoded file restored")

        # -d never after a failure.
        corrupt_crc(w.file("d2.als"), w.file("bad.als"))
        rc, _, err = w.run(["-d", "-x", "bad.als", "bad.wav"])
        c.check(rc == 2 and os.path.exists(w.file("bad.als")), "CRC failure keeps the input")
        rc, _, _ = w.run(["-d", "-x", "-v", "bad.als", "bad2.wav"])
        c.check(rc == 2 and os.path.exists(w.file("bad.als")), "verbose CRC failure keeps the input")

        with open(w.file("junk.wav"), "wb") as f:
            f.write(b"not a sound file at all")
        rc, _, _ = w.run(["-d", "junk.wav"])
        c.check(rc == 2 and os.path.exists(w.file("junk.wav")), "unsupported input kept")
        rc, _, _ = w.run(["-d", "-x", "junk.wav", "j.wav"])
        c.check(rc == 2 and os.path.exists(w.file("junk.wav")), "invalid stream kept")
        rc, _, _ = w.run(["-d", "-f9", fresh("f.wav"), "f.als"])
        c.check(rc == 1 and os.path.exists(w.file("f.wav")), "bad -f keeps the input")
        rc, _, err = w.run(["-d", fresh("n.wav"), "nodir/n.als"])
        c.check(rc == 1 and err == b"\nUnable to open file nodir/n.als for writing!\n" and
                os.path.exists(w.file("n.wav")), "output open failure keeps the input")
        rc, _, err = w.run(["-d", fresh("full.wav"), "/dev/full"])
        c.equal((rc, err), (1, b"\nERROR: Unable to write to /dev/full - disk full?\n"), "write failure message")
        c.check(os.path.exists(w.file("full.wav")), "write failure keeps the input")
        rc, _, err = w.run(["-d", "-v", fresh("full2.wav"), "/dev/full"])
        c.check(rc == 1 and os.path.exists(w.file("full2.wav")), "verbose write failure keeps the input")
        rc, _, err = w.run(["-d", "-x", "c1.als", "/dev/full"])
        c.equal((rc, err), (1, b"\nERROR: Unable to write to /dev/full - disk full?\n"), "decoding write failure")
        c.check(os.path.exists(w.file("c1.als")), "decoding write failure keeps the input")
        rc, _, _ = w.run(["-d", fresh("same.wav"), "same.wav"])
        c.check(rc == 1 and read(w.file("same.wav")) == original, "refused same-file run keeps the input")
        rc, _, _ = w.run(["-d", "-I", fresh("i.wav")])
        c.check(rc == 0 and os.path.exists(w.file("i.wav")), "-I deletes nothing")

        # -d with the standard input deletes nothing and works.
        rc, out, _ = w.run(["-d", "-", "std.als"], stdin=original)
        c.check(rc == 0 and os.path.exists(w.file("std.als")), "-d with stdin")
        c.equal(read(w.file("std.als")), read(w.file("c1.als")), "stdin stream equals the file stream")
        c.equal(w.leftover_temp_files(), [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

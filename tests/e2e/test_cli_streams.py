"""Standard input and output through spool files, and runs whose output is their input."""
import os
import signal
import subprocess
import time

from cli_support import Checker, WorkDir, binary, read, write_wav


def main():
    c = Checker()
    with WorkDir() as w:
        src = write_wav(w.file("a.wav"), channels=2, frames=20000)
        original = read(src)
        rc, _, _ = w.run(["a.wav", "ref.als"])
        ref = read(w.file("ref.als"))
        c.check(rc == 0, "file encoding")

        rc, out, err = w.run(["-", "in.als"], stdin=original)
        c.check(rc == 0 and out == b"" and err == b"", "stdin encoding")
        c.equal(read(w.file("in.als")), ref, "stdin gives the same stream")
        rc, out, err = w.run(["-v", "a.wav", "-"])
        c.equal((rc, err), (0, b""), "stdout encoding status")
        c.equal(out, ref, "stdout carries only the stream, even with -v")
        rc, out, err = w.run(["-x", "-v", "ref.als", "-"])
        c.equal((rc, out, err), (0, original, b""), "stdout decoding")
        rc, out, err = w.run(["-x", "-", "dec.wav"], stdin=ref)
        c.check(rc == 0 and read(w.file("dec.wav")) == original, "stdin decoding")
        rc, out, err = w.run(["-c", "a.wav", "-"])
        c.equal((rc, out, err), (0, ref, b""), "stdout encoding with -c")
        rc, out, _ = w.run(["-I", "-", "x.als"], stdin=original)
        c.check(rc == 0 and out.decode().startswith("\nInfo on -\n"), "-I on stdin")
        c.check(not os.path.exists(w.file("x.als")), "-I on stdin writes nothing")

        # A pipe between two runs.
        enc = subprocess.Popen([binary(), "a.wav", "-"], cwd=w.path, env=w.env, stdout=subprocess.PIPE)
        dec = subprocess.run([binary(), "-x", "-", "piped.wav"], cwd=w.path, env=w.env, stdin=enc.stdout,
                             capture_output=True)
        enc.stdout.close()
        c.check(enc.wait() == 0 and dec.returncode == 0, "pipe round trip status")
        c.equal(read(w.file("piped.wav")), original, "pipe round trip")
        rc, _, err = w.run(["-x", "-", "-"])
        c.equal((rc, err[:6]), (1, b"Usage:"), "both standard streams is a usage error")

        # Empty standard input is not a sound file.
        rc, _, err = w.run(["-", "e.als"], stdin=b"")
        c.equal((rc, err), (2, b"\nFile type of - is not supported!\nReason: not a WAVE, AIFF, AIFF-C, Sony Wave64 "
                             b"or RF64 file (headerless PCM needs -R)\n"), "empty stdin")
        rc, _, err = w.run(["-x", "-", "e.wav"], stdin=b"junk")
        c.equal((rc, err), (2, b"\nERROR: - is not a valid ALS file!\n"), "junk stdin stream")

        # A reader that goes away: the run fails and cleans up.
        p = subprocess.Popen([binary(), "-x", "ref.als", "-"], cwd=w.path, env=w.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        p.stdout.close()
        _, perr = p.communicate()
        c.check(p.returncode == 1 and b"Unable to write to -" in perr, "closed pipe reported")

        # A signal while the input is spooled still removes the spool file.
        p = subprocess.Popen([binary(), "-", "sig.als"], cwd=w.path, env=w.env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        p.stdin.write(original[:1000])
        p.stdin.flush()
        for _ in range(100):
            if w.leftover_temp_files():
                break
            time.sleep(0.05)
        c.check(len(w.leftover_temp_files()) == 1, "spool file exists while reading")
        p.send_signal(signal.SIGTERM)
        p.wait()
        p.stdin.close()
        c.equal(p.returncode, -signal.SIGTERM, "the signal ends the run")
        c.equal(w.leftover_temp_files(), [], "spool removed after SIGTERM")

        # Output that is the input: refused before anything is opened for writing.
        for args in (["a.wav", "a.wav"], ["a.wav", "./a.wav"], ["-x", "ref.als", "ref.als"]):
            name = args[-1]
            rc, _, err = w.run(args)
            c.equal((rc, err), (1, ("\nUnable to open file %s for writing!\n" % name).encode()), "refused %r" % args)
        os.link(w.file("a.wav"), w.file("hard.als"))
        os.symlink("ref.als", w.file("sym.wav"))
        rc, _, err = w.run(["a.wav", "hard.als"])
        c.equal((rc, err), (1, b"\nUnable to open file hard.als for writing!\n"), "hard link refused")
        rc, _, err = w.run(["-x", "ref.als", "sym.wav"])
        c.equal((rc, err), (1, b"\nUnable to open file sym.wav for writing!\n"), "symbolic link refused")
        c.equal(read(w.file("a.wav")), original, "input unchanged")
        c.equal(read(w.file("ref.als")), ref, "stream unchanged")
        c.equal(w.leftover_temp_files(), [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

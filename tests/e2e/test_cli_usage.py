"""Argument rules, help text and the name checks of single-file mode."""
import os

from cli_support import Checker, WorkDir, write_wav

USAGE = b"Usage: orvane20 [options] infile [outfile]\nFor help, type: orvane20 -h\n"


def main():
    c = Checker()
    with WorkDir() as w:
        # Rules 1 and 3-6: the short usage on stderr, exit 1, nothing on stdout.
        for args in ([], ["-v"], ["-v", "-"], ["-"], ["-", "-"], ["a.wav", "-o5"], ["-x", "-v", "-"]):
            rc, out, err = w.run(args)
            c.equal((rc, out, err), (1, b"", USAGE), "usage for %r" % args)

        # -h anywhere wins, also over errors in the line.
        for args in (["-h"], ["-v", "-h", "-"], ["a.wav", "-h"], ["-h", "-x", "-f9", "-", "-"]):
            rc, out, err = w.run(args)
            c.equal((rc, err), (0, b""), "help exit for %r" % args)
            c.check(out.startswith(b"\norvane20 - MPEG-4 Audio Lossless Coding (ALS), Travenor Codec"
                                   b"\n  Version 20 for Win32"), "help head for %r" % args)
        rc, out, _ = w.run(["-h"])
        text = out.decode()
        for line in ("\nUsage: orvane20 [options] infile [outfile]\n",
                     "\n  If outfile is '-', the output will be written to stdout. If infile is '-',",
                     "\n  -x  : Extract (all options except -v and -MP4 are ignored)\nEncoding Options:",
                     "\n  -z# : RLSLMS mode (default = 0: no RLSLMS mode,  1-quick, 2-medium 3-best )"
                     "\nMP4 File Format Support:",
                     "\n  -OAFI:Force to embed meta box with oafi record\nAudio file support:",
                     "\n  -I  : Show info only, no (de)compression (add -x for compressed files)\n"
                     "\nExamples:\n  orvane20 -v sound.wav",
                     "\n  orvane20 -I -x sound.als\n"):
            c.check(line in text, "help contains %r" % line)
        c.check(text.endswith("\n  orvane20 -I -x sound.als\n"), "help ends with the last example")
        c.check("Copyright" in text, "help has credit lines")

        # Single-file names that are refused (exit 2); no file is created.
        write_wav(w.file("a.wave"), frames=100)
        write_wav(w.file("x.Wav"), frames=100)
        for name in ("a.wave", ".wav", "x.Wav", "abcd", "a.wav.", "noext"):
            rc, out, err = w.run([name])
            c.equal((rc, err), (2, ("\nFile %s doesn't seem to be a supported sound file!\n" % name).encode()),
                    "encode name %s" % name)
        for name in ("a.wav", ".als", "a.Als", "a.alsx"):
            rc, out, err = w.run(["-x", name])
            c.equal((rc, err), (2, ("\nFile %s does't seem to be an ALS file (.als or .mp4)!\n" % name).encode()),
                    "decode name %s" % name)
        # With two names any input name is accepted: the content decides.
        rc, _, err = w.run(["-I", "a.wave", "b.als"])
        c.equal((rc, err), (0, b""), "two names take any input name")

        # A missing input is an open failure, with the system's reason.
        rc, _, err = w.run(["missing.wav"])
        c.equal((rc, err), (1, b"\nUnable to open file missing.wav for reading!\nReason: No such file or directory\n"),
                "missing input")
        rc, _, err = w.run(["-x", "missing.als"])
        c.equal((rc, err), (1, b"\nUnable to open file missing.als for reading!\nReason: No such file or directory\n"),
                "missing stream")
        write_wav(w.file("notals.als"), frames=10)
        rc, _, err = w.run(["-x", "notals.als"])
        c.equal((rc, err), (2, b"\nERROR: notals.als is not a valid ALS file!\n"), "invalid stream")
        c.check(not os.path.exists(w.file("notals.wav")), "no output for an invalid stream")

        # What MP4 runs refuse, before any file is created; a missing MP4 input
        # fails in its conversion.
        write_wav(w.file("m.wav"), frames=100)
        before = sorted(os.listdir(w.path))
        for args, msg in ((["-MP4", "m.wav", "-"], b"\nstdout is not available for MP4 file format.\n"),
                          (["-c", "m.wav", "m.mp4"], b"\n-c option is not available for MP4 file format.\n"),
                          (["-r5", "-u2", "m.wav", "m.MP4"], b"\n-u2 option is not available for MP4 file format.\n"),
                          (["-x", "-MP4", "-", "m2.wav"], b"\nstdin is not available for MP4 file format.\n"),
                          (["-x", "missing.mp4"], b"\nERROR: Unable to convert MP4 to ALS: A2MERR_OPEN_FILE\n")):
            rc, out, err = w.run(args)
            c.equal((rc, err), (1, msg), "mp4 refused %r" % args)
        c.equal(sorted(os.listdir(w.path)), before, "mp4 refusal creates no file")
        c.equal(w.leftover_temp_files(), [], "mp4 refusal leaves no temporary file")

        # Not a sound file at all.
        with open(w.file("junk.wav"), "wb") as f:
            f.write(b"RIFF\x04\x00\x00\x00JUNK")
        rc, _, err = w.run(["junk.wav"])
        c.equal((rc, err), (2, b"\nFile type of junk.wav is not supported!\nReason: RIFF form type 'JUNK' (not WAVE)\n"),
                "unsupported file")
        c.check(not os.path.exists(w.file("junk.als")), "no output for an unsupported file")

        # -f errors come after the analysis.
        write_wav(w.file("f.wav"), frames=100)
        for args in (["-f9", "f.wav"], ["-f7", "0", "f.wav", "f.als"], ["-f6", "0x7FFFFF", "f.wav", "f.als"],
                     ["-f", "f.wav"]):
            rc, _, err = w.run(args)
            c.equal((rc, err), (1, b"\nInvalid -f option.\n"), "invalid -f %r" % args)
        c.check(not os.path.exists(w.file("f.als")), "no output after a bad -f")

        # -t with -i is refused where the two methods mode would be on; -s
        # (which overrides -t) and a -t that does not fit the channels are not.
        write_wav(w.file("t.wav"), channels=4, frames=3000)
        for args in (["-t2", "-i"], ["-i", "-t4"], ["-v", "-t1", "-i"]):
            rc, out, err = w.run(args + ["t.wav", "t.als"])
            c.equal((rc, err), (1, b"\n-t cannot be combined with -i: the two methods mode chooses between joint"
                                   b" stereo and\nmulti-channel coding in every frame (use -s# for multi-channel"
                                   b" coding alone).\n"), "-t with -i %r" % args)
            c.check(not os.path.exists(w.file("t.als")), "no output for %r" % args)
        for args in (["-t2", "-i", "-s2"], ["-t3", "-i"], ["-t2"]):
            rc, _, err = w.run(args + ["t.wav", "t.als"])
            c.equal((rc, err), (0, b""), "accepted: %r" % args)
        c.equal(w.leftover_temp_files(), [], "no temporary files left")
    c.done()


if __name__ == "__main__":
    main()

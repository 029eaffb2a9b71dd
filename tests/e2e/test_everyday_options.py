#!/usr/bin/env python3
"""The options of everyday use, through the binary.

1. --help is -h; --version is one line (name, version, the source revision
   of the build), also alone on the command line; both exit 0.
2. Unknown options: one warning line each, in command-line order, and the
   run goes on as it would without them; options of the program (prefix
   options with any text after them, the ACF gain after -f6, -j#) are not
   warned about; a line with a usage error gets only the usage.
3. --test, single file: intact streams (with and without CRC) exit 0 with
   their result line, damaged and truncated streams, missing and invalid
   files exit 2; nothing is written (not even a second name) and -d is
   ignored; -v shows the CRC status. --result-line never mixes with audio on
   the standard output.
4. -F with raw input: rates above 192000 up to 2147483647 are stored as given
   in the stream header's samp_freq; 0 and negative values give 44100; the
   round trip at 384000 Hz is byte for byte.

Usage: test_everyday_options.py <path-to-orvane20>
"""
import os
import re
import shutil
import struct
import subprocess

from cli_support import Checker, WorkDir, read, write_wav

VERSION = re.compile(r"^orvane20 version 20 \(source revision ([0-9a-f]{12}(-modified)?|unknown)\)\n$")
USAGE = b"Usage: orvane20 [options] infile [outfile]\nFor help, type: orvane20 -h\n"
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def help_and_version(c, w):
    _, help_text, _ = w.run(["-h"])
    for args in (["--help"], ["a.wav", "--help"], ["--help", "-x", "-", "-"]):
        c.equal(w.run(args), (0, help_text, b""), "%r prints the help" % args)
    for args in (["--version"], ["-x", "--version", "a.als"], ["--version", "-"]):
        rc, out, err = w.run(args)
        m = VERSION.match(out.decode())
        c.check(rc == 0 and err == b"" and m is not None, "%r: the version line %r" % (args, out))
    rc, out, _ = w.run(["--version"])
    m = VERSION.match(out.decode())
    if m and m.group(1) != "unknown" and shutil.which("git"):
        # The revision names a commit of this checkout.
        known = subprocess.run(["git", "-C", SOURCE, "cat-file", "-e", m.group(1).split("-")[0] + "^{commit}"],
                               capture_output=True).returncode == 0
        c.check(known, "the source revision %s is a commit of the checkout" % m.group(1))
    rc, out, _ = w.run(["-h", "--version"])
    c.equal(out, help_text, "-h wins over --version")


def unknown_options(c, w):
    write_wav(w.file("u.wav"), frames=2000)
    rc, _, _ = w.run(["u.wav", "plain.als"])
    plain = read(w.file("plain.als"))
    cases = [
        (["-8", "u.wav", "o1.als"], ["-8"]),
        (["-vx", "--frobnicate", "-MP4x", "u.wav", "o2.als"], ["-vx", "--frobnicate", "-MP4x"]),
        (["-O5", "-Mfoo", "--", "u.wav", "o3.als"], ["-O5", "-Mfoo", "--"]),
        (["-ofoo", "-j4", "-j", "-f6", "0x801234", "-f6", "u.wav", "o4.als"], []),
        (["-f7", "-1.5", "-Z", "u.wav", "o5.als"], ["-Z"]),
        (["-x", "-9", "plain.als", "o6.wav"], ["-9"]),
    ]
    for args, unknown in cases:
        rc, out, err = w.run(args)
        want = "".join("orvane20: unknown option %s ignored\n" % u for u in unknown)
        c.equal((rc, err.decode()), (0, want), "warnings for %r" % args)
    for name in ("o1.als", "o2.als", "o3.als"):
        c.equal(read(w.file(name)), plain, "%s: the run goes on as without the unknown options" % name)
    c.equal(read(w.file("o6.wav")), read(w.file("u.wav")), "decoding goes on too")
    for args in (["-8"], ["u.wav", "-8"], ["-8", "-"]):
        c.equal(w.run(args), (1, b"", USAGE), "usage only for %r" % args)


def corrupt(path, dst, how):
    data = bytearray(read(path))
    hs, ts = struct.unpack(">II", data[22:30])
    if how == "crc":
        data[30 + hs + ts] ^= 0x80
    elif how == "truncate":
        del data[-30:]
    with open(dst, "wb") as f:
        f.write(data)


def test_mode(c, w):
    write_wav(w.file("t.wav"), frames=20000)
    w.run(["t.wav"])
    w.run(["-e", "t.wav", "nocrc.als"])
    corrupt(w.file("t.als"), w.file("crc.als"), "crc")
    corrupt(w.file("t.als"), w.file("cut.als"), "truncate")
    with open(w.file("fake.als"), "wb") as f:
        f.write(b"not a stream at all" * 10)
    size = os.path.getsize(w.file("t.als"))
    percent = "%.2f" % (100.0 * size / os.path.getsize(w.file("t.wav")))
    cases = [
        (["--test", "t.als"], 0, "t.als  %s %%  ok\n" % percent, ""),
        (["--test", "-x", "t.als"], 0, "t.als  %s %%  ok\n" % percent, ""),
        (["--test", "-d", "t.als"], 0, "t.als  %s %%  ok\n" % percent, ""),
        (["--test", "-x", "t.als", "named.wav"], 0, "t.als  %s %%  ok\n" % percent, ""),
        (["--test", "nocrc.als"], 0, None, ""),
        (["--test", "crc.als"], 2, "", "\nDECODING ERROR: CRC failed for crc.als\n"),
        (["--test", "cut.als"], 2, "", "\nDECODING ERROR: cut.als is truncated or damaged!\n"),
        (["--test", "fake.als"], 2, "", "\nERROR: fake.als is not a valid ALS file!\n"),
        (["--test", "missing.als"], 2, "",
         "\nUnable to open file missing.als for reading!\nReason: No such file or directory\n"),
    ]
    before = sorted(os.listdir(w.path))
    for args, status, out_want, err_want in cases:
        rc, out, err = w.run(args)
        c.equal((rc, err.decode()), (status, err_want), "%r: status and messages" % args)
        if out_want is not None:
            c.equal(out.decode(), out_want, "%r: result line" % args)
    rc, out, _ = w.run(["--test", "nocrc.als"])
    c.check(re.match(r"^nocrc\.als  \d+\.\d\d %  ok \(no CRC to check\)\n$", out.decode()) is not None,
            "a stream without CRC: %r" % out)
    c.equal(sorted(os.listdir(w.path)), before, "--test writes nothing and deletes nothing")
    # With the audio on the standard output, the result line goes to the error stream.
    rc, out, err = w.run(["--result-line", "-x", "t.als", "-"])
    c.equal((rc, out, err.decode()), (0, read(w.file("t.wav")), "t.als -> -  %s %%  ok\n" % percent),
            "--result-line with the standard output")
    rc, out, _ = w.run(["--test", "-v", "t.als"])
    text = out.decode()
    c.check(rc == 0 and "\nCRC status: ok\n" in text and "PCM file: none (test)" in text and
            text.endswith("t.als  %s %%  ok\n" % percent), "--test -v: report, CRC status, result line")


def raw_rates(c, w):
    with open(w.file("r.raw"), "wb") as f:
        f.write(bytes((i * 7) & 0xFF for i in range(40000)))
    for value, stored in ((192000, 192000), (192001, 192001), (352800, 352800), (384000, 384000),
                          (768000, 768000), (2147483647, 2147483647), (0, 44100), (-5, 44100)):
        name = "r%d.als" % stored
        rc, _, err = w.run(["-R", "-F%d" % value, "r.raw", name])
        ok = rc == 0 and err == b""
        samp_freq = struct.unpack(">I", read(w.file(name))[4:8])[0] if ok else None
        c.equal(samp_freq, stored, "-F%d stores samp_freq %d" % (value, stored))
    rc, out, _ = w.run(["-I", "-x", "r384000.als"])
    c.check(rc == 0 and b"Sample Rate   : 384000 Hz" in out, "-I -x shows 384000 Hz")
    for args in (["-x", "r384000.als", "r384000.back"], ["-7", "-R", "-F384000", "r.raw", "r7.als"],
                 ["-x", "r7.als", "r7.back"]):
        rc, _, err = w.run(args)
        c.equal((rc, err.startswith(b"Warning: BGMC") or err == b""), (0, True), "%r" % args)
    c.equal(read(w.file("r384000.back")), read(w.file("r.raw")), "384000 Hz round trip")
    c.equal(read(w.file("r7.back")), read(w.file("r.raw")), "384000 Hz round trip with -7")


def main():
    c = Checker()
    with WorkDir() as w:
        help_and_version(c, w)
        unknown_options(c, w)
        test_mode(c, w)
        raw_rates(c, w)
    c.done()


if __name__ == "__main__":
    main()

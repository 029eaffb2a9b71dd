#!/usr/bin/env python3
"""--batch: several files in one run, in parallel, one line per file.

1. A folder of mixed files (WAVE, WAVE_FORMAT_EXTENSIBLE, AIFF, AIFF-C sowt,
   Wave64, a cut WAVE) with one file that is not supported: every other file
   is compressed (its line "a.wav -> a.als  P %  ok"), the damaged one gets
   its error line and no output, each warning text appears once, the exit
   status is the worst (2). Each output is the one a single-file run makes,
   with any -j.
2. `--batch -x` restores every file byte for byte under its own name (.w64
   for the Wave64 file); the name guard holds per file (an existing ALS
   stream under a restored name stays and only that file fails).
3. `--test --batch` on intact, damaged and truncated streams: a line per
   intact file, an error per damaged one, exit 2, and nothing written.
4. The exit status is the worst of the files (1 for a missing file alone, 2
   when an unsupported file is among them); -d deletes only the inputs that
   succeeded.
5. Refusals of the batch itself: "-" (a standard stream), no files, and two
   inputs whose outputs would have the same name (the second is not run).
   An unknown option is warned about once, not per file.
6. MP4 files in parallel: -MP4 writes one each, --test and -x read them.
7. SIGTERM to the batch reaches the running files: the batch ends by the
   signal, no temporary file is left, no file goes on being written, and
   every output that exists is complete.

Usage: test_batch.py <path-to-orvane20>
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import time

import pcm_gen
from cli_support import Checker, WorkDir, binary, read

LINE = re.compile(r"^(\S+) -> (\S+)  (\d+\.\d\d) %  ok$")
TEST_LINE = re.compile(r"^(\S+)  (\d+\.\d\d) %  ok$")

MIXED = [
    ("a.wav", dict(container="wav", frames=6000, bits=16, channels=2, extra=26, trailer=9)),
    ("b.aif", dict(container="aiff", frames=5000, bits=24, channels=1)),
    ("c.w64", dict(container="w64", frames=4000, bits=8, channels=2)),
    ("d.wav", dict(container="wavex", frames=3000, bits=20, channels=6)),
    ("e.aif", dict(container="aifc", frames=3000, bits=16, channels=2, compression=b"sowt")),
]
RESTORED = {"a.wav": "a.wav", "b.aif": "b.aif", "c.w64": "c.w64", "d.wav": "d.wav", "e.aif": "e.aif",
            "cut.wav": "cut.wav"}


def lines(data):
    return [l for l in data.decode().split("\n") if l]


def make_mixed(w):
    originals = {}
    for name, kwargs in MIXED:
        pcm_gen.write_file(w.file(name), **kwargs)
        originals[name] = read(w.file(name))
    cut = pcm_gen.generate("wav", frames=2000, bits=16, channels=2)["data"][:-6]
    with open(w.file("cut.wav"), "wb") as f:
        f.write(cut)
    originals["cut.wav"] = cut
    with open(w.file("broken.wav"), "wb") as f:  # IMA ADPCM: not PCM
        f.write(b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 0x11, 2, 44100, 0, 4, 4) +
                b"data" + struct.pack("<I", 0))
    return originals


def batch_and_restore(c, w):
    originals = make_mixed(w)
    names = sorted(originals) + ["broken.wav"]
    rc, out, err = w.run(["--batch", "-7"] + names)
    c.equal(rc, 2, "mixed batch: exit status of the worst file")
    got = {}
    for l in lines(out):
        m = LINE.match(l)
        c.check(m is not None, "mixed batch: result line %r" % l)
        if m:
            got[m.group(1)] = m.group(2)
    c.equal(got, {n: n.rsplit(".", 1)[0] + ".als" for n in originals}, "mixed batch: one ok line per good file")
    errs = lines(err)
    c.equal([l for l in errs if l.startswith("broken.wav")],
            ["broken.wav  error: File type of broken.wav is not supported! Reason: format tag 0x0011 (not PCM or float)"],
            "mixed batch: the damaged file's error line")
    c.equal(sum("provisional code tables" in l for l in errs), 1, "mixed batch: the BGMC warning once")
    c.equal(sum("cut.wav declares" in l for l in errs), 1, "mixed batch: the streamed-WAVE warning for cut.wav")
    c.check(not os.path.exists(w.file("broken.als")), "mixed batch: no output for the damaged file")
    c.check(not w.leftover_temp_files() and not [f for f in os.listdir(w.path) if f.startswith("orvane20-")],
            "mixed batch: no temporary files left")

    # Each output is what a single-file run makes, whatever -j says.
    batch = {n: read(w.file(n.rsplit(".", 1)[0] + ".als")) for n in originals}
    os.mkdir(w.file("single"))
    for n in ("a.wav", "d.wav"):
        rc, _, _ = w.run(["-7", n, os.path.join("single", n + ".als")])
        c.check(rc == 0 and read(w.file(os.path.join("single", n + ".als"))) == batch[n],
                "%s: batch output equals the single-file output" % n)
    for jobs in ("-j1", "-j3"):
        rc, out, _ = w.run(["--batch", "-7", jobs] + sorted(originals))
        same = all(read(w.file(n.rsplit(".", 1)[0] + ".als")) == batch[n] for n in originals)
        c.check(rc == 0 and same and len(lines(out)) == len(originals), "batch %s: same outputs" % jobs)

    # Restore them all under their own names.
    os.mkdir(w.file("orig"))
    for n in originals:
        os.rename(w.file(n), w.file(os.path.join("orig", n)))
    streams = sorted(n.rsplit(".", 1)[0] + ".als" for n in originals)
    rc, out, err = w.run(["--batch", "-x"] + streams)
    c.equal((rc, err), (0, b""), "batch -x: exit status and no messages")
    restored = {m.group(1): m.group(2) for m in map(LINE.match, lines(out)) if m}
    c.equal(restored, {s: RESTORED[n] for s, n in zip(streams, sorted(originals))}, "batch -x: restored names")
    for n in originals:
        c.check(os.path.exists(w.file(RESTORED[n])) and read(w.file(RESTORED[n])) == originals[n],
                "batch -x: %s restored byte for byte" % n)

    # The name guard per file: an ALS stream under a restored name stays.
    os.remove(w.file("b.aif"))
    shutil.copy(w.file("a.als"), w.file("b.aif"))
    os.remove(w.file("a.wav"))
    rc, out, err = w.run(["--batch", "-x", "a.als", "b.als"])
    c.equal(rc, 1, "name guard: exit status")
    c.check(read(w.file("b.aif")) == read(w.file("a.als")), "name guard: the ALS stream named b.aif stays")
    c.check([l for l in lines(err) if l.startswith("b.als  error: ")] != [], "name guard: b.als fails")
    c.check(read(w.file("a.wav")) == originals["a.wav"], "name guard: a.als is restored all the same")
    return streams


def batch_test(c, w, streams):
    # The stored CRC follows the fixed fields, the two sizes, the PCM header and its trailer.
    damaged = bytearray(read(w.file("a.als")))
    header_size, trailer_size = struct.unpack(">II", damaged[22:30])
    damaged[30 + header_size + trailer_size] ^= 0x40
    with open(w.file("crc.als"), "wb") as f:
        f.write(damaged)
    with open(w.file("short.als"), "wb") as f:
        f.write(read(w.file("b.als"))[:-20])
    before = sorted(os.listdir(w.path))
    contents = {n: read(w.file(n)) for n in before if os.path.isfile(w.file(n))}
    rc, out, err = w.run(["--test", "--batch"] + streams + ["crc.als", "short.als"])
    c.equal(rc, 2, "batch test: exit 2 with damaged streams")
    tested = sorted(m.group(1) for m in map(TEST_LINE.match, lines(out)) if m)
    c.equal(tested, streams, "batch test: an ok line per intact stream")
    errs = lines(err)
    c.check(any(l.startswith("crc.als  error: ") and "CRC failed" in l for l in errs), "batch test: CRC failure")
    c.check(any(l.startswith("short.als  error: ") for l in errs), "batch test: truncated stream")
    c.equal(sorted(os.listdir(w.path)), before, "batch test: no file written")
    c.check(all(read(w.file(n)) == d for n, d in contents.items()), "batch test: no file changed")
    rc, out, err = w.run(["--test", "-x", "--batch"] + streams)
    c.equal((rc, len(lines(out)), err), (0, len(streams), b""), "batch test of intact streams: exit 0")


def statuses_and_refusals(c, w):
    for n in ("s1.wav", "s2.wav", "same.wav", "same.aif"):
        pcm_gen.write_file(w.file(n), frames=800)
    rc, _, err = w.run(["--batch", "s1.wav", "missing.wav"])
    c.check(rc == 1 and "missing.wav  error: Unable to open file missing.wav for reading!" in err.decode(),
            "worst status 1 for a missing file (%d)" % rc)
    rc, _, _ = w.run(["--batch", "s1.wav", "missing.wav", "broken.wav"])
    c.equal(rc, 2, "worst status 2 with an unsupported file")
    rc, out, err = w.run(["--batch", "-d", "s1.wav", "s2.wav", "broken.wav"])
    c.check(rc == 2 and not os.path.exists(w.file("s1.wav")) and not os.path.exists(w.file("s2.wav")) and
            os.path.exists(w.file("broken.wav")), "-d deletes only the inputs that succeeded")

    rc, out, err = w.run(["--batch", "same.wav", "same.aif", "./same.wav"])
    errs = lines(err)
    c.equal(rc, 1, "same output name: exit status")
    c.equal(len(lines(out)), 1, "same output name: only the first runs")
    c.equal(sorted(errs), ["./same.wav  error: not run: its output would have the same name as that of same.wav",
                           "same.aif  error: not run: its output would have the same name as that of same.wav"],
            "same output name: the others are not run")

    rc, out, err = w.run(["--batch", "-", "same.wav"])
    c.equal((rc, out, err), (1, b"", b"\nStandard streams (-) cannot be used with --batch: give file names!\n"),
            "standard stream refused")
    for args in (["--batch"], ["--batch", "-7", "-x"]):
        rc, out, err = w.run(args)
        c.check(rc == 1 and out == b"" and err.startswith(b"Usage: orvane20"), "no files: usage for %r" % args)
    pcm_gen.write_file(w.file("u1.wav"), frames=500)
    pcm_gen.write_file(w.file("u2.wav"), frames=500)
    rc, out, err = w.run(["--batch", "-8", "--frobnicate", "u1.wav", "u2.wav"])
    c.equal((rc, err), (0, b"orvane20: unknown option -8 ignored\norvane20: unknown option --frobnicate ignored\n"),
            "unknown options warned once for the batch")
    rc, out, err = w.run(["--batch", "-I", "u1.wav", "u2.wav"])
    c.check(rc == 0 and b"Info on u1.wav" in out and b"Info on u2.wav" in out, "batch -I: each file's report")


def mp4_files(c, w):
    os.mkdir(w.file("mp4"))
    names = ["m%d.wav" % i for i in range(4)]
    originals = {}
    for i, n in enumerate(names):
        pcm_gen.write_file(w.file(os.path.join("mp4", n)), frames=3000 + 500 * i, seed=i + 9)
        originals[n] = read(w.file(os.path.join("mp4", n)))
    run = lambda args: subprocess.run([binary()] + args, cwd=w.file("mp4"), env=w.env, capture_output=True)
    p = run(["--batch", "-MP4", "-j4"] + names)
    got = sorted(m.group(2) for m in map(LINE.match, lines(p.stdout)) if m)
    c.equal((p.returncode, got), (0, sorted(n[:-4] + ".mp4" for n in names)), "batch -MP4: an MP4 file each")
    for n in names:
        os.remove(w.file(os.path.join("mp4", n)))
    mp4s = [n[:-4] + ".mp4" for n in names]
    p = run(["--test", "--batch"] + mp4s)
    c.equal((p.returncode, len(lines(p.stdout))), (0, len(mp4s)), "batch --test of MP4 files")
    p = run(["--batch", "-x", "-j4"] + mp4s)
    c.check(p.returncode == 0 and all(read(w.file(os.path.join("mp4", n))) == originals[n] for n in names),
            "batch -x of MP4 files: restored byte for byte (%d %r)" % (p.returncode, p.stderr[-300:]))
    c.check(not [f for f in os.listdir(w.file("mp4")) if f.startswith("orvane20-")], "batch MP4: no temporary file")


def stopped_by_signal(c, w):
    os.mkdir(w.file("sig"))
    names = ["long%d.wav" % i for i in range(6)]
    pcm_gen.write_file(w.file(os.path.join("sig", names[0])), seconds=12, bits=16, channels=2, signal="noise")
    for name in names[1:]:
        shutil.copy(w.file(os.path.join("sig", names[0])), w.file(os.path.join("sig", name)))
    p = subprocess.Popen([binary(), "--batch", "-7", "-j2"] + names, cwd=w.file("sig"), env=w.env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    time.sleep(0.4)
    p.send_signal(signal.SIGTERM)
    out, _ = p.communicate(timeout=60)
    c.equal(p.returncode, -signal.SIGTERM, "SIGTERM: the batch ends by the signal")
    c.check(len(lines(out)) < len(names), "SIGTERM: the batch was cut short")
    listing = sorted(os.listdir(w.file("sig")))
    time.sleep(1.0)
    c.equal(sorted(os.listdir(w.file("sig"))), listing, "SIGTERM: nothing goes on being written")
    c.check(not [f for f in listing if f.startswith("orvane20-")] and not w.leftover_temp_files(),
            "SIGTERM: no temporary file left")
    for f in listing:
        if f.endswith(".als"):
            rc, _, _ = w.run(["--test", os.path.join("sig", f)])
            c.equal(rc, 0, "SIGTERM: %s is complete" % f)


def main():
    c = Checker()
    with WorkDir() as w:
        streams = batch_and_restore(c, w)
        batch_test(c, w, streams)
        statuses_and_refusals(c, w)
        mp4_files(c, w)
        stopped_by_signal(c, w)
    c.done()


if __name__ == "__main__":
    main()

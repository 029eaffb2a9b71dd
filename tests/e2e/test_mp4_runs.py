"""MP4 runs through the command line: the reports (statistics with the MP4
file's size, the original format from the 'oafi' record, -I -x), -d, the
forced 'oafi' record, failures that leave nothing behind, the temporary
stream (unique, beside the output, removed on every exit and on SIGTERM,
never a fixed name that a planted link could redirect), and MP4 runs side
by side in one folder."""
import os
import re
import signal
import subprocess
import time

import pcm_gen
from cli_support import Checker, WorkDir, binary, read, write_wav


def temp_names(w):
    """Temporary files of the runs: in the work folder and in its TMPDIR."""
    here = [n for n in os.listdir(w.path) if n.startswith("orvane20-")]
    return here + w.leftover_temp_files()


def reports(c, w):
    src = write_wav(w.file("r.wav"), channels=2, frames=44100)
    rc, out, err = w.run(["-v", "r.wav", "r.mp4"])
    text = out.decode()
    c.check(rc == 0 and "\nPCM file: r.wav\nMP4 file: r.mp4\n\nEncoding..." in text, "verbose file lines: %r" % err)
    m = re.search(r"\nMP4 file size: (\d+) bytes", text)
    c.check(m is not None and int(m.group(1)) == os.path.getsize(w.file("r.mp4")), "statistics give the MP4 size")
    c.check("ALS file size" not in text, "no ALS size in MP4 mode")
    m = re.search(r"\nCompr. ratio : ([0-9.]+)", text)
    c.check(m is not None and float(m.group(1)) > os.path.getsize(src) / os.path.getsize(w.file("r.mp4")),
            "the ratio comes from the stream, which is smaller than the MP4 file")

    rc, out, err = w.run(["-v", "-x", "r.mp4", "r2.wav"])
    c.check(rc == 0 and "\nMP4 file: r.mp4\nPCM file: r2.wav\n" in out.decode() and "CRC status: ok" in out.decode(),
            "verbose decoding lines: %r" % err)
    c.equal(read(w.file("r2.wav")), read(src), "verbose decoding restores the file")

    # The original format shown is the record's: the stream inside says raw.
    info = pcm_gen.write_file(w.file("s.w64"), frames=3000, bits=16, channels=2, signal="music", trailer=12)
    rc, _, err = w.run(["s.w64", "s.mp4"])
    c.equal((rc, err), (0, b""), "Wave64 to MP4")
    rc, out, err = w.run(["-I", "-x", "s.mp4"])
    text = out.decode()
    c.check(rc == 0 and text.startswith("\nInfo on s.mp4\n") and "\n  Orig. Format  : Sony Wave64" in text,
            "-I -x shows the record's format: %r %r" % (text[:200], err))
    c.check("\n  Header Size   : %d bytes" % info["header_size"] in text, "-I -x shows the header size from the record")
    c.check(not os.path.exists(w.file("s.w64.out")) and sorted(temp_names(w)) == [], "-I -x leaves no file")
    rc, _, _ = w.run(["-x", "s.mp4", "s2.w64"])
    c.equal(read(w.file("s2.w64")), info["data"], "Wave64 restored (forced 'oafi' record)")


def standard_streams(c, w):
    # The PCM side may be a standard stream: the 'oafi' record then takes the
    # header and trailer from the spooled input.
    info = pcm_gen.write_file(w.file("in.wav"), frames=20000, bits=16, channels=2, signal="music", trailer=9)
    for opts in ([], ["-OAFI"]):
        rc, _, err = w.run(opts + ["-", "std.mp4"], stdin=info["data"])
        c.equal((rc, err), (0, b""), "standard input to MP4 %r" % opts)
        rc, out, err = w.run(["-x", "std.mp4", "-"])
        c.check(rc == 0 and out == info["data"], "MP4 to the standard output %r: %r" % (opts, err))
    c.equal(sorted(temp_names(w)), [], "no spool or temporary file left")


def delete_option(c, w):
    src = write_wav(w.file("d.wav"), frames=5000)
    original = read(src)
    rc, _, _ = w.run(["-d", "-MP4", "d.wav"])
    c.check(rc == 0 and not os.path.exists(src) and os.path.exists(w.file("d.mp4")), "-d deletes the PCM file")
    rc, _, _ = w.run(["-d", "-x", "d.mp4"])
    c.check(rc == 0 and not os.path.exists(w.file("d.mp4")), "-d -x deletes the MP4 file")
    c.equal(read(src), original, "and restores the PCM file")


def failures_leave_nothing(c, w):
    # A stream without samples cannot become an MP4 track: the run fails in
    # the conversion, and an existing file of the output name stays as it was.
    write_wav(w.file("e.wav"), frames=0)
    with open(w.file("keep.mp4"), "wb") as f:
        f.write(b"not mine to lose")
    rc, _, err = w.run(["e.wav", "keep.mp4"])
    c.check(rc == 1 and err.startswith(b"\nERROR: Unable to convert ALS to MP4: A2MERR_"), "empty input: %r" % err)
    c.equal(read(w.file("keep.mp4")), b"not mine to lose", "failed conversion keeps the existing file")
    rc, _, err = w.run(["-MP4", "e.wav"])
    c.check(rc == 1 and not os.path.exists(w.file("e.mp4")), "failed conversion leaves no MP4 file")
    # A damaged MP4 file: the decoding writes nothing.
    write_wav(w.file("f.wav"), frames=5000)
    w.run(["f.wav", "f.mp4"])
    data = read(w.file("f.mp4"))
    with open(w.file("cut.mp4"), "wb") as f:
        f.write(data[:len(data) - 40])
    rc, _, err = w.run(["-x", "cut.mp4", "cut.wav"])
    c.check(rc == 1 and err == b"\nERROR: Unable to convert MP4 to ALS: A2MERR_INIT_MP4READER\n", "cut file: %r" % err)
    c.check(not os.path.exists(w.file("cut.wav")), "no output for a damaged MP4 file")
    c.equal(sorted(temp_names(w)), [], "failed runs leave no temporary file")


def planted_link(c, w):
    # The old fixed name of the temporary file, planted as a link to a file
    # that must survive: the runs neither follow nor remove it.
    write_wav(w.file("p.wav"), frames=5000)
    with open(w.file("victim"), "wb") as f:
        f.write(b"precious")
    os.symlink("victim", w.file("orvane20.$$$"))
    for args in (["-MP4", "p.wav"], ["-x", "p.mp4", "p2.wav"]):
        rc, _, err = w.run(args)
        c.equal((rc, err), (0, b""), "run %r beside a planted link" % args)
    c.equal(read(w.file("victim")), b"precious", "the link's target is untouched")
    c.check(os.path.islink(w.file("orvane20.$$$")), "the planted link stays")
    c.equal(read(w.file("p2.wav")), read(w.file("p.wav")), "round trip beside the link")
    os.remove(w.file("orvane20.$$$"))


def side_by_side(c, w):
    # Runs in one folder at the same time, each on its own file.
    names = ["c%d" % i for i in range(6)]
    for i, n in enumerate(names):
        pcm_gen.write_file(w.file(n + ".wav"), frames=60000 + 1000 * i, bits=16, channels=2, signal="music", seed=i)
    for step in (lambda n: ["-r5", n + ".wav", n + ".mp4"], lambda n: ["-x", n + ".mp4", n + ".out"]):
        procs = [subprocess.Popen([binary()] + step(n), cwd=w.path, env=w.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE) for n in names]
        for n, p in zip(names, procs):
            out, err = p.communicate(timeout=300)
            c.equal((p.returncode, err), (0, b""), "side-by-side run %r" % step(n))
    for n in names:
        c.equal(read(w.file(n + ".out")), read(w.file(n + ".wav")), "side-by-side round trip of " + n)
    c.equal(sorted(temp_names(w)), [], "side-by-side runs leave no temporary file")


def interrupted(c, w):
    # SIGTERM while the stream is being written: the temporary stream and the
    # unfinished MP4 file go.
    pcm_gen.write_file(w.file("long.wav"), seconds=30, bits=16, channels=2, signal="music")
    p = subprocess.Popen([binary(), "-7", "long.wav", "long.mp4"], cwd=w.path, env=w.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and not temp_names(w):
        time.sleep(0.01)
    started = bool(temp_names(w))
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=60)
    if started and p.returncode == -signal.SIGTERM:
        c.equal(sorted(temp_names(w)), [], "SIGTERM removes the temporary files")
        c.check(not os.path.exists(w.file("long.mp4")), "SIGTERM leaves no MP4 file")
    else:
        print("note: the interrupted run finished before the signal (%r)" % p.returncode)


def main():
    c = Checker()
    for part in (reports, standard_streams, delete_option, failures_leave_nothing, planted_link, side_by_side, interrupted):
        with WorkDir() as w:
            part(c, w)
    c.done()


if __name__ == "__main__":
    main()

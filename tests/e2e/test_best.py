"""--best: every file of the round-trip table restores byte for byte with and
without random access, through MP4 files too, and the stream is the same for
every thread count; on generated signals where the order heuristic does badly
(the plucked strings among them) and on real recordings, the stream is never
larger than the default's or -7's with the same -r/-u. The real recordings
(Debian's sonic-pi-samples, decoded with flac) and the plucked strings (sox)
are left out when their tools are missing."""
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import cli_support as rs
import test_roundtrip_files as table

BEST_SETS = [["--best"], ["--best", "-r5"], ["--best", "-r-1", "-u1"]]
MP4_SETS = [["--best"], ["--best", "-r5", "-u1"]]
# Files whose --best stream is also compared across thread counts.
THREADED = {"stereo16.wav", "six24.wav", "float.wav", "aiff24.aif"}

# The same -r/-u for --best and for the two codings it must not lose to.
UNIT_SETS = [[], ["-r5"], ["-r-1", "-u1"], ["-r2", "-u2"]]
GENERATED = [
    ("sweep24.wav", dict(seconds=2, rate=48000, bits=24, channels=2, signal="sweep")),
    ("music16.wav", dict(seconds=2, rate=44100, bits=16, channels=2, signal="music")),
    ("music8.wav", dict(seconds=2, rate=22050, bits=8, channels=1, signal="music")),
    ("noise16.wav", dict(seconds=1, rate=44100, bits=16, channels=2, signal="noise")),
    ("square16.wav", dict(seconds=1, rate=44100, bits=16, channels=2, signal="square")),
    ("twins24.wav", dict(seconds=1, rate=96000, bits=24, channels=2, signal="identical")),
    ("six24.wav", dict(seconds=1, rate=48000, bits=24, channels=6, signal="music")),
    ("float.wav", dict(seconds=1, rate=44100, floating=True, channels=2, signal="mixed")),
]
SOX_SIGNALS = [
    ("pluck.wav", ["-r", "44100", "-b", "24", "-c", "2"], ["synth", "10", "pluck", "C3", "pluck", "E3"]),
    ("chord16.wav", ["-r", "44100", "-b", "16", "-c", "2"], ["synth", "3", "pluck", "A2", "pluck", "E4",
                                                              "gain", "-3"]),
    ("tri.wav", ["-r", "48000", "-b", "24", "-c", "1"], ["synth", "2", "triangle", "110"]),
]
SAMPLES = "/usr/share/sonic-pi/samples"
REAL = ["loop_amen", "ambi_choir", "bass_voxy_c", "drum_cymbal_open"]


def size_of(binpath, src, opts, workdir, tag):
    out = os.path.join(workdir, tag + ".als")
    p = subprocess.run([binpath] + opts + [src, out], capture_output=True, timeout=900)
    if p.returncode != 0:
        return None, "encode %s: exit %d" % (" ".join(opts), p.returncode)
    n = os.path.getsize(out)
    return n, out


def guarantee(binpath, src, units, workdir, tag):
    """None, or what went wrong: --best larger than the default or -7, or not restored."""
    got = {}
    for name, opts in (("best", ["--best"]), ("default", []), ("-7", ["-7"])):
        n, out = size_of(binpath, src, opts + units, workdir, "%s-%s" % (tag, name))
        if n is None:
            return out
        got[name] = (n, out)
    best, out = got["best"]
    for other in ("default", "-7"):
        if best > got[other][0]:
            return "--best %s: %d bytes, %s: %d" % (" ".join(units), best, other, got[other][0])
    back = os.path.join(workdir, tag + ".back")
    p = subprocess.run([binpath, "-x", out, back], capture_output=True, timeout=600)
    if p.returncode != 0 or rs.read(back) != rs.read(src):
        return "--best %s does not restore" % " ".join(units)
    for n, path in got.values():
        os.remove(path)
    os.remove(back)
    return None


def guarantee_files(tmp):
    files = []
    for name, kwargs in GENERATED:
        files.append(rs.make_file(tmp, name, **kwargs)[0])
    if shutil.which("sox"):
        for name, fmt, effect in SOX_SIGNALS:
            path = os.path.join(tmp, name)
            subprocess.run(["sox", "-n"] + fmt + [path] + effect, check=True, capture_output=True)
            files.append(path)
    else:
        print("sox missing: the sox signals are left out")
    if shutil.which("flac") and os.path.isdir(SAMPLES):
        for name in REAL:
            flac = os.path.join(SAMPLES, name + ".flac")
            if not os.path.exists(flac):
                continue
            path = os.path.join(tmp, "real-" + name + ".wav")
            subprocess.run(["flac", "-d", "-s", "-f", "-o", path, flac], check=True, capture_output=True)
            files.append(path)
    else:
        print("flac or sonic-pi-samples missing: the recordings are left out")
    return files


def check_guarantee(tmp):
    binpath = rs.binary()
    cases = [(os.path.basename(f) + "%d" % i, f, units)
             for f in guarantee_files(tmp) for i, units in enumerate(UNIT_SETS)]
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        futs = {pool.submit(guarantee, binpath, f, units, tmp, tag): tag for tag, f, units in cases}
        for fut in concurrent.futures.as_completed(futs):
            err = fut.result()
            if err:
                failures.append("%s: %s" % (futs[fut], err))
    for f in sorted(failures):
        print("FAIL", f)
    print("never larger than the default and -7: %d passed, %d failed" % (len(cases) - len(failures),
                                                                          len(failures)))
    return 1 if failures else 0


def check_pluck(tmp):
    """The plucked strings: --best beats the default, -7 and the fixed order 32."""
    path = os.path.join(tmp, "pluck.wav")
    if not os.path.exists(path):
        return 0
    binpath = rs.binary()
    sizes = {}
    for opts in (["--best"], [], ["-7"], ["-o32"]):
        n, out = size_of(binpath, path, opts, tmp, "pluck-size")
        if n is None:
            print("FAIL", out)
            return 1
        sizes[" ".join(opts) or "default"] = n
    print("plucked strings:", sizes)
    if any(n <= sizes["--best"] for k, n in sizes.items() if k != "--best"):
        print("FAIL --best does not beat every other coding of the plucked strings")
        return 1
    return 0


def main():
    tmp = tempfile.mkdtemp(prefix="orvane20-best-")
    try:
        # The size comparisons are the plain build's: a sanitized binary
        # codes the same bytes many times slower, and its round trips below
        # are what the sanitizers look at.
        status = 0 if rs.is_sanitized() else check_guarantee(tmp) | check_pluck(tmp)
        plain, threaded = [], []
        for name, kwargs in table.FILES:
            path, info, inopts = rs.make_file(tmp, name, **kwargs)
            for i, opts in enumerate(BEST_SETS):
                case = ("%s-%d" % (name, i), path, opts, inopts)
                (threaded if name in THREADED and i == 0 else plain).append(case)
            if name not in table.NOT_IN_MP4:
                for i, opts in enumerate(MP4_SETS):
                    plain.append(("%s-mp4-%d" % (name, i), path, opts, inopts, ".mp4"))
        status |= rs.run_cases(plain, "round trips of --best")
        status |= rs.run_cases(threaded, "--best with every thread count", threads=rs.THREADS)
        return status
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

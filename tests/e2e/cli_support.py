"""The one helper module of the end-to-end tests (python3 standard library only).

Every tests/e2e/test_*.py script gets the binary under test as its first
argument and takes from here:
- the binary: binary(), is_sanitized();
- runs: run() (exit status, stdout, stderr), run_limited() (a time limit, an
  optional address-space limit, the peak resident set);
- temporary folders: WorkDir (also TMPDIR of the runs), temp_dir();
- input files: pcm_frames(), write_wav(), make_file() (pcm_gen files with the
  raw options they need), read(); float_stream_with_broken_mlz();
- round trips: round_trip(), run_cases(), THREADS (the -j values compared with -j1);
- results: Checker, finish(), skip() (reported to CTest as skipped, exit code
  SKIP_RETURN_CODE, when a package the test needs is missing).
"""
import collections
import concurrent.futures
import math
import os
import random
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pcm_gen  # noqa: E402

# Exit code of a script that could not run its cases (tests/CMakeLists.txt
# gives it to CTest as SKIP_RETURN_CODE).
SKIP_RETURN_CODE = 77


# The binary.

def binary():
    if len(sys.argv) < 2:
        sys.exit("usage: %s <path-to-orvane20>" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def is_sanitized(path=None):
    """True for an AddressSanitizer or ThreadSanitizer build (its runtime linked
    in or imported): such a binary reserves far more address space and memory
    than the limits some tests set."""
    with open(path or binary(), "rb") as f:
        data = f.read()
    return any(mark in data for mark in (b"__asan_", b"AddressSanitizer", b"__tsan_", b"ThreadSanitizer"))


# Runs.

def run(args, cwd=None, stdin=None, env=None):
    """Runs orvane20 with args; returns (exit status, stdout bytes, stderr bytes)."""
    p = subprocess.run([binary()] + list(args), cwd=cwd, input=stdin, capture_output=True, env=env,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr


Limited = collections.namedtuple("Limited", "status out err peak_kb")


def run_limited(args, cwd=None, time_limit=60, limit_as=None, stdin=None):
    """Runs orvane20 with args under a time limit and, when limit_as is given,
    an address-space limit of that many bytes. Returns Limited(exit status,
    stdout bytes, stderr text, peak resident set in KB), or None when the run
    did not end within the limit (it is then killed)."""
    def preexec():
        if limit_as:
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen([binary()] + list(args), cwd=cwd, stdin=subprocess.PIPE if stdin else None,
                             stdout=out, stderr=err, preexec_fn=preexec)
        if stdin:
            try:
                p.stdin.write(stdin)
            except BrokenPipeError:
                pass
            p.stdin.close()
        deadline = time.monotonic() + time_limit
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                p.returncode = -9
                return None
            time.sleep(0.01)
        p.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return Limited(p.returncode, out.read(), err.read().decode(errors="replace"), usage.ru_maxrss)


# Temporary folders.

def temp_dir(prefix="orvane20-e2e-"):
    """A temporary folder removed with everything in it: `with temp_dir() as path:`."""
    return tempfile.TemporaryDirectory(prefix=prefix)


class WorkDir:
    """A private working directory, also used as TMPDIR so spool files can be counted."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="orvane20-e2e-")
        self.tmp = os.path.join(self.path, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def run(self, args, stdin=None):
        return run(args, cwd=self.path, stdin=stdin, env=self.env)

    def leftover_temp_files(self):
        return os.listdir(self.tmp)


# Input files.

def pcm_frames(channels, bits, frames, seed=1):
    """Little-endian interleaved integer PCM: a few sines plus noise, compressible but not trivial."""
    rnd = random.Random(seed)
    width = (bits + 7) // 8
    full = 1 << (8 * width - 1)
    amp = (1 << (bits - 1)) * 0.4
    out = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = amp * math.sin(2 * math.pi * (i * (220.0 + 110 * c) / 44100.0))
            v += amp * 0.1 * math.sin(2 * math.pi * i * 3.7 / 441.0)
            v += rnd.uniform(-amp * 0.01, amp * 0.01)
            s = int(v) << (8 * width - bits)
            if width == 1:
                out.append((s + 128) & 0xFF)  # 8-bit WAVE samples are unsigned
            else:
                out += (s & ((full << 1) - 1)).to_bytes(width, "little")
    return bytes(out)


def write_wav(path, channels=2, rate=44100, bits=16, frames=4410, seed=1):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth((bits + 7) // 8)
        w.setframerate(rate)
        w.writeframes(pcm_frames(channels, bits, frames, seed))
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def raw_options(info):
    """Format options that describe a raw file made by pcm_gen."""
    opts = ["-R", "-C%d" % info["channels"], "-W%d" % info["bits"], "-F%d" % info["rate"],
            "-H%d" % info["header_size"], "-T%d" % info["trailer_size"]]
    if info.get("msb_first"):
        opts.append("-M")
    if info.get("floating"):
        opts.append("-S1")
    return opts


def make_file(directory, name, **kwargs):
    """Writes a pcm_gen file; returns (path, info, input options for raw files)."""
    path = os.path.join(directory, name)
    info = pcm_gen.write_file(path, **kwargs)
    inopts = raw_options(info) if info["container"] == "raw" else []
    return path, info, inopts


def float_stream_with_broken_mlz(w):
    """A stream whose float section the decoder cannot decode (made in the
    WorkDir w): one mono frame of the same NaN over and over, so no sample
    has an integer part, the channel data is a zero block and the section
    holds MLZ-coded raw words; the codes are then overwritten with ones
    (escape codes up to 15 bits, then resets: no byte comes out)."""
    info = pcm_gen.build("wav", pcm_gen.pack_samples([[0x7FC00001] * 4000], 4), 1, 44100, 32, True, 4000)
    with open(w.file("nan.wav"), "wb") as f:
        f.write(info["data"])
    rc, _, err = w.run(["-f1", "-n4000", "nan.wav", "nan.als"])
    if rc != 0:
        sys.exit("encoding the NaN file failed: %r" % err)
    s = bytearray(read(w.file("nan.als")))
    # The section ends the stream; its length stands in front of it.
    count = next(n for n in range(1, len(s) - 4) if struct.unpack(">I", s[len(s) - n - 4:len(s) - n])[0] == n)
    start = len(s) - count
    # multiplier present 0, u 00, raw words 1, shift changed 0, compressed 1:
    # the codes start with the last two bits of the first byte.
    assert s[start] >> 2 == 0b000101, "unexpected section %r" % bytes(s[start:start + 4])
    s[start] |= 0x03
    s[start + 1:] = b"\xff" * (count - 1)
    return bytes(s)


# Round trips.

# Thread counts (-j#) whose output a round trip compares with that of -j1:
# 2, 3 and the number of cores.
THREADS = tuple(sorted({2, 3, os.cpu_count() or 2}))


def round_trip(binpath, src, opts, workdir, tag, extra_input_opts=(), ext=".als", threads=()):
    """Compresses src with opts (into an MP4 file with ext ".mp4") and restores it;
    returns None on success or a failure text. With `threads` (-j values) the
    run itself is made with -j1, and for every value the stream of -j# must
    equal it byte for byte and its decoding with -j# must restore src too."""
    als = os.path.join(workdir, tag + ext)
    back = os.path.join(workdir, tag + ".out")
    first = ["-j1"] if threads else []

    def compress(target, more):
        cmd = [binpath] + list(opts) + list(extra_input_opts) + more + [src, target]
        p = subprocess.run(cmd, capture_output=True, timeout=600)
        if p.returncode != 0:
            return "encode %s: exit %d %s" % (" ".join(cmd[1:]), p.returncode,
                                              p.stderr.decode(errors="replace").strip())
        return None

    def restore(stream, target, more):
        p = subprocess.run([binpath, "-x"] + more + [stream, target], capture_output=True, timeout=600)
        if p.returncode != 0:
            return "decode%s of %s: exit %d %s" % ("".join(" " + m for m in more), " ".join(opts),
                                                   p.returncode, p.stderr.decode(errors="replace").strip())
        with open(src, "rb") as a, open(target, "rb") as b:
            if a.read() != b.read():
                return "restored file%s differs: %s" % ("".join(" " + m for m in more), " ".join(opts))
        return None

    err = compress(als, first) or restore(als, back, first)
    if err:
        return err
    for n in threads:
        more = ["-j%d" % n]
        other = os.path.join(workdir, "%s-j%d%s" % (tag, n, ext))
        err = compress(other, more)
        if err:
            return err
        if read(other) != read(als):
            return "stream of -j%d differs from that of -j1: %s" % (n, " ".join(opts))
        os.remove(other)
        err = restore(als, back, more)
        if err:
            return err
    os.remove(als)
    os.remove(back)
    return None


def run_cases(cases, title, threads=()):
    """cases: list of (tag, src, opts, input_opts) or (tag, src, opts, input_opts, ext), ext
    ".mp4" for a round trip through an MP4 file. Runs them in parallel and prints a summary
    in which every failure names its case. With `threads` (-j values, e.g. THREADS) every
    case also compares those thread counts with -j1 (round_trip). Returns the process
    exit status."""
    binpath = binary()
    workdir = tempfile.mkdtemp(prefix="orvane20-rt-")
    failures = []
    try:
        jobs = min(16, (os.cpu_count() or 2) * 2)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futs = {pool.submit(round_trip, binpath, case[1], case[2], workdir, case[0], case[3],
                                case[4] if len(case) > 4 else ".als", threads): case[0]
                    for case in cases}
            for fut in concurrent.futures.as_completed(futs):
                err = fut.result()
                if err:
                    failures.append("%s: %s" % (futs[fut], err))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for f in sorted(failures):
        print("FAIL", f)
    print("%s: %d passed, %d failed" % (title, len(cases) - len(failures), len(failures)))
    return 1 if failures else 0


# Results.

class Checker:
    """Collects failures so one script reports every broken case at once."""

    def __init__(self):
        self.failures = []

    def check(self, cond, what):
        if not cond:
            self.failures.append(what)
            print("FAIL:", what)

    def equal(self, got, want, what):
        if got != want:
            self.failures.append(what)
            print("FAIL: %s\n  got:  %r\n  want: %r" % (what, got, want))

    def done(self):
        if self.failures:
            print("%d check(s) failed" % len(self.failures))
            sys.exit(1)
        print("all checks passed")


def finish(failures, count, shown=40):
    """Prints the failures (each "case: what went wrong", at most `shown` of
    them) and "N passed, M failed" for `count` cases, then exits 1 if any failed.
    A case with several failures counts once."""
    for f in failures[:shown]:
        print("FAIL " + f)
    if len(failures) > shown:
        print("... and %d more" % (len(failures) - shown))
    bad = len(set(f.split(":")[0] for f in failures))
    print("%d passed, %d failed" % (count - bad, bad))
    sys.exit(1 if failures else 0)


def skip(reason):
    """Ends a script that cannot run its cases (a package is missing): CTest reports it as skipped."""
    print("SKIPPED: " + reason)
    sys.exit(SKIP_RETURN_CODE)

"""Round trips through the real binary: compress, restore with -x, compare bytes."""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pcm_gen  # noqa: E402


def binary():
    if len(sys.argv) < 2:
        sys.exit("usage: %s <path-to-orvane20>" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def raw_options(info):
    """Format options that describe a raw file made by pcm_gen."""
    opts = ["-R", "-C%d" % info["channels"], "-W%d" % info["bits"], "-F%d" % info["rate"],
            "-H%d" % info["header_size"], "-T%d" % info["trailer_size"]]
    if info.get("msb_first"):
        opts.append("-M")
    return opts


def round_trip(binpath, src, opts, workdir, tag, extra_input_opts=()):
    """Compresses src with opts and restores it; returns None on success or a failure text."""
    als = os.path.join(workdir, tag + ".als")
    back = os.path.join(workdir, tag + ".out")
    cmd = [binpath] + list(opts) + list(extra_input_opts) + [src, als]
    p = subprocess.run(cmd, capture_output=True, timeout=600)
    if p.returncode != 0:
        return "encode %s: exit %d %s" % (" ".join(cmd[1:]), p.returncode, p.stderr.decode(errors="replace").strip())
    cmd2 = [binpath, "-x", als, back]
    p = subprocess.run(cmd2, capture_output=True, timeout=600)
    if p.returncode != 0:
        return "decode of %s: exit %d %s" % (" ".join(cmd[1:]), p.returncode,
                                             p.stderr.decode(errors="replace").strip())
    with open(src, "rb") as a, open(back, "rb") as b:
        same = a.read() == b.read()
    if not same:
        return "restored file differs: %s" % " ".join(cmd[1:])
    os.remove(als)
    os.remove(back)
    return None


def run_cases(cases, title):
    """cases: list of (tag, src, opts, input_opts). Runs them in parallel and prints a summary.
    Returns the process exit status."""
    binpath = binary()
    workdir = tempfile.mkdtemp(prefix="orvane20-rt-")
    failures = []
    try:
        jobs = min(16, (os.cpu_count() or 2) * 2)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            futs = {pool.submit(round_trip, binpath, src, opts, workdir, tag, inopts): tag
                    for tag, src, opts, inopts in cases}
            for fut in concurrent.futures.as_completed(futs):
                err = fut.result()
                if err:
                    failures.append(err)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for f in sorted(failures):
        print("FAIL", f)
    print("%s: %d passed, %d failed" % (title, len(cases) - len(failures), len(failures)))
    return 1 if failures else 0


def make_file(directory, name, **kwargs):
    """Writes a pcm_gen file; returns (path, info, input options for raw files)."""
    path = os.path.join(directory, name)
    info = pcm_gen.write_file(path, **kwargs)
    inopts = raw_options(info) if info["container"] == "raw" else []
    return path, info, inopts

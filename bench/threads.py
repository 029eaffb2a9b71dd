#!/usr/bin/env python3
"""Wall time of orvane20 on one thread and on all cores, next to flac and wavpack.

For orvane20 default and -7, each with -j1 and with -jN (N = all cores, or
--threads): encoding and decoding wall time over the corpus, files one at a
time (each run alone on the machine, as far as this script goes), the median
of --runs runs per file summed, and speed in multiples of real time; beside
them flac -5, flac -8 and wavpack -hh (single-threaded coders). Each -jN
stream must equal the -j1 stream byte for byte, and each decoding must
restore the file. Peak resident memory of every orvane20 setting, encoding
and decoding, on the corpus' 10 s and 300 s memory files (the largest).

Output: a table on the terminal and bench/results/threads.md (or --out).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bench  # noqa: E402  (the corpus selection of make bench)
import coders  # noqa: E402
import corpus  # noqa: E402
import measure  # noqa: E402

REPO = os.path.dirname(HERE)


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--orvane", default=os.environ.get("ORVANE20", os.path.join(REPO, "build", "orvane20")))
    ap.add_argument("--corpus", default=None, help="corpus cache folder (default: %s)" % corpus.default_dir())
    ap.add_argument("--out", default=os.path.join(HERE, "results"), help="folder for the report")
    ap.add_argument("--runs", type=int, default=3, help="runs per file and direction; the median counts")
    ap.add_argument("--threads", type=int, default=os.cpu_count() or 2, help="the -j of the parallel runs")
    ap.add_argument("--quick", action="store_true",
                    help="about one file in eight of each recorded group, and every generated signal")
    ap.add_argument("--groups", default=",".join(corpus.GROUPS), help="comma-separated corpus groups")
    ap.add_argument("--no-references", action="store_true", help="leave out flac and wavpack")
    return ap.parse_args()


class Setting:
    """A coder with options; orvane20 settings also carry their -j."""

    def __init__(self, mode, jobs=None):
        self.mode = mode
        self.jobs = jobs
        self.name = mode.name + ("" if jobs is None else " -j%d" % jobs)
        self.enc = []
        self.dec = []

    def encode(self, src, dst):
        cmd = self.mode.encode(src, dst)
        return cmd[:1] + ["-j%d" % self.jobs] + cmd[1:] if self.jobs else cmd

    def decode(self, src, dst):
        cmd = self.mode.decode(src, dst)
        return cmd[:1] + ["-j%d" % self.jobs] + cmd[1:] if self.jobs else cmd


def settings(args):
    out = []
    for options in ([], ["-7"]):
        mode = coders.orvane_mode(args.orvane, options)
        out += [Setting(mode, 1), Setting(mode, args.threads)]
    if not args.no_references:
        out += [Setting(coders.flac_mode("-5")), Setting(coders.flac_mode("-8")),
                Setting(coders.wavpack_mode(["-hh"]))]
    return out


def timed(cmd):
    start = time.monotonic()
    r = measure.run(cmd)
    return r, time.monotonic() - start


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        while True:
            x, y = f.read(1 << 20), g.read(1 << 20)
            if x != y:
                return False
            if not x:
                return True


def measure_files(entries, sets, runs, work, problems):
    """Per file: every setting in turn, runs times (interleaved, so that a
    change of load touches all alike); the medians are added up."""
    for k, e in enumerate(entries, 1):
        print("\r  file %d/%d" % (k, len(entries)), end="", file=sys.stderr, flush=True)
        times = {s.name: ([], []) for s in sets}
        firsts = {}
        for _ in range(runs):
            for s in sets:
                stream = os.path.join(work, "s" + s.mode.ext)
                back = os.path.join(work, "back.wav")
                r, t = timed(s.encode(e.path, stream))
                if not r.ok:
                    problems.append("%s encode %s: %s" % (s.name, e.name, r.message))
                    continue
                times[s.name][0].append(t)
                if s.jobs is not None:
                    key = s.mode.name
                    if key not in firsts:
                        firsts[key] = os.path.join(work, "first-%d%s" % (len(firsts), s.mode.ext))
                        shutil.copy(stream, firsts[key])
                    elif not same_bytes(stream, firsts[key]):
                        problems.append("%s: the stream of %s differs from that of -j1" % (e.name, s.name))
                r, t = timed(s.decode(stream, back))
                if not r.ok:
                    problems.append("%s decode %s: %s" % (s.name, e.name, r.message))
                    continue
                times[s.name][1].append(t)
                if s.mode.exact and not same_bytes(back, e.path):
                    problems.append("%s: %s not restored" % (s.name, e.name))
        for s in sets:
            enc, dec = times[s.name]
            s.enc.append(statistics.median(enc) if enc else float("nan"))
            s.dec.append(statistics.median(dec) if dec else float("nan"))
        for p in firsts.values():
            os.remove(p)
    print("", file=sys.stderr)


def memory(sets, memory_files, work):
    """Peak resident KiB of every orvane20 setting per memory file: (encode, decode)."""
    rows = {}
    for label, path in memory_files:
        for s in sets:
            if s.jobs is None:
                continue
            stream = os.path.join(work, "m.als")
            enc = measure.run_rss(s.encode(path, stream))
            dec = measure.run_rss(s.decode(stream, os.path.join(work, "m.wav")))
            rows[(s.name, label)] = (enc.rss_kb if enc.ok else None, dec.rss_kb if dec.ok else None)
    return rows


def fmt_mib(kb):
    return "-" if kb is None else "%.1f" % (kb / 1024.0)


def report(args, entries, sets, mem, memory_files, problems):
    seconds = sum(e.info.seconds for e in entries)
    lines = ["# Threads: wall time, -j1 and -j%d" % args.threads, ""]
    lines.append("%d files, %.1f minutes of audio%s; median of %d runs per file, files one at a time; %s; %d cores, "
                 "load average %.1f at the start and %.1f at the end (other work on the machine slows the "
                 "threaded runs most)." % (
                     len(entries), seconds / 60, " (quick subset)" if args.quick else "", args.runs,
                     time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count() or 0, args.load_start,
                     os.getloadavg()[0]))
    lines += ["", "| Mode | Enc wall s | Enc x RT | Dec wall s | Dec x RT |", "|---|---:|---:|---:|---:|"]
    for s in sets:
        enc, dec = sum(s.enc), sum(s.dec)
        lines.append("| %s | %.2f | %.1f | %.2f | %.1f |" % (s.name, enc, seconds / enc if enc else 0,
                                                          dec, seconds / dec if dec else 0))
    if mem:
        lines += ["", "Peak resident memory, MiB (encode / decode):", ""]
        lines.append("| Setting | " + " | ".join(label for label, _ in memory_files) + " |")
        lines.append("|---|" + "---:|" * len(memory_files))
        for s in sets:
            if s.jobs is None:
                continue
            cells = []
            for label, _ in memory_files:
                e, d = mem.get((s.name, label), (None, None))
                cells.append("%s / %s" % (fmt_mib(e), fmt_mib(d)))
            lines.append("| %s | %s |" % (s.name, " | ".join(cells)))
    if problems:
        lines += ["", "Problems:", ""] + ["- " + p for p in problems]
    text = "\n".join(lines) + "\n"
    print(text)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "threads.md"), "w") as f:
        f.write(text)


def main():
    args = parse_args()
    if not os.path.exists(args.orvane):
        print("threads: no orvane20 at %s" % args.orvane, file=sys.stderr)
        return 1
    entries, memory_map, problems = corpus.build(args.corpus)
    entries = bench.select(entries, args)
    if not entries:
        print("threads: no corpus files (%s)" % "; ".join(problems), file=sys.stderr)
        return 1
    sets = settings(args)
    args.load_start = os.getloadavg()[0]
    memory_files = []
    for group, (short, long_) in sorted(memory_map.items()):
        memory_files += [("%s %ds" % (group, corpus.MEMORY_SHORT_SECONDS), short),
                         ("%s %ds" % (group, corpus.MEMORY_LONG_SECONDS), long_)]
    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    work = tempfile.mkdtemp(prefix="orvane20-threads-", dir=base)
    try:
        measure_files(entries, sets, args.runs, work, problems)
        mem = memory(sets, memory_files, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    report(args, entries, sets, mem, memory_files, problems)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Compares orvane20 with flac and wavpack on the benchmark corpus.

For every mode and every corpus file: encode and decode (median CPU time of
--runs runs each), the compressed size, and whether the decoded file equals
the original. Then peak memory (max RSS) on a short and a long file of the
same music. Prints a table, writes a markdown report, the per-file data
(JSON), the chart data and a PNG chart into --out.

orvane20 is measured only when it compresses and restores a probe file
correctly; until then the table holds flac and wavpack alone.
"""
import argparse
import concurrent.futures as cf
import datetime
import json
import os
import platform
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import coders  # noqa: E402
import corpus  # noqa: E402
import deps  # noqa: E402
import measure  # noqa: E402
import refcache  # noqa: E402
import report  # noqa: E402
import wavefile  # noqa: E402

REPO = os.path.dirname(HERE)


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--orvane", default=os.environ.get("ORVANE20", os.path.join(REPO, "build", "orvane20")),
                    help="the orvane20 program (default: $ORVANE20 or build/orvane20)")
    ap.add_argument("--corpus", default=None, help="corpus cache folder (default: %s)" % corpus.default_dir())
    ap.add_argument("--out", default=os.path.join(HERE, "results"), help="folder for the reports")
    ap.add_argument("--runs", type=int, default=3, help="runs per file and direction; the median counts")
    ap.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) // 2)),
                    help="files coded at the same time (each coder is single-threaded; "
                         "use 1 for the quietest machine)")
    ap.add_argument("--quick", action="store_true",
                    help="about one file in eight of each recorded group, and every generated signal")
    ap.add_argument("--groups", default=",".join(corpus.GROUPS), help="comma-separated corpus groups")
    ap.add_argument("--only", action="append", default=[], help="measure only modes whose name contains this")
    ap.add_argument("--skip", action="append", default=[], help="leave out modes whose name contains this")
    ap.add_argument("--tools", default=None,
                    help="options added to -7 for the tools mode, e.g. '-p -t2' ('none' for no such "
                         "mode; default: detect)")
    ap.add_argument("--mode", action="append", default=[], metavar="OPTIONS",
                    help="an extra orvane20 mode, e.g. --mode='-7 -p'")
    ap.add_argument("--no-memory", action="store_true", help="skip the peak-memory pass")
    ap.add_argument("--cached-references", action="store_true",
                    help="take the flac and wavpack figures from an earlier run on the same files "
                         "when there is one (they are always stored)")
    ap.add_argument("--timeout", type=float, default=20.0,
                    help="a run is stopped after 120 s + this many times the audio duration")
    return ap.parse_args()


def select(entries, args):
    groups = [g.strip() for g in args.groups.split(",") if g.strip()]
    chosen = []
    for g in groups:
        items = [e for e in entries if e.group == g]
        if args.quick and g != "generated":
            items = items[3::8] or items[:1]
        chosen += items
    return chosen


def pick_modes(args, workdir):
    tools = None
    if args.tools is not None:
        tools = [] if args.tools.strip() == "none" else args.tools.split()
    # A copy of the program, so that a rebuild during the run cannot change or
    # remove it under the measurement.
    exe = os.path.abspath(args.orvane)
    if os.access(exe, os.X_OK):
        snapshot = os.path.join(workdir, "orvane20")
        shutil.copy2(exe, snapshot)
        exe = snapshot
    modes, notes = coders.probe_orvane(exe, workdir, tools)
    if modes:
        known = set(m.name for m in modes)
        for extra in args.mode:
            m = coders.orvane_mode(exe, extra.split())
            if m.name not in known:
                modes.append(m)
                known.add(m.name)
    modes += coders.reference_modes()
    if args.only:
        modes = [m for m in modes if any(s in m.name for s in args.only)]
    modes = [m for m in modes if not any(s in m.name for s in args.skip)]
    return modes, notes


def _remove(*paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)


def measure_file(mode, entry, runs, workdir, timeout):
    """Encodes and decodes one file 'runs' times; returns its record."""
    rec = {"mode": mode.name, "group": entry.group, "name": entry.name, "pcm": entry.size,
           "seconds": entry.info.seconds, "comp": 0, "enc": 0.0, "dec": 0.0,
           "restored": "", "error": None}
    enc = os.path.join(workdir, "coded" + mode.ext)
    dec = os.path.join(workdir, "decoded.wav")
    limit = 120.0 + timeout * entry.info.seconds
    try:
        times = []
        for _ in range(runs):
            _remove(enc)
            r = measure.run(mode.encode(entry.path, enc), limit)
            if not r.ok:
                rec["error"] = "encoding: " + r.message
                return rec
            times.append(r.cpu)
        rec["enc"] = measure.median(times)
        rec["comp"] = os.path.getsize(enc)
        times = []
        for _ in range(runs):
            _remove(dec)
            r = measure.run(mode.decode(enc, dec), limit)
            if not r.ok:
                rec["error"] = "decoding: " + r.message
                return rec
            times.append(r.cpu)
        rec["dec"] = measure.median(times)
        if wavefile.same_file(entry.path, dec):
            rec["restored"] = "file"
        elif wavefile.same_audio(entry.path, dec):
            rec["restored"] = "audio"
        else:
            rec["restored"] = "differs"
        if rec["restored"] != "file" and mode.exact:
            rec["error"] = "restored file differs from the original"
        elif rec["restored"] == "differs":
            rec["error"] = "restored audio differs from the original"
        return rec
    finally:
        _remove(enc, dec)


class Progress:
    def __init__(self, label, total):
        self.label, self.total, self.done = label, total, 0
        self.start = time.time()
        self.tty = sys.stderr.isatty()
        self.lock = threading.Lock()

    def step(self):
        with self.lock:
            self.done += 1
            if self.tty:
                print("\r  %-22s %4d/%d files  %6.0f s" % (self.label, self.done, self.total,
                                                           time.time() - self.start),
                      end="", file=sys.stderr, flush=True)

    def finish(self, failures):
        end = "\r" if self.tty else ""
        print("%s  %-22s %4d files in %6.0f s%s" % (end, self.label, self.total, time.time() - self.start,
                                                    ", %d failed" % failures if failures else ""),
              file=sys.stderr, flush=True)


def run_mode(mode, entries, args, slots):
    prog = Progress(mode.name, len(entries))

    def task(entry):
        slot = slots.get()
        try:
            return measure_file(mode, entry, args.runs, slot, args.timeout)
        finally:
            slots.put(slot)
            prog.step()

    with cf.ThreadPoolExecutor(args.jobs) as pool:
        records = list(pool.map(task, entries))
    prog.finish(sum(1 for r in records if r["error"]))
    return records


def memory_pass(modes, memory_files, workdir, args):
    """Peak RSS of encoding and decoding a short and a long file, per mode."""
    out = []
    for mode in modes:
        for group, (short, long_) in sorted(memory_files.items()):
            for kind, path in (("short", short), ("long", long_)):
                info = wavefile.read_info(path)
                limit = 120.0 + args.timeout * info.seconds
                enc = os.path.join(workdir, "mem" + mode.ext)
                dec = os.path.join(workdir, "mem.wav")
                _remove(enc, dec)
                rec = {"mode": mode.name, "group": group, "file": "%s %s" % (kind, group.split("-")[-1]),
                       "enc_rss": None, "dec_rss": None}
                r = measure.run_rss(mode.encode(path, enc), limit)
                if r.ok:
                    rec["enc_rss"] = r.rss_kb
                    r = measure.run_rss(mode.decode(enc, dec), limit)
                    if r.ok:
                        rec["dec_rss"] = r.rss_kb
                _remove(enc, dec)
                out.append(rec)
        print("  memory %-20s done" % mode.name, file=sys.stderr, flush=True)
    return out


def _first_line(cmd):
    try:
        res = subprocess.run(cmd, capture_output=True, text=True)
        text = (res.stdout or res.stderr).strip().splitlines()
        return text[0].strip() if text else "?"
    except OSError:
        return "not found"


def environment(args, entries, modes):
    cpu = platform.processor() or "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    rev = _first_line(["git", "-C", REPO, "describe", "--always", "--dirty"])
    secs = sum(e.info.seconds for e in entries)
    size = sum(e.size for e in entries)
    return [
        ("date", datetime.datetime.now().strftime("%Y-%m-%d %H:%M")),
        ("machine", "%s, %d CPUs, %d files coded at a time" % (cpu, os.cpu_count() or 0, args.jobs)),
        ("orvane20", "%s (commit %s)" % (args.orvane, rev) if any(m.family == "orvane20" for m in modes)
         else "not measured"),
        ("flac", _first_line(["flac", "--version"])),
        ("wavpack", _first_line(["wavpack", "--version"])),
        ("corpus", "%d files, %.1f min of audio, %.1f MB of PCM%s (groups: %s)" % (
            len(entries), secs / 60, size / 1e6, ", quick subset" if args.quick else "", args.groups)),
        ("runs", "%d per file and direction (median)" % args.runs),
    ]


def main():
    args = parse_args()
    if deps.ensure(programs=("flac", "wavpack", "wvunpack", "gnuplot", measure.TIME)):
        return 1
    entries, memory_files, problems = corpus.build(args.corpus)
    for p in problems:
        print("corpus: " + p, file=sys.stderr)
    entries = select(entries, args)
    if not entries:
        print("No corpus files to measure.", file=sys.stderr)
        return 1
    for line in corpus.summary(entries):
        print("corpus: " + line, file=sys.stderr)
    os.makedirs(args.out, exist_ok=True)
    root = args.corpus or corpus.default_dir()
    cache = refcache.Cache(root)
    base = tempfile.mkdtemp(prefix="work-", dir=root)
    try:
        modes, notes = pick_modes(args, base)
        for n in notes:
            print(n, file=sys.stderr)
        slots = queue.Queue()
        for i in range(args.jobs):
            d = os.path.join(base, "slot%d" % i)
            os.makedirs(d)
            slots.put(d)
        records, memory, measured = [], [], []
        # Fast coders first, so that a broken setup shows early.
        for mode in sorted(modes, key=lambda m: ("x6" in m.name, m.family == "orvane20")):
            hit = None
            if args.cached_references and mode.family != "orvane20":
                hit = cache.lookup(mode, args.runs, entries, not args.no_memory)
            if hit:
                records += hit[0]
                memory += [] if args.no_memory else hit[1]
                notes.append("%s: figures from the run of %s (--cached-references)" % (mode.name, hit[2]))
                print("  %-22s from the cache of %s" % (mode.name, hit[2]), file=sys.stderr)
                continue
            records += run_mode(mode, entries, args, slots)
            measured.append(mode)
        if not args.no_memory:
            memory += memory_pass(measured, memory_files, base, args)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    for mode in measured:
        if mode.family != "orvane20":
            cache.store(mode, args.runs, entries, [r for r in records if r["mode"] == mode.name],
                        [x for x in memory if x["mode"] == mode.name])
    cache.save()
    summaries = report.summarise(records, modes, memory)
    print()
    print(report.terminal_table(summaries))
    env = environment(args, entries, modes)
    md = report.markdown(summaries, records, memory, modes, env, notes)
    paths = {k: os.path.join(args.out, "latest." + k) for k in ("md", "json", "tsv", "png")}
    with open(paths["md"], "w") as f:
        f.write(md)
    with open(paths["json"], "w") as f:
        json.dump({"environment": env, "records": records, "memory": memory}, f, indent=1)
    report.chart_data(summaries, paths["tsv"])
    err = report.chart(paths["tsv"], paths["png"])
    print()
    for line in report.targets(summaries, memory):
        print(line)
    print("\nReport: %s\nChart:  %s%s" % (paths["md"], paths["png"], " (failed: %s)" % err if err else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The four speed ratios of orvane20 against flac and wavpack.

  default encode / flac -5 encode      default decode / flac -d
  -7 encode / wavpack -hh encode       -7 decode / flac -d

on a fixed set of nine corpus files (music at 44.1 kHz/16 bit and 48 kHz/24
bit, a speech-like voice, 6-channel tones, 96 kHz, short samples). Every run
codes all files with every coder, the coders interleaved file by file, so
that a change of load on the machine falls on all of them alike; a ratio is
orvane20's time over the other coder's, summed over the files, and the
report gives its min / median / max over the runs. The ratios are measured
with -j1 (processor time, every coder on one thread) and with -jN for all N
cores (elapsed time, the other coders on their one thread). --before adds an
older orvane20 measured in the same runs, so that before and after come from
one run of the machine.
"""
import argparse
import datetime
import json
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402
import measure  # noqa: E402

REPO = os.path.dirname(HERE)

FILES = (
    "openmsx-44k16/5432gone_redfarn.wav",
    "openmsx-44k16/coconut_run2.wav",
    "openmsx-48k24/ttsong_iii_imuh3.wav",
    "openmsx-48k24/train_filled_with_cash.wav",
    "generated/vowel-22k8-1ch-v1.wav",
    "generated/tones-48k24-6ch-v1.wav",
    "generated/pulse-96k24-2ch-v1.wav",
    "sonic-pi/loop_tabla.wav",
    "sonic-pi/ambi_glass_hum.wav",
)

# (name, orvane20 options, direction timed, reference coder)
RATIOS = (
    ("default encode / flac -5 encode", [], "enc", "flac -5"),
    ("default decode / flac -d", [], "dec", "flac -d"),
    ("-7 encode / wavpack -hh encode", ["-7"], "enc", "wavpack -hh"),
    ("-7 decode / flac -d", ["-7"], "dec", "flac -d"),
)


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--orvane", default=os.path.join(REPO, "build", "orvane20"), help="the orvane20 program")
    ap.add_argument("--before", default=None, help="an older orvane20 measured in the same runs")
    ap.add_argument("--corpus", default=None, help="corpus cache folder (default: %s)" % corpus.default_dir())
    ap.add_argument("--runs", type=int, default=3, help="interleaved runs (default 3)")
    ap.add_argument("--threads", type=int, default=os.cpu_count() or 1,
                    help="the -j of the all-cores row (default: all %d cores)" % (os.cpu_count() or 1))
    ap.add_argument("--out", default=os.path.join(HERE, "results"), help="folder for ratios.md and ratios.json")
    return ap.parse_args()


class Timer:
    """Runs a command; returns processor time or elapsed time."""

    def __init__(self, wall):
        self.wall = wall

    def __call__(self, cmd):
        start = time.monotonic()
        r = measure.run(cmd, timeout=3600)
        elapsed = time.monotonic() - start
        if not r.ok:
            raise RuntimeError("%s: %s" % (" ".join(cmd), r.message))
        return elapsed if self.wall else r.cpu


def reference_commands(name, src, work):
    """(setup commands, the timed command) of a reference coder on src."""
    flac = os.path.join(work, "ref.flac")
    if name == "flac -5":
        return [], ["flac", "-5", "-s", "-f", "-o", flac, src]
    if name == "flac -d":
        return [["flac", "-5", "-s", "-f", "-o", flac, src]], ["flac", "-d", "-s", "-f", "-o",
                                                                 os.path.join(work, "ref.wav"), flac]
    if name == "wavpack -hh":
        return [], ["wavpack", "-hh", "-q", "-y", src, "-o", os.path.join(work, "ref.wv")]
    raise ValueError(name)


def measure_all(programs, files, runs, threads, work):
    """times[row][program or reference][ratio] = list of per-run totals."""
    rows = [("-j1", 1, Timer(False)), ("-j%d" % threads, threads, Timer(True))]
    times = {}
    for row, _, _ in rows:
        times[row] = {}
    for run in range(runs):
        for row, j, timer in rows:
            t = times[row]
            for name, opts, direction, ref in RATIOS:
                for path in files:
                    for label, exe in programs:
                        als = os.path.join(work, "%s.als" % label)
                        enc = [exe, "-j%d" % j] + opts + [path, als]
                        if direction == "enc":
                            cmd = enc
                        else:
                            Timer(False)(enc)  # the stream to decode, untimed
                            cmd = [exe, "-x", "-j%d" % j, als, os.path.join(work, "%s.wav" % label)]
                        t.setdefault(label, {}).setdefault(name, [0.0] * runs)[run] += timer(cmd)
                    setup, cmd = reference_commands(ref, path, work)
                    for s in setup:
                        Timer(False)(s)
                    t.setdefault("ref", {}).setdefault(name, [0.0] * runs)[run] += timer(cmd)
            print("  run %d/%d, %s done" % (run + 1, runs, row), file=sys.stderr, flush=True)
    return times


def summarise(times, labels):
    """rows of (row, ratio name, {label: (min, median, max)})."""
    out = []
    for row, t in times.items():
        for name, _, _, _ in RATIOS:
            cells = {}
            for label in labels:
                per_run = [a / b for a, b in zip(t[label][name], t["ref"][name]) if b > 0]
                v = sorted(per_run)
                cells[label] = (v[0], measure.median(v), v[-1])
            out.append((row, name, cells))
    return out


def markdown(summary, labels, env):
    lines = ["# orvane20 speed ratios", ""]
    lines += ["- %s: %s" % kv for kv in env]
    lines += ["", "Ratios of orvane20's time to the other coder's (below 1: orvane20 is faster); "
              "min / median / max over the interleaved runs. -j1: processor time, all on one thread; "
              "-jN: elapsed time, orvane20 on N threads, the other coders on their one.", ""]
    head = "| threads | ratio | " + " | ".join(labels) + " |"
    lines += [head, "|---|---|" + "---:|" * len(labels)]
    for row, name, cells in summary:
        lines.append("| %s | %s | %s |" % (row, name, " | ".join(
            "%.2f (%.2f-%.2f)" % (cells[l][1], cells[l][0], cells[l][2]) for l in labels)))
    return "\n".join(lines) + "\n"


def main():
    args = parse_args()
    root = args.corpus or corpus.default_dir()
    entries, _, problems = corpus.build(args.corpus)
    for p in problems:
        print("corpus: " + p, file=sys.stderr)
    files = [os.path.abspath(os.path.join(root, f)) for f in FILES]
    missing = [f for f in files if not os.path.exists(f)]
    if missing:
        print("ratios: corpus files missing: %s" % ", ".join(missing), file=sys.stderr)
        return 1
    for tool in ("flac", "wavpack"):
        if not shutil.which(tool):
            print("ratios: %s not found" % tool, file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="ratios-", dir=root)
    try:
        # Copies, so that a rebuild during the run changes nothing measured.
        programs = []
        for label, exe in (("after", args.orvane), ("before", args.before)):
            if exe:
                copy = os.path.join(work, "orvane20-" + label)
                shutil.copy2(exe, copy)
                programs.append((label, copy))
        seconds = sum(e.info.seconds for e in entries if os.path.abspath(e.path) in files)
        print("ratios: %d files, %.0f s of audio, %d runs" % (len(files), seconds, args.runs), file=sys.stderr)
        times = measure_all(programs, files, args.runs, args.threads, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    labels = [label for label, _ in programs]
    summary = summarise(times, labels)
    env = [("date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")),
           ("cores", str(os.cpu_count() or 0)),
           ("files", "%d, %.0f s of audio" % (len(files), seconds)),
           ("runs", str(args.runs)),
           ("after", args.orvane), ("before", args.before or "not measured")]
    md = markdown(summary, labels, env)
    print(md)
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "ratios.md"), "w") as f:
        f.write(md)
    with open(os.path.join(args.out, "ratios.json"), "w") as f:
        json.dump({"environment": env, "times": times}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())

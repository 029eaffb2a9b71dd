#!/usr/bin/env python3
"""Builds the benchmark corpus on demand and caches it outside the source tree.

Groups (each a folder of WAVE files in the cache):
  sonic-pi       the FLAC recordings of the Debian package sonic-pi-samples, decoded with flac
  openmsx-44k16  the MIDI pieces of openttd-openmsx rendered by fluidsynth with
                 fluid-soundfont-gm, 44100 Hz / 16 bit / stereo
  openmsx-48k24  the same pieces at 48000 Hz / 24 bit / stereo
  generated      synthetic signals (signals.py)
  memory         a short and a long file of the same music and format, to check
                 that memory use does not grow with the file length

The cache is $ORVANE_CORPUS, else $XDG_CACHE_HOME/orvane20-corpus, else
~/.cache/orvane20-corpus. Files are written under a temporary name and renamed,
so an interrupted build leaves no half-written file behind. A complete corpus
is recorded in manifest.json; later runs use it as it stands (delete the
manifest to pick up new package contents).
"""
import argparse
import concurrent.futures as cf
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import deps  # noqa: E402
import signals  # noqa: E402
import wavefile  # noqa: E402

GROUPS = ("sonic-pi", "openmsx-44k16", "openmsx-48k24", "generated")
MIDI_FORMATS = {"openmsx-44k16": (44100, "s16"), "openmsx-48k24": (48000, "s24")}
MEMORY_SHORT_SECONDS = 10
MEMORY_LONG_SECONDS = 300


class Entry:
    """One corpus file."""

    def __init__(self, group, path, info):
        self.group = group
        self.path = path
        self.info = info
        self.name = os.path.splitext(os.path.basename(path))[0]
        self.size = os.path.getsize(path)


def default_dir():
    if os.environ.get("ORVANE_CORPUS"):
        return os.environ["ORVANE_CORPUS"]
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "orvane20-corpus")


def _tmp(path):
    return path + ".part"


def _run(cmd, out):
    """Runs a command that writes the temporary name of 'out'; renames on success."""
    tmp = _tmp(out)
    res = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if res.returncode != 0 or not os.path.exists(tmp) or wavefile.read_info(tmp) is None:
        if os.path.exists(tmp):
            os.remove(tmp)
        return "%s: %s" % (" ".join(cmd[:2]), res.stderr.strip()[-300:])
    os.replace(tmp, out)
    return None


def _sources(package, suffix):
    files = deps.package_files(package) or []
    return sorted(f for f in files if f.lower().endswith(suffix))


def _soundfont():
    files = _sources("fluid-soundfont-gm", ".sf2")
    real = [f for f in files if not os.path.islink(f) and os.path.getsize(f) > 0]
    return (real or files or [None])[0]


def _write_signal(name, out):
    rate, bits, channels, samples = signals.generate(name)
    tmp = _tmp(out)
    wavefile.write(tmp, rate, bits, channels, wavefile.pack_samples(samples, bits))
    os.replace(tmp, out)
    return None


def _tasks(root):
    """(group, output path, kind, argument) of every corpus file."""
    tasks = []
    for src in _sources("sonic-pi-samples", ".flac"):
        name = os.path.splitext(os.path.basename(src))[0]
        tasks.append(("sonic-pi", os.path.join(root, "sonic-pi", name + ".wav"), "flac", src))
    sf2 = _soundfont()
    for group, (rate, fmt) in MIDI_FORMATS.items():
        for src in _sources("openttd-openmsx", ".mid"):
            name = os.path.splitext(os.path.basename(src))[0]
            out = os.path.join(root, group, name + ".wav")
            tasks.append((group, out, "midi", (src, sf2, rate, fmt)))
    for name in signals.SIGNALS:
        out = os.path.join(root, "generated", "%s-v%s.wav" % (name, signals.VERSION))
        tasks.append(("generated", out, "signal", name))
    return tasks


def _build_one(kind, out, arg):
    if kind == "flac":
        return _run(["flac", "-d", "-s", "-f", "-o", _tmp(out), arg], out)
    if kind == "midi":
        src, sf2, rate, fmt = arg
        return _run(["fluidsynth", "-n", "-i", "-q", "-r", str(rate), "-O", fmt, "-T", "wav",
                     "-F", _tmp(out), sf2, src], out)
    return _write_signal(arg, out)


def _build_memory(root, entries):
    """Concatenates the pieces of each openmsx group into a long file and cuts a short one."""
    made = {}
    os.makedirs(os.path.join(root, "memory"), exist_ok=True)
    for group in MIDI_FORMATS:
        pieces = [e for e in entries if e.group == group]
        if not pieces:
            continue
        fmt = pieces[0].info
        short = os.path.join(root, "memory", "short-%s.wav" % group)
        long_ = os.path.join(root, "memory", "long-%s.wav" % group)
        if not os.path.exists(long_):
            need = MEMORY_LONG_SECONDS * fmt.rate * fmt.block_align
            chunks, have = [], 0
            while have < need:
                before = have
                for e in pieces:
                    data = wavefile.read_audio(e.path, e.info, need - have)
                    chunks.append(data)
                    have += len(data)
                    if have >= need:
                        break
                if have == before:
                    break
            wavefile.write(_tmp(long_), fmt.rate, fmt.bits, fmt.channels, b"".join(chunks),
                           extensible=False)
            os.replace(_tmp(long_), long_)
        if not os.path.exists(short):
            info = wavefile.read_info(long_)
            data = wavefile.read_audio(long_, info, MEMORY_SHORT_SECONDS * fmt.rate * fmt.block_align)
            wavefile.write(_tmp(short), fmt.rate, fmt.bits, fmt.channels, data, extensible=False)
            os.replace(_tmp(short), short)
        made[group] = (short, long_)
    return made


def build(root=None, jobs=None, log=sys.stderr):
    """Builds what is missing and returns (entries, memory files, problems).

    entries: list of Entry in a stable order; memory: {group: (short, long)};
    problems: messages about files that could not be made.
    """
    root = root or default_dir()
    cached = _read_manifest(root)
    if cached is not None:
        entries = [Entry(g, p, wavefile.read_info(p)) for g, p in cached]
        return entries, _build_memory(root, entries), []
    missing = deps.ensure(programs=("flac", "fluidsynth"), packages=deps.DATA_PACKAGES)
    if missing:
        return [], {}, ["missing packages: " + " ".join(missing)]
    tasks = _tasks(root)
    for group in GROUPS:
        os.makedirs(os.path.join(root, group), exist_ok=True)
    todo = [t for t in tasks if not os.path.exists(t[1])]
    problems = []
    if todo:
        print("Building corpus in %s: %d files to make" % (root, len(todo)), file=log)
        workers = jobs or os.cpu_count() or 2
        # Signal generation is pure Python: processes; the rest are child programs.
        with cf.ProcessPoolExecutor(workers) as pool:
            futures = {pool.submit(_build_one, kind, out, arg): out for _, out, kind, arg in todo}
            for i, fut in enumerate(cf.as_completed(futures), 1):
                err = fut.result()
                if err:
                    problems.append("%s: %s" % (os.path.basename(futures[fut]), err))
                if log.isatty():
                    print("\r  %d/%d" % (i, len(todo)), end="", file=log, flush=True)
        print("%s  %d files made" % ("\r" if log.isatty() else "", len(todo)), file=log)
    entries = []
    for group, out, _, _ in tasks:
        if os.path.exists(out):
            info = wavefile.read_info(out)
            if info is not None:
                entries.append(Entry(group, out, info))
    memory = _build_memory(root, entries)
    if not problems and entries:
        _write_manifest(root, entries)
    return entries, memory, problems


MANIFEST = "manifest.json"


def _manifest_key():
    # the generator version names the generated files, so it is part of the key
    return "groups=%s signals=%s" % (",".join(GROUPS), signals.VERSION)


def _read_manifest(root):
    """[(group, path)] of a complete cached corpus, or None when it must be (re)built."""
    try:
        with open(os.path.join(root, MANIFEST)) as f:
            data = json.load(f)
    except (OSError, ValueError):
        return None
    if data.get("key") != _manifest_key():
        return None
    files = [(g, os.path.join(root, rel)) for g, rel in data.get("files", [])]
    if not files or not all(os.path.isfile(p) for _, p in files):
        return None
    return files


def _write_manifest(root, entries):
    """Records a complete corpus, so that later runs need neither the packages nor the tools."""
    data = {"key": _manifest_key(),
            "files": [(e.group, os.path.relpath(e.path, root)) for e in entries]}
    tmp = os.path.join(root, MANIFEST + ".part")
    with open(tmp, "w") as f:
        json.dump(data, f, indent=0)
    os.replace(tmp, os.path.join(root, MANIFEST))


def summary(entries):
    """Lines describing the corpus, one per group."""
    lines = []
    for group in GROUPS:
        g = [e for e in entries if e.group == group]
        if not g:
            continue
        secs = sum(e.info.seconds for e in g)
        size = sum(e.size for e in g)
        formats = sorted(set(e.info.describe() for e in g))
        lines.append("%-14s %4d files %8.1f s %9.1f MB  %s" % (
            group, len(g), secs, size / 1e6, ", ".join(formats)))
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dir", default=None, help="cache folder (default: %s)" % default_dir())
    ap.add_argument("--jobs", type=int, default=None, help="parallel jobs while building")
    args = ap.parse_args()
    entries, memory, problems = build(args.dir, args.jobs)
    for line in summary(entries):
        print(line)
    for group, (short, long_) in memory.items():
        print("memory         %s, %s" % (short, long_))
    for p in problems:
        print("problem: " + p, file=sys.stderr)
    return 1 if problems or not entries else 0


if __name__ == "__main__":
    sys.exit(main())

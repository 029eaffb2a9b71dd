"""Sums the per-file measurements and writes the terminal table, the markdown
report, the chart data and the chart."""
import os
import subprocess

import corpus

MIB = 1024.0


class Summary:
    """Totals of one mode over the files that every mode coded."""

    def __init__(self, mode, records):
        self.mode = mode
        self.files = len(records)
        self.pcm = sum(r["pcm"] for r in records)
        self.comp = sum(r["comp"] for r in records)
        self.seconds = sum(r["seconds"] for r in records)
        self.enc = sum(r["enc"] for r in records)
        self.dec = sum(r["dec"] for r in records)
        self.restored = {}
        for r in records:
            self.restored[r["restored"]] = self.restored.get(r["restored"], 0) + 1
        self.rss_enc = None
        self.rss_dec = None

    @property
    def size_pct(self):
        return 100.0 * self.comp / self.pcm if self.pcm else 0.0

    @property
    def enc_xrt(self):
        return self.seconds / self.enc if self.enc > 0 else float("inf")

    @property
    def dec_xrt(self):
        return self.seconds / self.dec if self.dec > 0 else float("inf")

    def restored_text(self):
        if self.restored.get("file", 0) == self.files:
            return "identical"
        parts = []
        for key, word in (("file", "identical"), ("audio", "audio only"), ("differs", "DIFFERS")):
            if self.restored.get(key):
                parts.append("%d %s" % (self.restored[key], word))
        return ", ".join(parts)


def common_records(records, modes):
    """Records of the files that every mode coded and restored, grouped by mode."""
    failed = set((r["group"], r["name"]) for r in records if r["error"])
    by_mode = {m.name: [] for m in modes}
    for r in records:
        if (r["group"], r["name"]) not in failed and r["mode"] in by_mode:
            by_mode[r["mode"]].append(r)
    return by_mode


def summarise(records, modes, memory):
    by_mode = common_records(records, modes)
    out = []
    for m in modes:
        s = Summary(m, by_mode[m.name])
        mem = [x for x in memory if x["mode"] == m.name]
        enc = [x["enc_rss"] for x in mem if x["enc_rss"]]
        dec = [x["dec_rss"] for x in mem if x["dec_rss"]]
        s.rss_enc = max(enc) if enc else None
        s.rss_dec = max(dec) if dec else None
        out.append(s)
    return out


def _mib(kb):
    return "%.1f" % (kb / MIB) if kb else "-"


HEADER = ("Mode", "Size %", "Enc CPU s", "Enc x RT", "Dec CPU s", "Dec x RT",
          "RSS enc MiB", "RSS dec MiB", "Restored")


def _row(s):
    return (s.mode.name, "%.2f" % s.size_pct, "%.2f" % s.enc, "%.1f" % s.enc_xrt,
            "%.2f" % s.dec, "%.1f" % s.dec_xrt, _mib(s.rss_enc), _mib(s.rss_dec), s.restored_text())


def terminal_table(summaries):
    rows = [HEADER] + [_row(s) for s in summaries]
    widths = [max(len(r[i]) for r in rows) for i in range(len(HEADER))]
    lines = []
    for n, r in enumerate(rows):
        cells = [r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:-1], widths[1:-1])] + [r[-1]]
        lines.append("  ".join(cells))
        if n == 0:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def _md_table(header, rows):
    lines = ["| " + " | ".join(header) + " |",
             "|" + "|".join(["---"] + ["---:"] * (len(header) - 2) + ["---"]) + "|"]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return lines


def _group_table(records, modes):
    by_mode = common_records(records, modes)
    groups = [g for g in corpus.GROUPS if any(r["group"] == g for rs in by_mode.values() for r in rs)]
    header = ["Mode"] + groups
    rows = []
    for m in modes:
        cells = [m.name]
        for g in groups:
            rs = [r for r in by_mode[m.name] if r["group"] == g]
            pcm = sum(r["pcm"] for r in rs)
            cells.append("%.2f" % (100.0 * sum(r["comp"] for r in rs) / pcm) if pcm else "-")
        rows.append(cells)
    lines = ["| " + " | ".join(header) + " |", "|---" + "|---:" * len(groups) + "|"]
    return lines + ["| " + " | ".join(r) + " |" for r in rows]


def _file_table(records, modes, group):
    """Size of every file of one group, one column per mode (all records, failures as '-')."""
    names = []
    for r in records:
        if r["group"] == group and r["name"] not in names:
            names.append(r["name"])
    header = ["File"] + [m.name for m in modes]
    rows = []
    for n in names:
        cells = [n]
        for m in modes:
            rec = [r for r in records if r["group"] == group and r["name"] == n and r["mode"] == m.name]
            ok = rec and not rec[0]["error"] and rec[0]["pcm"]
            cells.append("%.2f" % (100.0 * rec[0]["comp"] / rec[0]["pcm"]) if ok else "-")
        rows.append(cells)
    lines = ["| " + " | ".join(header) + " |", "|---" + "|---:" * len(modes) + "|"]
    return lines + ["| " + " | ".join(r) + " |" for r in rows]


def _memory_table(memory, modes):
    files = []
    for x in memory:
        if x["file"] not in files:
            files.append(x["file"])
    header = ["Mode"] + ["enc %s" % f for f in files] + ["dec %s" % f for f in files]
    rows = []
    for m in modes:
        by_file = {x["file"]: x for x in memory if x["mode"] == m.name}
        cells = [m.name]
        for key in ("enc_rss", "dec_rss"):
            cells += [_mib(by_file[f][key]) if f in by_file else "-" for f in files]
        rows.append(cells)
    lines = ["| " + " | ".join(header) + " |", "|---" + "|---:" * (len(header) - 1) + "|"]
    return lines + ["| " + " | ".join(r) + " |" for r in rows]


def _verdict(ok):
    return "met" if ok else "NOT met"


def targets(summaries, memory):
    """The project's speed, size and memory targets, measured."""
    by = {s.mode.name: s for s in summaries}
    flac5, flac8, wv_hh = by.get("flac -5"), by.get("flac -8"), by.get("wavpack -hh")
    lines = []
    for s in summaries:
        if s.mode.family != "orvane20" or not s.files:
            continue
        if flac5:
            lines.append("- %s decode CPU %.2f s vs flac -d (of -5 files) %.2f s: %s" % (
                s.mode.name, s.dec, flac5.dec, _verdict(s.dec <= flac5.dec)))
    default = by.get("orvane20 (default)")
    if default and default.files and flac5:
        lines.append("- orvane20 default encode CPU %.2f s vs flac -5 %.2f s: %s" % (
            default.enc, flac5.enc, _verdict(default.enc <= flac5.enc)))
    best = by.get("orvane20 -7")
    if best and best.files:
        for ref in (flac8, wv_hh):
            if ref:
                lines.append("- orvane20 -7 size %.3f %% vs %s %.3f %%: %s" % (
                    best.size_pct, ref.mode.name, ref.size_pct, _verdict(best.size_pct < ref.size_pct)))
    for s in summaries:
        if s.mode.family != "orvane20":
            continue
        for key, what in (("enc_rss", "encode"), ("dec_rss", "decode")):
            rows = [x for x in memory if x["mode"] == s.mode.name and x[key]]
            for group in sorted(set(x["group"] for x in rows)):
                short = [x[key] for x in rows if x["group"] == group and x["file"].startswith("short")]
                long_ = [x[key] for x in rows if x["group"] == group and x["file"].startswith("long")]
                if short and long_:
                    grow = long_[0] - short[0]
                    lines.append("- %s %s peak RSS, %s: %s MiB (%.0f s) vs %s MiB (%.0f s): %s" % (
                        s.mode.name, what, group, _mib(short[0]), corpus.MEMORY_SHORT_SECONDS,
                        _mib(long_[0]), corpus.MEMORY_LONG_SECONDS,
                        _verdict(grow <= max(1024, 0.05 * short[0]))))
    return lines


def markdown(summaries, records, memory, modes, env, notes):
    lines = ["# orvane20 benchmark", ""]
    lines += ["- %s: %s" % (k, v) for k, v in env]
    lines += ["", "Sizes are the total compressed size in percent of the total PCM file size; "
              "CPU times are user + system seconds of the coder process, the median of the runs "
              "of each file, summed over the files; x RT is audio duration / CPU time. "
              "Peak RSS is the largest resident size on the memory files (below). "
              "Restored: identical = the decoded file equals the original byte for byte; "
              "audio only = the coder wrote a WAVE header of its own but the same audio bytes.", ""]
    lines += _md_table(HEADER, [_row(s) for s in summaries])
    lines += ["", "## Size by corpus group (% of PCM)", ""] + _group_table(records, modes)
    if any(r["group"] == "generated" for r in records):
        lines += ["", "## Generated signals (% of PCM)", ""] + _file_table(records, modes, "generated")
    if memory:
        lines += ["", "## Peak memory (MiB) on a short and a long file of the same music", ""]
        lines += _memory_table(memory, modes)
    t = targets(summaries, memory)
    if t:
        lines += ["", "## Targets", ""] + t
    failures = [r for r in records if r["error"]]
    if failures or notes:
        lines += ["", "## Notes", ""]
        lines += ["- " + n for n in notes]
        lines += ["- %s failed on %s/%s: %s" % (r["mode"], r["group"], r["name"], r["error"]) for r in failures]
        if failures:
            lines.append("- Files that failed for any mode are left out of every total.")
    return "\n".join(lines) + "\n"


def chart_data(summaries, path):
    with open(path, "w") as f:
        f.write("# mode\tfamily\tsize_pct\tenc_xrt\tdec_xrt\n")
        for s in summaries:
            if s.files:
                f.write("%s\t%s\t%.4f\t%.4f\t%.4f\n" % (s.mode.name, s.mode.family, s.size_pct,
                                                      s.enc_xrt, s.dec_xrt))


def chart(data_path, png_path):
    """Draws the chart with gnuplot; returns an error text or None."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chart.gp")
    cmd = ["gnuplot", "-e", "data='%s'; out='%s'" % (data_path, png_path), script]
    try:
        res = subprocess.run(cmd, capture_output=True, text=True)
    except OSError as e:
        return str(e)
    return None if res.returncode == 0 else res.stderr.strip()

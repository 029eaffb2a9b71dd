"""Keeps the measurements of the reference coders (flac, wavpack) between runs.

They do not change while orvane20 is being worked on, so with
--cached-references a run measures orvane20 alone and takes the flac and
wavpack figures from the last run that measured them on the same files. An
entry is valid for one coder version, one number of runs and one corpus file
(its size and modification time).
"""
import datetime
import json
import os
import subprocess

FILE = "reference-cache.json"


def _version(mode):
    prog = mode.encode("in", "out")[0]
    try:
        out = subprocess.run([prog, "--version"], capture_output=True, text=True)
        lines = (out.stdout or out.stderr).strip().splitlines()
        return lines[0].strip() if lines else "?"
    except OSError:
        return "?"


def _file_key(entry):
    st = os.stat(entry.path)
    return "%s/%s:%d:%d" % (entry.group, entry.name, st.st_size, int(st.st_mtime))


class Cache:
    def __init__(self, root):
        self.path = os.path.join(root, FILE)
        try:
            with open(self.path) as f:
                self.data = json.load(f)
        except (OSError, ValueError):
            self.data = {}

    def _slot(self, mode, runs):
        return "%s|%s|runs=%d" % (mode.name, _version(mode), runs)

    def lookup(self, mode, runs, entries, need_memory):
        """(records, memory records, date) when every file is cached, else None."""
        slot = self.data.get(self._slot(mode, runs))
        if not slot:
            return None
        records = []
        for e in entries:
            rec = slot["files"].get(_file_key(e))
            if rec is None:
                return None
            records.append(rec)
        memory = slot.get("memory") or []
        if need_memory and not memory:
            return None
        return records, memory, slot.get("date", "?")

    def store(self, mode, runs, entries, records, memory):
        """Adds the error-free records of a measured reference mode."""
        slot = self.data.setdefault(self._slot(mode, runs), {"files": {}})
        by_name = {(r["group"], r["name"]): r for r in records if not r["error"]}
        for e in entries:
            rec = by_name.get((e.group, e.name))
            if rec is not None:
                slot["files"][_file_key(e)] = rec
        if memory:
            slot["memory"] = memory
        slot["date"] = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")

    def save(self):
        tmp = self.path + ".part"
        with open(tmp, "w") as f:
            json.dump(self.data, f)
        os.replace(tmp, self.path)

"""Finding the MP4 tools the tool tests use as clients (they only read and
tag boxes; none decodes audio). Each lookup gives None when the tool is
missing, and the test then reports itself skipped."""
import os
import shutil
import subprocess
import sys

# Debian's python3-mutagen sits in the system interpreter's packages, which
# another python3 first on PATH may not see.
PYTHONS = [sys.executable, "/usr/bin/python3"]


def mutagen_python():
    """An interpreter that can import mutagen, or None."""
    for py in PYTHONS:
        if py and os.path.exists(py):
            p = subprocess.run([py, "-c", "import mutagen.mp4"], capture_output=True)
            if p.returncode == 0:
                return py
    return None


def atomicparsley():
    """The AtomicParsley program, or None."""
    return shutil.which("AtomicParsley") or shutil.which("atomicparsley")

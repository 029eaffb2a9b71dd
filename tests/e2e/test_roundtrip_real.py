"""Real recordings restore byte for byte: the FLAC samples of Debian's
sonic-pi-samples package, decoded to WAVE with flac, with the default options,
with -7, with block switching and BGMC, and with every RLS-LMS mode. Reported to CTest as skipped when the package or flac is missing."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import cli_support as rs

SAMPLES = "/usr/share/sonic-pi/samples"


def main():
    flacs = sorted(glob.glob(os.path.join(SAMPLES, "*.flac")))
    if not flacs or not shutil.which("flac"):
        rs.skip("sonic-pi-samples or flac not installed")
    # A spread of the recordings keeps the run short: every fourth one.
    flacs = flacs[::4]
    tmp = tempfile.mkdtemp(prefix="orvane20-real-")
    try:
        cases = []
        for f in flacs:
            wav = os.path.join(tmp, os.path.basename(f)[:-5] + ".wav")
            subprocess.run(["flac", "-d", "-s", "-f", "-o", wav, f], check=True)
            base = os.path.basename(wav)
            cases.append((base + "-d", wav, [], []))
            cases.append((base + "-7", wav, ["-7"], []))
            cases.append((base + "-g5b", wav, ["-g5", "-b", "-a", "-r5", "-u1"], []))
            cases.append((base + "-z1", wav, ["-z1", "-r5"], []))
            cases.append((base + "-z2p", wav, ["-z2", "-p"], []))
            cases.append((base + "-z3b", wav, ["-z3", "-b", "-r-1"], []))
            cases.append((base + "-z4", wav, ["-z4"], []))
        return rs.run_cases(cases, "round trips of real recordings")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

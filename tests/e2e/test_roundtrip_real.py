"""Real recordings restore byte for byte: the FLAC samples of Debian's
sonic-pi-samples package, decoded to WAVE with flac, with the default options,
with -7, with block switching and BGMC, and with every RLS-LMS mode; and some
of them as 32-bit float files written by real tools: sox (WAVE, Sony Wave64,
and with a gain), libsndfile's sndfile-convert (WAVE, WAVE_FORMAT_EXTENSIBLE,
RF64, Wave64) and python's scipy (WAVE), each tool where it is installed.
Reported to CTest as skipped when the package or flac is missing."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import cli_support as rs

SAMPLES = "/usr/share/sonic-pi/samples"

SCIPY_WRITER = ("from scipy.io import wavfile; import numpy, sys; r, d = wavfile.read(sys.argv[1]); "
                "wavfile.write(sys.argv[2], r, (d / 32768.0).astype(numpy.float32))")
# Float writers: (tool that must be installed, output extension, command with IN and OUT).
FLOAT_WRITERS = [
    ("sox", "wav", ["sox", "IN", "-e", "floating-point", "-b", "32", "OUT"]),
    ("sox", "w64", ["sox", "IN", "-e", "floating-point", "-b", "32", "OUT"]),
    ("sox", "gain.wav", ["sox", "IN", "-e", "floating-point", "-b", "32", "OUT", "vol", "0.7"]),
    ("sndfile-convert", "sf.wav", ["sndfile-convert", "-float32", "IN", "OUT"]),
    ("sndfile-convert", "wavex", ["sndfile-convert", "-float32", "IN", "OUT"]),
    ("sndfile-convert", "rf64", ["sndfile-convert", "-float32", "IN", "OUT"]),
    ("sndfile-convert", "w64", ["sndfile-convert", "-float32", "IN", "OUT"]),
    ("/usr/bin/python3", "py.wav", ["/usr/bin/python3", "-c", SCIPY_WRITER, "IN", "OUT"]),
]


def has_scipy():
    return subprocess.run(["/usr/bin/python3", "-c", "import scipy.io.wavfile, numpy"],
                          capture_output=True).returncode == 0 if os.path.exists("/usr/bin/python3") else False


def float_files(wav, tmp):
    """The float versions of wav that the installed tools write: (name, path)."""
    out = []
    for tool, ext, cmd in FLOAT_WRITERS:
        if not shutil.which(tool) or (tool.endswith("python3") and not has_scipy()):
            continue
        base = os.path.basename(wav)[:-4]
        path = os.path.join(tmp, "%s.%s.%s" % (base, tool.split("/")[-1], ext))
        subprocess.run([path if a == "OUT" else wav if a == "IN" else a for a in cmd], check=True,
                       capture_output=True)
        out.append((os.path.basename(path), path))
    return out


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
        # Float files: every fourth of these recordings, by every writer.
        for wav in sorted(glob.glob(os.path.join(tmp, "*.wav")))[::4]:
            for name, path in float_files(wav, tmp):
                cases.append((name + "-d", path, [], []))
                cases.append((name + "-7", path, ["-7"], []))
                cases.append((name + "-f1r", path, ["-f1", "-r5"], []))
        return rs.run_cases(cases, "round trips of real recordings")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

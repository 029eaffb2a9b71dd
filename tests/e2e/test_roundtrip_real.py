"""Real recordings restore byte for byte: the FLAC samples of Debian's
sonic-pi-samples package, decoded to WAVE with flac, with the default options,
-7, with block switching and BGMC, long-term prediction, multi-channel coding
(-s#, -t#, the two methods mode with -7 -p -t2) and every RLS-LMS mode;
multi-channel files of 3, 4, 6 and 8 channels made by putting the channels of
several recordings side by side, with -s# and -t#; and some of them as 32-bit
float files written by real tools: sox (WAVE, Sony Wave64, and with a gain),
libsndfile's sndfile-convert (WAVE, WAVE_FORMAT_EXTENSIBLE, RF64, Wave64) and
python's scipy (WAVE), each tool where it is installed.
Reported to CTest as skipped when the package or flac is missing."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import wave

import cli_support as rs

SAMPLES = "/usr/share/sonic-pi/samples"
STACKED_CHANNELS = (3, 4, 6, 8)
STACKED_SECONDS = 3
STACKED_OPTIONS = [["-s2", "-g3"], ["-t2", "-p", "-r5", "-u1"], ["-s3", "-b"], ["-t4", "-r-1", "-u2"],
                   ["-7", "-p", "-t2"]]


def stacked(wavs, channels, path):
    """A WAVE file of `channels` channels taken from the recordings in turn
    (those of the first one's rate and width), cut to the shortest of them and
    to STACKED_SECONDS; None when the recordings do not have enough channels."""
    with wave.open(wavs[0], "rb") as w:
        rate, width = w.getframerate(), w.getsampwidth()
    sources = []  # (frames of one channel as bytes per frame, ...)
    have = 0
    for name in wavs:
        with wave.open(name, "rb") as w:
            if (w.getframerate(), w.getsampwidth()) != (rate, width):
                continue
            ch = w.getnchannels()
            data = w.readframes(rate * STACKED_SECONDS)
        frames = len(data) // (ch * width)
        for c in range(ch):
            sources.append([data[(i * ch + c) * width:(i * ch + c + 1) * width] for i in range(frames)])
            have += 1
            if have == channels:
                break
        if have == channels:
            break
    if have < channels:
        return None
    frames = min(len(s) for s in sources)
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(b"".join(b"".join(s[i] for s in sources) for i in range(frames)))
    return path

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
        wavs = []
        for f in flacs:
            wav = os.path.join(tmp, os.path.basename(f)[:-5] + ".wav")
            subprocess.run(["flac", "-d", "-s", "-f", "-o", wav, f], check=True)
            base = os.path.basename(wav)
            cases.append((base + "-d", wav, [], []))
            cases.append((base + "-7", wav, ["-7"], []))
            cases.append((base + "-g5b", wav, ["-g5", "-b", "-a", "-r5", "-u1"], []))
            cases.append((base + "-p", wav, ["-p", "-g3", "-a"], []))
            cases.append((base + "-s2", wav, ["-s2", "-p", "-b", "-r5", "-u2"], []))
            cases.append((base + "-t2", wav, ["-t2", "-g4", "-r-1", "-u0"], []))
            cases.append((base + "-7pt2", wav, ["-7", "-p", "-t2"], []))
            cases.append((base + "-z1", wav, ["-z1", "-r5"], []))
            cases.append((base + "-z2p", wav, ["-z2", "-p"], []))
            cases.append((base + "-z3b", wav, ["-z3", "-b", "-r-1"], []))
            cases.append((base + "-z4", wav, ["-z4"], []))
            wavs.append(wav)
        # Float files: every fourth of these recordings, by every writer.
        for wav in sorted(glob.glob(os.path.join(tmp, "*.wav")))[::4]:
            for name, path in float_files(wav, tmp):
                cases.append((name + "-d", path, [], []))
                cases.append((name + "-7", path, ["-7"], []))
                cases.append((name + "-f1r", path, ["-f1", "-r5"], []))
        for channels in STACKED_CHANNELS:
            # Recordings longer than a second, from a different start for each count.
            longer = [w for w in wavs if os.path.getsize(w) > 4 * 44100]
            start = channels % max(len(longer), 1)
            path = stacked(longer[start:] + longer[:start], channels, os.path.join(tmp, "stack%d.wav" % channels))
            if path is None:
                continue
            for i, opts in enumerate(STACKED_OPTIONS):
                cases.append(("stack%d-%d" % (channels, i), path, opts, []))
        return rs.run_cases(cases, "round trips of real recordings")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

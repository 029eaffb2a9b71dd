"""Real recordings restore byte for byte: the FLAC samples of Debian's
sonic-pi-samples package, decoded to WAVE with flac, with the default options,
-7, long-term prediction and multi-channel coding (-s#, -t#, the two methods
mode with -7 -p -t2); and multi-channel files of 3, 4, 6 and 8 channels made
by putting the channels of several recordings side by side, with -s# and -t#.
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
            wavs.append(wav)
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

"""Helpers shared by the command-line end-to-end tests (stdlib only)."""
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
import wave


def binary():
    if len(sys.argv) < 2:
        sys.exit("usage: %s <path-to-orvane20>" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


def run(args, cwd=None, stdin=None, env=None):
    """Runs orvane20 with args; returns (exit status, stdout bytes, stderr bytes)."""
    p = subprocess.run([binary()] + list(args), cwd=cwd, input=stdin, capture_output=True, env=env,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr


def pcm_frames(channels, bits, frames, seed=1):
    """Little-endian interleaved integer PCM: a few sines plus noise, compressible but not trivial."""
    rnd = random.Random(seed)
    width = (bits + 7) // 8
    full = 1 << (8 * width - 1)
    amp = (1 << (bits - 1)) * 0.4
    out = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = amp * math.sin(2 * math.pi * (i * (220.0 + 110 * c) / 44100.0))
            v += amp * 0.1 * math.sin(2 * math.pi * i * 3.7 / 441.0)
            v += rnd.uniform(-amp * 0.01, amp * 0.01)
            s = int(v) << (8 * width - bits)
            if width == 1:
                out.append((s + 128) & 0xFF)  # 8-bit WAVE samples are unsigned
            else:
                out += (s & ((full << 1) - 1)).to_bytes(width, "little")
    return bytes(out)


def write_wav(path, channels=2, rate=44100, bits=16, frames=4410, seed=1):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth((bits + 7) // 8)
        w.setframerate(rate)
        w.writeframes(pcm_frames(channels, bits, frames, seed))
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Checker:
    """Collects failures so one script reports every broken case at once."""

    def __init__(self):
        self.failures = []

    def check(self, cond, what):
        if not cond:
            self.failures.append(what)
            print("FAIL:", what)

    def equal(self, got, want, what):
        if got != want:
            self.failures.append(what)
            print("FAIL: %s\n  got:  %r\n  want: %r" % (what, got, want))

    def done(self):
        if self.failures:
            print("%d check(s) failed" % len(self.failures))
            sys.exit(1)
        print("all checks passed")


class WorkDir:
    """A private working directory, also used as TMPDIR so spool files can be counted."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="orvane20-e2e-")
        self.tmp = os.path.join(self.path, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def run(self, args, stdin=None):
        return run(args, cwd=self.path, stdin=stdin, env=self.env)

    def leftover_temp_files(self):
        return os.listdir(self.tmp)

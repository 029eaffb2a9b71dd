"""Generated test signals of the benchmark corpus.

Each signal is deterministic (fixed seeds) and stresses one property of a
lossless coder: incompressible noise, digital silence, empty low bits,
multi-channel correlation, periodic (pitched) content, high sample rates and
8-bit files.
"""
import math
import random

# name -> (rate, bits, channels, seconds, generator)
# A generator takes (rate, bits, channels, frames) and returns interleaved ints.


def _full_scale(bits):
    return (1 << (bits - 1)) - 1


def _clip(v, top):
    return top if v > top else (-top - 1 if v < -top - 1 else v)


def sweep(rate, bits, channels, frames):
    """Logarithmic sine sweep 20 Hz to 20 kHz at -6 dBFS with TPDF dither."""
    rng = random.Random(1)
    top = _full_scale(bits)
    amp = 0.5 * top
    f0, f1 = 20.0, min(20000.0, 0.45 * rate)
    k = math.log(f1 / f0)
    dur = frames / rate
    out = []
    for i in range(frames):
        t = i / rate
        phase = 2 * math.pi * f0 * dur / k * (math.exp(t / dur * k) - 1)
        for c in range(channels):
            d = rng.random() - rng.random()
            out.append(_clip(int(round(amp * math.sin(phase + c * 1.0471975512) + d)), top))
    return out


def white_noise(rate, bits, channels, frames):
    """Uniform white noise at full scale: no coder can shrink it much."""
    rng = random.Random(2)
    top = _full_scale(bits)
    return [rng.randint(-top - 1, top) for _ in range(frames * channels)]


def bursts(rate, bits, channels, frames):
    """Digital silence with a short decaying noise burst every two seconds."""
    rng = random.Random(3)
    top = _full_scale(bits)
    out = [0] * (frames * channels)
    burst = int(0.2 * rate)
    lp = 0.0
    for start in range(rate // 2, frames, 2 * rate):
        for i in range(min(burst, frames - start)):
            env = math.exp(-8.0 * i / burst)
            lp = 0.7 * lp + 0.3 * rng.uniform(-1.0, 1.0)
            v = int(round(0.8 * top * env * lp))
            for c in range(channels):
                out[(start + i) * channels + c] = v
    return out


def correlated_tones(rate, bits, channels, frames):
    """A chord shared by every channel with its own gain and delay, plus low noise."""
    rng = random.Random(4)
    top = _full_scale(bits)
    freqs = (110.0, 164.8, 220.0, 277.2, 329.6)
    gains = [0.9 - 0.1 * c for c in range(channels)]
    delays = [3 * c for c in range(channels)]
    w = [2 * math.pi * f / rate for f in freqs]
    out = []
    for i in range(frames):
        for c in range(channels):
            t = i - delays[c]
            s = sum(math.sin(wk * t) for wk in w) / len(w)
            v = gains[c] * 0.6 * top * s + rng.gauss(0.0, top * 1e-4)
            out.append(_clip(int(round(v)), top))
    return out


def empty_low_bits(rate, bits, channels, frames):
    """Music-like mixture quantised to 12 bits inside a 16-bit container."""
    shift = max(bits - 12, 0)
    top = _full_scale(12)
    out = []
    for i in range(frames):
        t = i / rate
        env = 0.5 + 0.5 * math.sin(2 * math.pi * 0.25 * t)
        for c in range(channels):
            s = (0.5 * math.sin(2 * math.pi * (196.0 + c) * t)
                 + 0.3 * math.sin(2 * math.pi * 587.3 * t + c)
                 + 0.2 * math.sin(2 * math.pi * 1318.5 * t))
            out.append(_clip(int(round(env * 0.9 * top * s)), top) << shift)
    return out


def vowel(rate, bits, channels, frames):
    """Pitched harmonic tone with a slow glide, like a sung vowel (8-bit)."""
    rng = random.Random(6)
    top = _full_scale(bits)
    phase = 0.0
    out = []
    for i in range(frames):
        t = i / rate
        f = 140.0 + 40.0 * math.sin(2 * math.pi * 0.2 * t)
        phase += 2 * math.pi * f / rate
        s = (math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.35 * math.sin(3 * phase)
             + 0.2 * math.sin(5 * phase))
        v = 0.45 * top * s + rng.uniform(-0.5, 0.5)
        for _ in range(channels):
            out.append(_clip(int(round(v)), top))
    return out


def pulse_train(rate, bits, channels, frames):
    """Low-passed 220 Hz pulse train with a -100 dB noise floor (high rate)."""
    rng = random.Random(7)
    top = _full_scale(bits)
    period = rate / 220.0
    out = []
    state = [0.0] * channels
    for i in range(frames):
        pulse = 1.0 if (i % period) < 1.0 else 0.0
        for c in range(channels):
            state[c] = 0.97 * state[c] + 0.03 * (pulse * 20.0 - 0.15 * c)
            v = 0.5 * top * state[c] + rng.gauss(0.0, top * 1e-5)
            out.append(_clip(int(round(v)), top))
    return out


SIGNALS = {
    "sweep-44k16-2ch": (44100, 16, 2, 20, sweep),
    "noise-44k16-2ch": (44100, 16, 2, 10, white_noise),
    "bursts-48k24-1ch": (48000, 24, 1, 20, bursts),
    "tones-48k24-6ch": (48000, 24, 6, 12, correlated_tones),
    "lowbits-44k16-2ch": (44100, 16, 2, 15, empty_low_bits),
    "vowel-22k8-1ch": (22050, 8, 1, 20, vowel),
    "pulse-96k24-2ch": (96000, 24, 2, 8, pulse_train),
}

# Bumped whenever a generator changes, so that cached files are rebuilt.
VERSION = "1"


def generate(name):
    """Returns (rate, bits, channels, samples) of the named signal."""
    rate, bits, channels, seconds, fn = SIGNALS[name]
    frames = int(rate * seconds)
    return rate, bits, channels, fn(rate, bits, channels, frames)

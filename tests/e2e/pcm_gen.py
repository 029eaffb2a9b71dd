#!/usr/bin/env python3
"""Deterministic PCM test files: WAVE (plain or WAVE_FORMAT_EXTENSIBLE format
chunk), AIFF, AIFF-C (NONE, sowt, fl32/FL32 or any other compression type
named), Sony Wave64, RF64 and headerless raw; 8, 16, 20-in-24, 24 and
32-bit integer or 32-bit float samples; any channel count and rate; a choice
of signals (and, for float files, contents that only float samples can hold:
integer-derived values, multiples of one factor, gain-scaled values, every
kind of bit pattern); optional extra chunks in front of the audio and behind
it.

As a module:
    import pcm_gen
    info = pcm_gen.write_file("x.wav", seconds=1, bits=24, channels=2, signal="music")
    info["header_size"], info["frames"], info["trailer_size"], info["audio"] ...

As a program:
    pcm_gen.py out.wav --seconds 3 --rate 44100 --bits 16 --channels 2 --signal music

The same arguments always give the same bytes (python3 standard library only).
Chunks of odd size are followed by their pad byte, as RIFF and AIFF require
(libsndfile's RF64 reader does not expect it; sox and libsndfile read the
other containers with an odd --list chunk).
"""

import argparse
import array
import math
import os
import random
import struct
import sys

SIGNALS = ("silence", "dc", "square", "noise", "sweep", "identical", "music")
# Float files only: values of 16- or 24-bit samples (k / 32768, k / 8388608),
# multiples k * A of one factor A, 16-bit values times the gain 0x801234
# (-f6 0x801234 names it), random bit patterns of every class (zeros of both
# signs, denormals, infinities, NaNs with payloads, values far beyond +-1),
# and all of these (with silence and music) in turn, in stretches that do not
# line up with frames.
FLOAT_SIGNALS = ("steps16", "steps24", "multiples", "gained", "patterns", "mixed")
GAIN_MANTISSA = 0x801234
CONTAINERS = ("wav", "wavex", "aiff", "aifc", "w64", "rf64", "raw")
# Names an AIFF-C writer gives its compression types (any other type gets "").
AIFC_NAMES = {b"NONE": b"not compressed", b"sowt": b"", b"fl32": b"32-bit floating point", b"FL32": b"Float32"}
BITS = (8, 16, 20, 24, 32)

# ---------------------------------------------------------------- signals


def _music_channel(frames, rate, rnd):
    """Sum of decaying sines (notes with a few harmonics) plus a little noise,
    scaled to a peak of 0.8."""
    out = [0.0] * frames
    t = 0
    while t < frames:
        length = int(rate * rnd.uniform(0.08, 0.6))
        freq = 110.0 * 2 ** (rnd.randrange(0, 36) / 12.0)
        amp = rnd.uniform(0.2, 1.0)
        r = math.exp(-rnd.uniform(2.0, 9.0) / rate)
        end = min(frames, t + length * 3)
        for h in (1, 2, 3, 4):
            w = 2 * math.pi * freq * h / rate
            if w >= math.pi:
                continue
            a = amp / h ** rnd.uniform(1.0, 2.0)
            phase = rnd.uniform(0, 2 * math.pi)
            # a r^n sin(w n + phase) by the damped-oscillator recurrence
            c, r2 = 2 * r * math.cos(w), r * r
            y0, y1 = a * math.sin(phase), a * r * math.sin(w + phase)
            for i in range(t, end):
                out[i] += y0
                y0, y1 = y1, c * y1 - r2 * y0
        t += length
    peak = max(1e-9, max(abs(x) for x in out)) if out else 1.0
    g = 0.8 / peak
    gauss = rnd.gauss
    return [x * g + gauss(0.0, 0.002) for x in out]


def signal_values(signal, frames, channels, rate, seed=1):
    """Per channel, `frames` floats; full scale is [-1, 1]."""
    if signal not in SIGNALS:
        raise ValueError("unknown signal %r (one of %s)" % (signal, ", ".join(SIGNALS)))
    rnd = random.Random(seed)
    if signal == "silence":
        return [[0.0] * frames for _ in range(channels)]
    if signal == "dc":
        return [[0.25 + 0.125 * (c % 4)] * frames for c in range(channels)]
    if signal == "square":
        out = []
        for c in range(channels):
            period = max(2, rate // (441 * (c + 1)))
            half = period // 2
            out.append([1.0 if (i % period) < half else -1.0 for i in range(frames)])
        return out
    if signal == "noise":
        return [[rnd.uniform(-1.0, 1.0) for _ in range(frames)] for _ in range(channels)]
    if signal == "sweep":
        f0, f1 = 20.0, rate * 0.45
        dur = max(frames, 1) / rate
        k = math.log(f1 / f0)
        out = []
        for c in range(channels):
            ch = []
            for i in range(frames):
                t = i / rate
                phase = 2 * math.pi * f0 * dur / k * (math.exp(k * t / dur) - 1.0)
                ch.append(0.8 * math.sin(phase + c * 0.5))
            out.append(ch)
        return out
    if signal == "identical":
        one = _music_channel(frames, rate, rnd)
        return [list(one) for _ in range(channels)]
    # music: related but not equal channels (a shared part and one of each)
    common = _music_channel(frames, rate, rnd)
    out = []
    for c in range(channels):
        own = _music_channel(frames, rate, random.Random(seed * 1000 + c + 1))
        g = 0.35 + 0.3 * ((c * 7) % 5) / 4.0
        out.append([0.7 * (g * x + (1 - g) * y) for x, y in zip(common, own)])
    return out


def _f32(x):
    """The 32-bit pattern of x rounded to single precision."""
    return struct.unpack("<I", struct.pack("<f", x))[0]


def _f32_value(word):
    return struct.unpack("<f", struct.pack("<I", word))[0]


# The factor of "multiples": a single-precision value in [1, 2) with a full mantissa.
MULTIPLE_FACTOR = _f32_value(0x3F9DE3A5)
GAIN = _f32_value((GAIN_MANTISSA & 0x7FFFFF) | 0x3F800000)

# Patterns of every class that "patterns" mixes in.
SPECIAL_WORDS = (0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00400000, 0x7F800000, 0xFF800000, 0x7FC00000,
                 0xFFC00001, 0x7F800001, 0x7FBFFFFF, 0xFFFFFFFF, 0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, 0x80800000,
                 0x3F800000, 0x4B000000, 0xCB7FFFFF, 0x5F000000, 0x1F000001)


def _steps(ch, bits):
    scale = 1 << (bits - 1)
    return [_f32(v / scale) for v in quantise([ch], bits)[0]]


def _float_channel(signal, music, c, rnd):
    """Bit patterns of one channel of a float-only signal, from its music values."""
    if signal == "steps16":
        return _steps(music, 16)
    if signal == "steps24":
        return _steps(music, 24)
    if signal == "multiples":
        # k * A exactly in double precision (k has at most 16 bits), then
        # rounded once: what a float multiplication gives.
        return [_f32(k * MULTIPLE_FACTOR / 32768.0) for k in quantise([music], 16)[0]]
    if signal == "gained":
        return [_f32(k / 32768.0 * GAIN) for k in quantise([music], 16)[0]]
    if signal == "patterns":
        out = []
        for i in range(len(music)):
            r = rnd.random()
            if r < 0.15:
                out.append(SPECIAL_WORDS[rnd.randrange(len(SPECIAL_WORDS))])
            elif r < 0.25:
                out.append(rnd.randrange(1 << 23) | (rnd.randrange(2) << 31))  # denormals and zeros
            elif r < 0.35:
                out.append(0x7F800000 | rnd.randrange(1 << 23) | (rnd.randrange(2) << 31))  # infinities and NaNs
            else:
                out.append(rnd.getrandbits(32))
        return out
    raise ValueError("unknown float signal %r" % signal)


def float_words(signal, frames, channels, rate, seed=1):
    """Per channel, `frames` 32-bit float patterns of any signal."""
    if signal in SIGNALS:
        return quantise(signal_values(signal, frames, channels, rate, seed), 32, True)
    if signal not in FLOAT_SIGNALS:
        raise ValueError("unknown signal %r (one of %s)" % (signal, ", ".join(SIGNALS + FLOAT_SIGNALS)))
    music = signal_values("music", frames, channels, rate, seed)
    rnd = random.Random(seed * 7 + 3)
    if signal != "mixed":
        return [_float_channel(signal, music[c], c, rnd) for c in range(channels)]
    kinds = ("silence", "steps16", "multiples", "patterns", "steps24", "gained", "music")
    out = [[] for _ in range(channels)]
    start, k = 0, 0
    while start < frames:
        end = min(frames, start + 1500 + 37 * k)
        kind = kinds[k % len(kinds)]
        for c in range(channels):
            part = music[c][start:end]
            if kind == "silence":
                out[c] += [0] * (end - start)
            elif kind == "music":
                out[c] += [_f32(x) for x in part]
            else:
                out[c] += _float_channel(kind, part, c, rnd)
        start, k = end, k + 1
    return out


def quantise(values, bits, floating=False):
    """Floats to stored integers: `bits` valid bits, left-justified in whole
    bytes (20 bits occupy the top of 3 bytes, the low 4 bits zero). Float
    samples become their 32-bit IEEE patterns."""
    if floating:
        return [list(struct.unpack("<%dI" % len(ch), struct.pack("<%df" % len(ch), *ch))) for ch in values]
    top = (1 << (bits - 1)) - 1
    low = -(1 << (bits - 1))
    shift = (bits + 7) // 8 * 8 - bits
    out = []
    for ch in values:
        q = []
        for x in ch:
            v = int(math.floor(x * (top + 1) + 0.5))
            v = top if v > top else low if v < low else v
            q.append(v << shift)
        out.append(q)
    return out


# ---------------------------------------------------------------- packing


def pack_samples(ints, width, msb_first=False, signed8=False):
    """Interleaves per-channel integers into `width`-byte samples. 8-bit
    samples are unsigned with an offset of 128 unless signed8 (AIFF)."""
    channels = len(ints)
    frames = len(ints[0]) if channels else 0
    inter = [0] * (channels * frames)
    for c, ch in enumerate(ints):
        inter[c::channels] = ch
    if width == 1:
        if signed8:
            return bytes(v & 0xFF for v in inter)
        return bytes((v + 128) & 0xFF for v in inter)
    words = array.array("I" if width == 4 else "i", [v & 0xFFFFFFFF for v in inter] if width == 4 else inter)
    if words.itemsize != 4:
        raise RuntimeError("needs 4-byte array items")
    if sys.byteorder == "big":
        words.byteswap()
    le = words.tobytes()  # little-endian 4-byte words
    if width == 4:
        if not msb_first:
            return le
        words.byteswap()
        return words.tobytes()
    n = len(inter)
    out = bytearray(n * width)
    for b in range(width):  # byte b of each sample, least significant first
        src = le[b::4]
        if msb_first:
            out[width - 1 - b::width] = src
        else:
            out[b::width] = src
    return bytes(out)


# ---------------------------------------------------------------- containers

W64_TAIL = bytes([0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A])
W64_RIFF = b"riff" + bytes([0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00])
SUBFORMAT_TAIL = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])
CHANNEL_MASKS = {1: 0x4, 2: 0x3, 3: 0x7, 4: 0x33, 5: 0x37, 6: 0x3F, 7: 0x13F, 8: 0x63F}


def fmt_content(channels, rate, bits, floating, extensible):
    width = (bits + 7) // 8
    align = channels * width
    container_bits = width * 8
    if extensible:
        sub = struct.pack("<I", 3 if floating else 1) + SUBFORMAT_TAIL
        mask = CHANNEL_MASKS.get(channels, 0)
        return struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, container_bits, 22, bits,
                           mask) + sub
    # A plain chunk states the depth itself (20 for 20-in-24). Float ones carry
    # the cbSize field of non-PCM formats (18 bytes), as writers do.
    plain = struct.pack("<HHIIHH", 3 if floating else 1, channels, rate, rate * align, align, bits)
    return plain + (struct.pack("<H", 0) if floating else b"")


def riff_chunk(cid, content):
    pad = b"\0" if len(content) & 1 else b""
    return cid + struct.pack("<I", len(content)) + content + pad


def aiff_chunk(cid, content):
    pad = b"\0" if len(content) & 1 else b""
    return cid + struct.pack(">I", len(content)) + content + pad


def w64_chunk(cid, content):
    pad = b"\0" * ((8 - len(content) % 8) % 8)
    return cid + W64_TAIL + struct.pack("<Q", 24 + len(content)) + content + pad


def aiff_rate(rate):
    """80-bit extended for an integer rate."""
    e = rate.bit_length() - 1
    m = rate << (63 - e)
    return struct.pack(">HQ", 16383 + e, m)


def filler(n, seed):
    """n printable bytes for metadata chunks."""
    rnd = random.Random(seed)
    return bytes(rnd.randrange(0x20, 0x7F) for _ in range(n))


def build(container, audio, channels, rate, bits, floating=False, frames=0, extra=0, trailer=0,
          raw_header=0, raw_trailer=0, compression=b"NONE"):
    """The file bytes and the offsets a parser should find:
    dict(data=bytes, header_size=..., trailer_size=...)."""
    width = (bits + 7) // 8
    extra_bytes = filler(extra, 11) if extra else b""
    trailer_bytes = filler(trailer, 12) if trailer else b""
    if container in ("wav", "wavex"):
        fmt = fmt_content(channels, rate, bits, floating, container == "wavex")
        head = riff_chunk(b"fmt ", fmt)
        if floating:
            head += riff_chunk(b"fact", struct.pack("<I", frames))
        if extra:
            head += riff_chunk(b"LIST", extra_bytes)
        body = head + b"data" + struct.pack("<I", len(audio))
        header_size = 12 + len(body)
        body += audio + (b"\0" if len(audio) & 1 else b"")
        if trailer:
            body += riff_chunk(b"id3 ", trailer_bytes)
        data = b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body
    elif container in ("aiff", "aifc"):
        if floating and container == "aiff":
            raise ValueError("AIFF holds integer samples only (AIFF-C: fl32)")
        comm = struct.pack(">HIH", channels, frames, bits) + aiff_rate(rate)
        body = b""
        if container == "aifc":
            # FVER first, as AIFF-C writers put it; COMM ends with the compression
            # type and its name, a Pascal string padded to an even length.
            name = AIFC_NAMES.get(compression, b"")
            comm += compression + bytes([len(name)]) + name + (b"\0" if (len(name) + 1) & 1 else b"")
            body = aiff_chunk(b"FVER", struct.pack(">I", 0xA2805140))
        body += aiff_chunk(b"COMM", comm)
        if extra:
            body += aiff_chunk(b"NAME", extra_bytes)
        body += b"SSND" + struct.pack(">III", 8 + len(audio), 0, 0)
        header_size = 12 + len(body)
        body += audio + (b"\0" if len(audio) & 1 else b"")
        if trailer:
            body += aiff_chunk(b"ANNO", trailer_bytes)
        data = b"FORM" + struct.pack(">I", 4 + len(body)) + (b"AIFF" if container == "aiff" else b"AIFC") + body
    elif container == "w64":
        body = w64_chunk(b"fmt ", fmt_content(channels, rate, bits, floating, False))
        if extra:
            body += w64_chunk(b"levl", extra_bytes)
        body += b"data" + W64_TAIL + struct.pack("<Q", 24 + len(audio))
        header_size = 40 + len(body)
        body += audio + b"\0" * ((8 - len(audio) % 8) % 8)
        if trailer:
            body += w64_chunk(b"junk", trailer_bytes)
        data = W64_RIFF + struct.pack("<Q", 40 + len(body)) + b"wave" + W64_TAIL + body
    elif container == "rf64":
        fmt = riff_chunk(b"fmt ", fmt_content(channels, rate, bits, floating, True))
        rest = fmt + (riff_chunk(b"LIST", extra_bytes) if extra else b"")
        tail = (b"\0" if len(audio) & 1 else b"") + (riff_chunk(b"id3 ", trailer_bytes) if trailer else b"")
        ds64_len = 8 + 28
        riff_size = 4 + ds64_len + len(rest) + 8 + len(audio) + len(tail)
        ds64 = riff_chunk(b"ds64", struct.pack("<QQQI", riff_size, len(audio), frames, 0))
        head = b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + rest + b"data" + struct.pack("<I", 0xFFFFFFFF)
        header_size = len(head)
        data = head + audio + tail
    elif container == "raw":
        head = filler(raw_header, 13)
        header_size = raw_header
        data = head + audio + filler(raw_trailer, 14)
    else:
        raise ValueError("unknown container %r (one of %s)" % (container, ", ".join(CONTAINERS)))
    return {"data": data, "header_size": header_size, "trailer_size": len(data) - header_size - len(audio)}


def container_for(path):
    ext = os.path.splitext(path)[1].lower()
    return {".wav": "wav", ".bwf": "wav", ".aif": "aiff", ".aiff": "aiff", ".aifc": "aifc", ".w64": "w64", ".rf64": "rf64",
            ".raw": "raw", ".pcm": "raw"}.get(ext, "wav")


def generate(container="wav", seconds=1.0, frames=None, rate=44100, bits=16, channels=2, signal="music",
             floating=False, seed=1, extra=0, trailer=0, msb_first=False, raw_header=0, raw_trailer=0,
             compression=b"NONE"):
    """Makes a file in memory; returns the dict of build() plus the format.
    compression: the AIFF-C type (fl32 and FL32 make float samples)."""
    if container == "aifc" and compression in (b"fl32", b"FL32"):
        floating = True
    if floating:
        bits = 32
    if bits not in BITS:
        raise ValueError("bits must be one of %s" % (BITS,))
    if channels < 1 or rate < 1:
        raise ValueError("channels and rate must be positive")
    if frames is None:
        frames = int(round(seconds * rate))
    if floating:
        ints = float_words(signal, frames, channels, rate, seed)
    elif signal in FLOAT_SIGNALS:
        raise ValueError("signal %r needs float samples" % signal)
    else:
        ints = quantise(signal_values(signal, frames, channels, rate, seed), bits)
    width = (bits + 7) // 8
    if container == "aiff":
        msb, signed8 = True, True
    elif container == "aifc":
        msb, signed8 = compression != b"sowt", True
    elif container == "raw":
        msb, signed8 = msb_first, False
    else:
        msb, signed8 = False, False
    audio = pack_samples(ints, width, msb, signed8)
    info = build(container, audio, channels, rate, bits, floating, frames, extra, trailer, raw_header, raw_trailer,
                 compression)
    info.update(container=container, frames=frames, channels=channels, rate=rate, bits=bits, width=width,
                floating=floating, msb_first=msb, audio=audio)
    return info


def write_file(path, container=None, **kwargs):
    """Writes the file; returns the information of generate()."""
    info = generate(container or container_for(path), **kwargs)
    with open(path, "wb") as f:
        f.write(info["data"])
    return info


def main(argv=None):
    p = argparse.ArgumentParser(description="Writes a deterministic PCM test file.")
    p.add_argument("output")
    p.add_argument("--container", choices=CONTAINERS,
                   help="default from the extension: .wav wav, .aif/.aiff aiff, .w64 w64, .rf64 rf64, .raw raw")
    p.add_argument("--extensible", action="store_true", help="WAVE_FORMAT_EXTENSIBLE format chunk (same as wavex)")
    p.add_argument("--seconds", type=float, default=1.0)
    p.add_argument("--frames", type=int, help="sample frames (overrides --seconds)")
    p.add_argument("--rate", type=int, default=44100)
    p.add_argument("--bits", default="16", help="8, 16, 20 (in 24), 24, 32, or 32f for float")
    p.add_argument("--float", dest="floating", action="store_true", help="32-bit IEEE float samples")
    p.add_argument("--channels", type=int, default=2)
    p.add_argument("--signal", choices=SIGNALS + FLOAT_SIGNALS, default="music",
                   help="%s for float files only" % ", ".join(FLOAT_SIGNALS))
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--list", dest="extra", type=int, default=0, metavar="N",
                   help="an extra chunk of N bytes in front of the audio (odd N: padded)")
    p.add_argument("--trailer", type=int, default=0, metavar="N", help="a chunk of N bytes behind the audio")
    p.add_argument("--msb", action="store_true", help="raw: most significant byte first")
    p.add_argument("--raw-header", type=int, default=0, metavar="N", help="raw: N bytes in front of the audio")
    p.add_argument("--raw-trailer", type=int, default=0, metavar="N", help="raw: N bytes behind the audio")
    p.add_argument("--info", action="store_true", help="print header size, frames and trailer size")
    a = p.parse_args(argv)
    floating = a.floating or a.bits.lower() == "32f"
    bits = 32 if floating else int(a.bits)
    container = a.container or container_for(a.output)
    if a.extensible and container == "wav":
        container = "wavex"
    try:
        info = write_file(a.output, container, seconds=a.seconds, frames=a.frames, rate=a.rate, bits=bits,
                          channels=a.channels, signal=a.signal, floating=floating, seed=a.seed, extra=a.extra,
                          trailer=a.trailer, msb_first=a.msb, raw_header=a.raw_header, raw_trailer=a.raw_trailer)
    except ValueError as e:
        print("pcm_gen: %s" % e, file=sys.stderr)
        return 1
    if a.info:
        print("container %s frames %d header %d trailer %d" % (info["container"], info["frames"],
                                                               info["header_size"], info["trailer_size"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())

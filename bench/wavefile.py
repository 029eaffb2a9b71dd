"""Minimal WAVE reading and writing for the benchmark (standard library only).

Reads the layout of RIFF/WAVE and RF64 files (format, where the audio bytes
are) and writes plain or WAVE_FORMAT_EXTENSIBLE files.
"""
import struct
import sys

WAVE_FORMAT_PCM = 1
WAVE_FORMAT_EXTENSIBLE = 0xFFFE
_PCM_GUID = bytes.fromhex("0100000000001000800000aa00389b71")


class WaveInfo:
    """Format and position of the audio bytes of one WAVE file."""

    def __init__(self, channels, rate, bits, block_align, data_offset, data_size):
        self.channels = channels
        self.rate = rate
        self.bits = bits
        self.block_align = block_align
        self.data_offset = data_offset
        self.data_size = data_size

    @property
    def frames(self):
        return self.data_size // self.block_align if self.block_align else 0

    @property
    def seconds(self):
        return self.frames / self.rate if self.rate else 0.0

    def describe(self):
        return "%d Hz/%d bit/%d ch" % (self.rate, self.bits, self.channels)


def read_info(path):
    """Returns the WaveInfo of a RIFF or RF64 WAVE file, or None if it is not one."""
    with open(path, "rb") as f:
        head = f.read(12)
        if len(head) < 12 or head[8:12] != b"WAVE" or head[0:4] not in (b"RIFF", b"RF64"):
            return None
        file_size = f.seek(0, 2)
        pos = 12
        fmt = None
        ds64_data = None
        while pos + 8 <= file_size:
            f.seek(pos)
            cid, size = struct.unpack("<4sI", f.read(8))
            body = pos + 8
            if cid == b"ds64":
                ds64_data = struct.unpack("<QQ", f.read(16))[1]
            elif cid == b"fmt ":
                fmt = struct.unpack("<HHIIHH", f.read(16))
            elif cid == b"data":
                if size == 0xFFFFFFFF and ds64_data is not None:
                    size = ds64_data
                size = min(size, file_size - body)
                if fmt is None:
                    return None
                _, channels, rate, _, align, bits = fmt
                return WaveInfo(channels, rate, bits, align, body, size)
            pos = body + size + (size & 1)
    return None


def read_audio(path, info=None, max_bytes=None):
    """Returns the audio bytes of a WAVE file (all, or the first max_bytes)."""
    info = info or read_info(path)
    size = info.data_size if max_bytes is None else min(max_bytes, info.data_size)
    with open(path, "rb") as f:
        f.seek(info.data_offset)
        return f.read(size)


def same_audio(path_a, path_b, chunk=1 << 20):
    """True when both files are WAVE files with the same format and audio bytes."""
    a, b = read_info(path_a), read_info(path_b)
    if a is None or b is None:
        return False
    if (a.channels, a.rate, a.bits, a.data_size) != (b.channels, b.rate, b.bits, b.data_size):
        return False
    with open(path_a, "rb") as fa, open(path_b, "rb") as fb:
        fa.seek(a.data_offset)
        fb.seek(b.data_offset)
        left = a.data_size
        while left > 0:
            n = min(chunk, left)
            if fa.read(n) != fb.read(n):
                return False
            left -= n
    return True


def same_file(path_a, path_b, chunk=1 << 20):
    """True when both files hold exactly the same bytes."""
    with open(path_a, "rb") as fa, open(path_b, "rb") as fb:
        while True:
            x, y = fa.read(chunk), fb.read(chunk)
            if x != y:
                return False
            if not x:
                return True


def write(path, rate, bits, channels, audio, extensible=None):
    """Writes a WAVE file around interleaved little-endian audio bytes.

    WAVE_FORMAT_EXTENSIBLE is used, as recommended, for more than two channels
    or more than 16 bits unless 'extensible' says otherwise.
    """
    if extensible is None:
        extensible = channels > 2 or bits > 16
    container = (bits + 7) // 8
    align = container * channels
    if extensible:
        mask = (1 << channels) - 1 if channels <= 18 else 0
        fmt = struct.pack("<HHIIHHHHI16s", WAVE_FORMAT_EXTENSIBLE, channels, rate,
                          rate * align, align, container * 8, 22, bits, mask, _PCM_GUID)
    else:
        fmt = struct.pack("<HHIIHH", WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits)
    pad = b"\0" if len(audio) & 1 else b""
    riff_size = 4 + 8 + len(fmt) + 8 + len(audio) + len(pad)
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI4s", b"RIFF", riff_size, b"WAVE"))
        f.write(struct.pack("<4sI", b"fmt ", len(fmt)) + fmt)
        f.write(struct.pack("<4sI", b"data", len(audio)))
        f.write(audio)
        f.write(pad)


def pack_samples(samples, bits):
    """Packs signed integer samples into little-endian PCM bytes of the given width.

    8-bit samples are stored unsigned (offset 128), as WAVE requires.
    """
    from array import array
    if bits <= 8:
        return bytes((s + 128) & 0xFF for s in samples)
    if bits <= 16:
        a = array("h", samples)
        if sys.byteorder == "big":
            a.byteswap()
        return a.tobytes()
    a = array("i", samples)
    if sys.byteorder == "big":
        a.byteswap()
    raw = a.tobytes()
    if bits > 24:
        return raw
    out = bytearray(len(samples) * 3)
    out[0::3] = raw[0::4]
    out[1::3] = raw[1::4]
    out[2::3] = raw[2::4]
    return bytes(out)

#!/usr/bin/env python3
"""liborvane as an outside program meets it: installed with cmake --install
into a fresh prefix, found with pkg-config, linked by the examples built
outside the build, and loaded by Python's ctypes (no compiled extension).

Usage: test_installed.py <build folder> <orvane20> <C compiler> <work folder>
"""
import ctypes
import os
import shutil
import struct
import subprocess
import sys
import wave

BUILD, ORVANE, CC, WORK = sys.argv[1:5]
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFIX = os.path.join(WORK, "prefix")
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL " + what)


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, **kw)


def make_wave(path, channels, width, frames, trailer=b""):
    """A WAVE file of a tone with noise; with `trailer`, a chunk behind the data."""
    data = bytearray()
    seed = 7
    for i in range(frames):
        for c in range(channels):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            v = ((i * (c + 3)) % 200 - 100) * (1 << (8 * width - 2)) // 100 + (seed >> 20) % 7 - 3
            if width == 1:
                data += bytes([(v + 128) & 0xFF])
            else:
                data += (v & ((1 << (8 * width)) - 1)).to_bytes(width, "little")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(44100)
        w.writeframes(bytes(data))
    if trailer:
        with open(path, "r+b") as f:
            f.seek(0, 2)
            f.write(b"LIST" + struct.pack("<I", len(trailer)) + trailer)
            size = f.tell() - 8
            f.seek(4)
            f.write(struct.pack("<I", size))
    return bytes(data)


def install():
    shutil.rmtree(PREFIX, ignore_errors=True)
    r = run(["cmake", "--install", BUILD, "--prefix", PREFIX])
    check(r.returncode == 0, "cmake --install: " + r.stderr)
    libdir = None
    for dirpath, _, files in os.walk(PREFIX):
        if "orvane.pc" in files:
            libdir = os.path.dirname(dirpath)
    check(libdir is not None and os.path.exists(os.path.join(PREFIX, "include", "orvane", "orvane.h")),
          "installed header and orvane.pc")
    return libdir


def pkg_config_and_examples(libdir):
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(libdir, "pkgconfig"))
    r = run(["pkg-config", "--cflags", "--libs", "orvane"], env=env)
    check(r.returncode == 0 and "-lorvane" in r.stdout and PREFIX in os.path.realpath(
        r.stdout.split("-I")[1].split()[0]) if "-I" in r.stdout else False, "pkg-config: " + r.stdout + r.stderr)
    flags = r.stdout.split()
    programs = {}
    for name in ("encode", "decode"):
        exe = os.path.join(WORK, "outside_" + name)
        c = run([CC, os.path.join(ROOT, "examples", name + ".c"), "-o", exe] + flags +
                ["-Wl,-rpath," + libdir], env=env)
        check(c.returncode == 0, "building %s outside: %s" % (name, c.stderr))
        programs[name] = exe
    # Converting files through the API: the command line restores the
    # example's stream, the decoding example the command line's.
    cases = [("stereo16.wav", 2, 2, 30000, b""), ("mono24.wav", 1, 3, 7001, b"INFOISFTorvane\0\0"),
             ("quad8.wav", 4, 1, 5000, b"x" * 10)]
    for name, channels, width, frames, trailer in cases:
        wav = os.path.join(WORK, name)
        make_wave(wav, channels, width, frames, trailer)
        original = open(wav, "rb").read()
        for ext, extra in ((".als", []), (".mp4", []), (".als", ["3"])):
            stream = os.path.join(WORK, name + ext)
            e = run([programs["encode"], wav, stream] + extra)
            check(e.returncode == 0, "example encode %s%s: %s" % (name, ext, e.stderr))
            restored = os.path.join(WORK, name + ext + ".cli.wav")
            x = run([ORVANE, "-x", stream, restored])
            check(x.returncode == 0 and open(restored, "rb").read() == original,
                  "orvane20 -x restores the example's %s%s: %s" % (name, ext, x.stderr))
            back = os.path.join(WORK, name + ext + ".api.wav")
            d = run([programs["decode"], stream, back])
            check(d.returncode == 0 and open(back, "rb").read() == original,
                  "example decode restores %s%s: %s" % (name, ext, d.stderr))


def ctypes_round_trip(libdir):
    lib = ctypes.CDLL(os.path.join(libdir, "liborvane.so"))
    lib.orvane_status_message.restype = ctypes.c_char_p
    handle = ctypes.c_void_p()
    wav = os.path.join(WORK, "ctypes.wav")
    make_wave(wav, 2, 2, 12345)
    with wave.open(wav, "rb") as w:
        channels, rate, frames = w.getnchannels(), w.getframerate(), w.getnframes()
        pcm = w.readframes(frames)  # little-endian 16-bit: the host's shorts here
    check(sys.byteorder == "little", "host byte order")

    def ok(status, what):
        check(status == 0, "%s: %s" % (what, lib.orvane_status_message(status)))

    ok(lib.orvane_encoder_create(ctypes.byref(handle)), "create")
    ok(lib.orvane_encoder_set_format(handle, ctypes.c_uint(channels), ctypes.c_long(rate), 2, 0), "format")
    ok(lib.orvane_encoder_set_random_access(handle, 5), "random access")
    ok(lib.orvane_encoder_set_block_switching(handle, 2), "block switching")
    step = 1000 * channels * 2
    for at in range(0, len(pcm), step):
        piece = pcm[at:at + step]
        ok(lib.orvane_encoder_write(handle, piece, ctypes.c_size_t(len(piece) // (2 * channels))), "write")
    stream = os.path.join(WORK, "ctypes.als").encode()
    ok(lib.orvane_encoder_set_output_file(handle, stream, 0), "output")
    ok(lib.orvane_encoder_finish(handle), "finish")
    lib.orvane_encoder_destroy(handle)

    dec = ctypes.c_void_p()
    ok(lib.orvane_decoder_open_file(ctypes.byref(dec), stream), "open")
    buf = ctypes.create_string_buffer(4096 * channels * 2)
    got = ctypes.c_size_t()
    back = bytearray()
    while True:
        ok(lib.orvane_decoder_read(dec, buf, ctypes.c_size_t(4096), ctypes.byref(got)), "read")
        if got.value == 0:
            break
        back += buf.raw[:got.value * channels * 2]
    verdict = ctypes.c_int(-1)
    ok(lib.orvane_decoder_crc(dec, ctypes.byref(verdict)), "crc")
    lib.orvane_decoder_destroy(dec)
    check(bytes(back) == pcm, "ctypes round trip: %d of %d bytes" % (len(back), len(pcm)))
    check(verdict.value == 0, "CRC verdict %d" % verdict.value)


def main():
    os.makedirs(WORK, exist_ok=True)
    libdir = install()
    if libdir:
        pkg_config_and_examples(libdir)
        ctypes_round_trip(libdir)
    print("installed library: %d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

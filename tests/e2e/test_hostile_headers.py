#!/usr/bin/env python3
"""Hostile stream headers: fields that announce far more than the file holds
(channels, frame length and order at their limits, sample counts, PCM header
and trailer sizes, unit tables, auxiliary data), channel tables that are no
permutation, and streams whose buffers cannot be had. Each run must end
quickly with the documented message and exit status, without a large memory
reservation, leave its input alone (also with -d), and create no output file
unless the run succeeds.

Usage: test_hostile_headers.py <path-to-orvane20>
"""
import os
import struct
import sys
import zlib

from cli_support import binary, is_sanitized, run_limited, temp_dir

TIME_LIMIT = 30          # seconds per run (sanitizer builds included)
RSS_LIMIT_KB = 1 << 20   # 1 GiB: a refused header must not reserve buffers


def header(samples, channels, frame_length, bits=16, order=0, bs=0, js=False, ra=0, ra_flag=1, crc=False,
           aux=False, chan_sort=False, chan_pos=b"", header_size=0, trailer_size=0):
    """A bare stream header up to trailer_size (the fields of the fixed part in order)."""
    res = {8: 0, 16: 1, 24: 2, 32: 3}[bits]
    h = struct.pack(">IIIH", 0x414C5300, 44100, samples, channels - 1)
    h += bytes([res << 2]) + struct.pack(">H", frame_length - 1) + bytes([ra])
    h += bytes([ra_flag << 6 | (order >> 8) & 3, order & 0xFF,
                bs << 6 | 0x10 | (8 if js else 0) | (1 if chan_sort else 0),
                (0x80 if crc else 0) | (1 if aux else 0)])
    return h + chan_pos + struct.pack(">II", header_size, trailer_size)


NOT_VALID = "\nERROR: {name} is not a valid ALS file!\n"
TRUNCATED = "\nDECODING ERROR: {name} is truncated or damaged!\n"
MEMORY_FAILED = "\nERROR: Memory error!\n"
CRC_FAILED = "\nDECODING ERROR: CRC failed for {name}\n"

# (name, stream bytes, expected exit status (or a tuple of them), expected message or None).
# An output file must exist exactly after a run that ended with 0.
CASES = [
    ("max-channels-frame-order-tiny", header(65536, 65536, 65536, order=1023) + bytes(100), 2, NOT_VALID),
    ("max-channels-frame-order-bs-tiny",
     header(0xFFFFFFFE, 65536, 65536, order=1023, bs=3, js=True, crc=True) + bytes(4000), 2, NOT_VALID),
    ("samples-beyond-file", header(0xFFFFFFFE, 2, 2048) + bytes(1000), 2, NOT_VALID),
    ("samples-one-frame-per-byte-short", header(2001, 2, 1) + bytes(4000), 2, NOT_VALID),
    ("header-size-beyond-file", header(100, 2, 2048, header_size=0xFFFFFFF0) + bytes(100), 2, NOT_VALID),
    ("header-size-marker-in-bare-stream", header(100, 2, 2048, header_size=0xFFFFFFFF) + bytes(100), 2, NOT_VALID),
    ("trailer-size-beyond-file", header(100, 2, 2048, trailer_size=0xFFFFFFF0) + bytes(100), 2, NOT_VALID),
    ("trailer-size-marker-in-bare-stream", header(100, 2, 2048, trailer_size=0xFFFFFFFF) + bytes(100), 2, NOT_VALID),
    ("both-sizes-beyond-file", header(100, 2, 2048, header_size=0x80000000, trailer_size=0x80000000) + bytes(100), 2,
     NOT_VALID),
    ("ra-table-2^31-units", header(0x80000000, 1, 1, ra=1, ra_flag=2) + bytes(100), 2, NOT_VALID),
    ("ra-table-2^31-1-units", header(0x7FFFFFFF, 1, 1, ra=1, ra_flag=2) + bytes(100), 2, NOT_VALID),
    ("ra-table-in-frames-2^31-units", header(0x80000000, 1, 1, ra=1, ra_flag=1) + bytes(100), 2, NOT_VALID),
    ("chan-pos-repeated", header(100, 4, 2048, chan_sort=True, chan_pos=bytes([0b00000101])) + bytes(8), 2, NOT_VALID),
    ("chan-pos-all-same-65536",
     header(1, 65536, 32, chan_sort=True, chan_pos=bytes(65536 * 16 // 8)) + bytes(65536), 2, NOT_VALID),
    ("chan-pos-out-of-range", header(100, 3, 2048, chan_sort=True, chan_pos=bytes([0b00011100])) + bytes(8), 2,
     NOT_VALID),
    ("fixed-header-cut", header(100, 2, 2048)[:15], 2, NOT_VALID),
    ("sizes-cut", header(100, 2, 2048)[:25], 2, NOT_VALID),
    # Past the header checks: the failure comes from the preparation or the frames.
    ("aux-size-beyond-file", header(100, 2, 2048, aux=True) + struct.pack(">I", 0xFFFFFFF0) + bytes(100), 2,
     TRUNCATED),
    ("crc-wrong-65536-channels", header(1, 65536, 2048, order=1023, crc=True) + struct.pack(">I", 1234) +
     bytes(65536), 2, CRC_FAILED),
    # Frame lengths shorter than the block-switching level can split: blocks of
    # no samples must not stall the decoder. Either outcome is sound.
    ("frame-1-level-5", header(10, 1, 1, bs=3) + (b"\x7f\xff\xff\xff" + bytes(40)) * 12, (0, 2), None),
    ("frame-3-level-5-pair", header(30, 2, 3, bs=3, js=True) + (b"\x7f\xff\xff\xff" + bytes(60)) * 12, (0, 2),
     None),
    # Garbage frames soon run past the end of the file.
    ("many-garbage-frames", header(30000, 1, 1, crc=True) + struct.pack(">I", 0) +
     bytes((i * 167 + 13) & 0xFF for i in range(40000)), 2, TRUNCATED),
]

# Streams that are valid however extreme: they must decode exactly.
SILENT_WIDE = header(1, 65536, 65536, order=1023, crc=True) + struct.pack(">I", zlib.crc32(bytes(131072))) + \
    bytes(65536)
VALID = [("silent-65536-channels-order-1023", SILENT_WIDE, bytes(131072))]


def run(args, cwd, limit_as=None):
    """Runs orvane20; returns (exit status, stderr text, peak memory in KB), or
    None when it did not end within the time limit."""
    result = run_limited(args, cwd=cwd, time_limit=TIME_LIMIT, limit_as=limit_as)
    return None if result is None else (result.status, result.err, result.peak_kb)


def main():
    sanitized = is_sanitized()
    failures = []
    count = 0

    def check(label, ok, text):
        nonlocal count
        count += 1
        if not ok:
            failures.append("%s: %s" % (label, text))

    with temp_dir() as tmp:
        for name, data, status, message in CASES:
            for flags in ([], ["-v"], ["-d"]):
                label = "%s %s" % (name, " ".join(flags) or "(quiet)")
                src = name + ".als"
                out = name + ".wav"
                with open(os.path.join(tmp, src), "wb") as f:
                    f.write(data)
                if os.path.exists(os.path.join(tmp, out)):
                    os.remove(os.path.join(tmp, out))
                result = run(["-x"] + flags + [src, out], tmp)
                if result is None:
                    check(label, False, "no end within %d s" % TIME_LIMIT)
                    continue
                rc, err, rss = result
                allowed = status if isinstance(status, tuple) else (status,)
                check(label, rc in allowed, "exit status %d, expected %s; stderr %r" % (rc, allowed, err[-400:]))
                if message and not (flags == ["-v"] and message is CRC_FAILED):
                    text = message.format(name=src, out=out)
                    check(label, text in err, "message %r missing from %r" % (text, err[-400:]))
                check(label, "runtime error" not in err and "Sanitizer" not in err, "sanitizer report: " + err[-600:])
                check(label, rss < RSS_LIMIT_KB or sanitized, "peak memory %d KB" % rss)
                check(label, os.path.exists(os.path.join(tmp, out)) == (rc == 0),
                      "output file %s after exit status %d" % ("missing" if rc == 0 else "left", rc))
                if flags == ["-d"] and rc == 0:
                    check(label, not os.path.exists(os.path.join(tmp, src)), "-d kept the input after success")
                    continue
                if not os.path.exists(os.path.join(tmp, src)):
                    check(label, False, "input deleted after exit status %d" % rc)
                    continue
                with open(os.path.join(tmp, src), "rb") as f:
                    check(label, f.read() == data, "input changed")

        for name, data, expected in VALID:
            src, out = name + ".als", name + ".raw"
            with open(os.path.join(tmp, src), "wb") as f:
                f.write(data)
            result = run(["-x", src, out], tmp)
            if result is None:
                check(name, False, "no end within %d s" % TIME_LIMIT)
                continue
            rc, err, _ = result
            check(name, rc == 0, "exit status %d; stderr %r" % (rc, err[-400:]))
            with open(os.path.join(tmp, out), "rb") as f:
                check(name, f.read() == expected, "output differs")

        # A stream whose buffers cannot be had: 4096 channels of one 65536-sample
        # frame (a GiB of samples per buffer), each channel one zero-block byte.
        # Under an address-space limit the allocation fails, which is reported
        # as a memory failure. Sanitizer runtimes need a huge address
        # space of their own, so they are left out.
        if not sanitized:
            name = "buffers-beyond-memory"
            src, out = name + ".als", name + ".wav"
            with open(os.path.join(tmp, src), "wb") as f:
                f.write(header(65536, 4096, 65536, crc=True) + struct.pack(">I", 0) + bytes(4096))
            result = run(["-x", src, out], tmp, limit_as=768 << 20)
            if result is None:
                check(name, False, "no end within %d s" % TIME_LIMIT)
            else:
                rc, err, _ = result
                check(name, rc == 1, "exit status %d, expected 1; stderr %r" % (rc, err[-400:]))
                text = MEMORY_FAILED
                check(name, text in err, "message %r missing from %r" % (text, err[-400:]))

    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d failed" % (count - len(failures), len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

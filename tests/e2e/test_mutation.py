#!/usr/bin/env python3
"""Damaged streams: valid ALS files made with several option sets are damaged
a few hundred ways each (with a fixed seed) and decoded by the real binary:

    orvane20 -x [-d] damaged.als out.wav

Every run must end by itself within the time limit with exit status 0, 1 or
2 (never a signal), and a run that does not end with 0 leaves no output
file. A stream that still has its CRC may end with 0 only when it decoded
to the original file; the one exception is damage confined to the stored
PCM header or trailer bytes, which the CRC does not cover: those bytes then
come out as stored and the audio must still be the original. A truncated
stream, with or without CRC, must end with 2: two short streams without CRC
are cut after every byte. No run may change its input, and -d (given on
every other case) may delete it only after a run that ended with 0.

Usage: test_mutation.py <path-to-orvane20>. Failing inputs are kept in
./mutation-failures/ for reproduction.
"""
import concurrent.futures
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys

import pcm_gen
from cli_support import binary, temp_dir

SEED = 20240611
TIME_LIMIT = 60  # seconds per decode; generous for a loaded sanitizer build
CASES_PER_STREAM = 160  # random damage, besides the truncations and extensions

# (name, source, options). Sources are small so that each decode is quick.
STREAMS = [
    ("default", "stereo16", []),
    ("g5", "stereo16", ["-g5"]),
    ("bgmc", "stereo24", ["-b"]),
    ("ra-u0", "stereo16", ["-r1", "-u0"]),
    ("ra-u1", "stereo16", ["-r1", "-u1"]),
    ("ra-u2", "mono8", ["-r-1", "-u2"]),
    ("ra-every-u1", "mono8", ["-r-1", "-u1"]),
    ("m-4ch", "quad16", ["-m2,4,1,3"]),
    ("preset7", "stereo16", ["-7", "-n1024"]),
    ("no-crc", "stereo16", ["-e", "-g3"]),
    ("adaptive", "stereo20", ["-a", "-o30", "-i"]),
    ("rlslms", "stereo16", ["-z2", "-r1", "-u0"]),
    ("rlslms-ltp-bgmc", "stereo24", ["-z3", "-p", "-b"]),
    ("rlslms-mono", "mono8", ["-z4", "-r-1", "-u1"]),
]

SOURCES = {
    "stereo16": dict(container="wav", frames=9000, bits=16, channels=2, signal="music", extra=26, trailer=11),
    "stereo24": dict(container="wav", frames=6000, bits=24, channels=2, signal="music"),
    "stereo20": dict(container="wav", frames=5000, bits=20, channels=2, signal="sweep"),
    "mono8": dict(container="aiff", frames=7000, bits=8, channels=1, signal="noise", trailer=4),
    "quad16": dict(container="wav", frames=5000, bits=16, channels=4, signal="music"),
}


# Short streams of zero, constant and predicted blocks at block-switching
# level 3, every frame a random-access frame, with and without CRC, and one
# without CRC or unit sizes: each is cut after every byte, so truncation meets
# every kind of block boundary and every field inside.
EVERY_CUT = [("every-cut", "mixed", ["-g3", "-n256", "-r-1"]),
             ("every-cut-no-crc", "mixed", ["-e", "-g3", "-n256", "-r-1"]),
             ("every-cut-no-crc-no-ra", "mixed", ["-e", "-g3", "-n256"]),
             ("every-cut-rlslms", "mixed", ["-z1", "-p", "-n256", "-r-1"])]


def mixed_source():
    """WAVE bytes: 96 frames of silence, 80 of a constant, then music."""
    music = pcm_gen.signal_values("music", 400, 2, 44100, seed=3)
    values = [[0.0] * 96 + [0.25 - 0.5 * c] * 80 + ch for c, ch in enumerate(music)]
    audio = pcm_gen.pack_samples(pcm_gen.quantise(values, 16), 2)
    return pcm_gen.build("wav", audio, 2, 44100, 16, frames=len(values[0]))["data"]


def u32(b, at):
    return struct.unpack(">I", b[at:at + 4])[0]


def layout(s):
    """Regions of a valid stream: a list of (name, start, end), and the
    offsets where frames or random-access units begin."""
    regions = [("fixed", 0, 22)]
    pos = 22
    channels = struct.unpack(">H", s[12:14])[0] + 1
    tools, last = s[20], s[21]
    frame_length = struct.unpack(">H", s[15:17])[0] + 1
    samples = u32(s, 8)
    ra, ra_flag = s[17], s[18] >> 6
    if tools & 2:  # chan_config
        regions.append(("chan_config_info", pos, pos + 2))
        pos += 2
    if tools & 1:  # chan_sort
        bits = max(1, (channels - 1).bit_length())
        n = (channels * bits + 7) // 8
        regions.append(("chan_pos", pos, pos + n))
        pos += n
    header_size, trailer_size = u32(s, pos), u32(s, pos + 4)
    regions.append(("sizes", pos, pos + 8))
    pos += 8
    regions.append(("orig_header", pos, pos + header_size))
    pos += header_size
    regions.append(("orig_trailer", pos, pos + trailer_size))
    pos += trailer_size
    if last & 0x80:
        regions.append(("crc", pos, pos + 4))
        pos += 4
    frames = (samples + frame_length - 1) // frame_length
    units = (frames + ra - 1) // ra if ra else 0
    sizes = []
    if ra and ra_flag == 2:
        sizes = [u32(s, pos + 4 * i) for i in range(units)]
        regions.append(("ra_table", pos, pos + 4 * units))
        pos += 4 * units
    regions.append(("frames", pos, len(s)))
    starts = [pos]
    if ra and ra_flag == 1:
        at = pos
        while at + 4 <= len(s):
            at += 4 + u32(s, at)
            starts.append(at)
    elif sizes:
        at = pos
        for size in sizes:
            at += size
            starts.append(at)
    return regions, sorted(set(x for x in starts if 0 < x <= len(s)))


def damages(stream, rnd):
    """(description, damaged bytes, changed byte positions or None) tuples."""
    regions, starts = layout(stream)
    n = len(stream)
    out = []
    # Truncation at every kind of boundary and one byte either side of it.
    cuts = set()
    for _, a, b in regions:
        for x in (a, b):
            cuts.update((x - 1, x, x + 1))
    for x in starts:
        cuts.update((x - 1, x, x + 1, x + 5))
    cuts.update((1, 4, 8, 12, 14, 15, 17, 18, 19, 20, 21, n - 1))
    for x in sorted(c for c in cuts if 0 <= c < n):
        out.append(("truncate at %d" % x, stream[:x], None))
    # Extension with garbage.
    for extra in (b"\0", b"\xff" * 7, bytes(rnd.randrange(256) for _ in range(300)), stream[22:2000], bytes(5000)):
        out.append(("append %d bytes" % len(extra), stream + extra, None))
    # Random damage, aimed at every region in turn so that small fields get hit.
    for i in range(CASES_PER_STREAM):
        name, a, b = regions[i % len(regions)]
        if a >= b or i % 4 == 3:
            name, a, b = "anywhere", 0, n
        d = bytearray(stream)
        kind = i % 5
        if kind <= 1:
            flips = 1 + kind * rnd.randrange(1, 4)
            changed = set()
            for _ in range(flips):
                p = rnd.randrange(a, b)
                d[p] ^= 1 << rnd.randrange(8)
                changed.add(p)
            desc = "flip %d bit(s) in %s at %s" % (flips, name, sorted(changed))
        elif kind == 2:
            p = rnd.randrange(a, b)
            length = min(rnd.randrange(1, 24), n - p)
            fill = rnd.choice((0, 0xFF, None))
            for q in range(p, p + length):
                d[q] = rnd.randrange(256) if fill is None else fill
            changed = set(range(p, p + length))
            desc = "overwrite %d bytes in %s at %d with %s" % (length, name, p, "random" if fill is None else hex(fill))
        elif kind == 3:
            p = rnd.randrange(a, b)
            d[p] = rnd.choice((0, 0xFF, d[p] ^ 0x80, rnd.randrange(256)))
            changed = {p}
            desc = "byte in %s at %d set to %d" % (name, p, d[p])
        else:
            p = rnd.randrange(a, b)
            length = min(rnd.randrange(1, 40), n - p)
            if rnd.randrange(2):
                del d[p:p + length]
                desc = "delete %d bytes in %s at %d" % (length, name, p)
            else:
                d[p:p] = bytes(rnd.randrange(256) for _ in range(length))
                desc = "insert %d bytes in %s at %d" % (length, name, p)
            changed = None
        if bytes(d) != stream:
            out.append((desc, bytes(d), changed))
    return out


def carried_only(stream, changed):
    """True when every changed position lies in the stored PCM header or trailer bytes."""
    if not changed:
        return False
    regions, _ = layout(stream)
    carried = [(a, b) for name, a, b in regions if name in ("orig_header", "orig_trailer")]
    return all(any(a <= p < b for a, b in carried) for p in changed)


def expected_with_carried(stream, damaged, original_pcm):
    """The PCM file a stream damaged only in its carried bytes must decode to."""
    regions, _ = layout(stream)
    r = {name: (a, b) for name, a, b in regions}
    (ha, hb), (ta, tb) = r["orig_header"], r["orig_trailer"]
    header, trailer = damaged[ha:hb], damaged[ta:tb]
    return header + original_pcm[len(header):len(original_pcm) - len(trailer)] + trailer


def run_case(binpath, workdir, index, case):
    """Decodes one damaged stream; returns (exit status, None or a failure text)."""
    label, stream, original_pcm, desc, data, changed = case
    truncated = len(data) < len(stream) and stream.startswith(data)
    d = os.path.join(workdir, "case%d" % index)
    os.makedirs(d)
    src, out = os.path.join(d, "damaged.als"), os.path.join(d, "out.wav")
    with open(src, "wb") as f:
        f.write(data)
    delete = index % 2 == 1
    cmd = [binpath, "-x"] + (["-d"] if delete else []) + [src, out]
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        return None, "time-out after %d s" % TIME_LIMIT
    rc = p.returncode
    return rc, check_run(p, rc, delete, src, out, data, stream, changed, original_pcm, d, truncated)


def check_run(p, rc, delete, src, out, data, stream, changed, original_pcm, d, truncated):
    """Checks one finished run against the rules; None or a failure text."""
    err = p.stderr.decode(errors="replace").strip().replace("\n", " ")
    if rc < 0 or rc not in (0, 1, 2):
        return "exit status %d %s" % (rc, err[-300:])
    if b"runtime error" in p.stderr or b"Sanitizer" in p.stderr:
        return "sanitizer report: %s" % err[-600:]
    if truncated and rc != 2:
        return "truncated stream ended with exit status %d %s" % (rc, err[-300:])
    if rc != 0 and os.path.exists(out):
        return "output file left after exit status %d" % rc
    if delete and rc == 0:
        if os.path.exists(src):
            return "-d kept the input after success"
    else:
        if not os.path.exists(src):
            return "input deleted after exit status %d" % rc
        with open(src, "rb") as f:
            if f.read() != data:
                return "input changed by a run with exit status %d" % rc
    has_crc = len(data) >= 22 and data[:4] == b"ALS\0" and data[21] & 0x80
    if rc == 0 and has_crc:
        if not os.path.exists(out):
            return "exit 0 with CRC but no output file"
        with open(out, "rb") as f:
            got = f.read()
        if got != original_pcm:
            if not carried_only(stream, changed) or got != expected_with_carried(stream, data, original_pcm):
                return "exit 0 with CRC but the output differs from the original (%d vs %d bytes)" % (
                    len(got), len(original_pcm))
    shutil.rmtree(d, ignore_errors=True)
    return None


def main():
    binpath = binary()
    rnd = random.Random(SEED)
    failures = []
    with temp_dir() as tmp:
        pcm = {}
        for name, kwargs in SOURCES.items():
            ext = "aif" if kwargs["container"] == "aiff" else "wav"
            path = os.path.join(tmp, "%s.%s" % (name, ext))
            pcm_gen.write_file(path, **kwargs)
            with open(path, "rb") as f:
                pcm[name] = (path, f.read())
        cases = []
        path = os.path.join(tmp, "mixed.wav")
        with open(path, "wb") as f:
            f.write(mixed_source())
        with open(path, "rb") as f:
            pcm["mixed"] = (path, f.read())
        every_cut = [label for label, _, _ in EVERY_CUT]
        for label, source, opts in STREAMS + EVERY_CUT:
            path, original = pcm[source]
            als = os.path.join(tmp, label + ".als")
            p = subprocess.run([binpath] + opts + [path, als], capture_output=True, timeout=600)
            if p.returncode != 0:
                failures.append("%s: encoding failed with %d: %s" % (label, p.returncode, p.stderr.decode()))
                continue
            with open(als, "rb") as f:
                stream = f.read()
            back = os.path.join(tmp, label + ".back")
            p = subprocess.run([binpath, "-x", als, back], capture_output=True, timeout=600)
            with open(back, "rb") if os.path.exists(back) else open(os.devnull, "rb") as f:
                if p.returncode != 0 or f.read() != original:
                    failures.append("%s: the undamaged stream does not decode to its source" % label)
                    continue
            for desc, data, changed in damages(stream, rnd):
                cases.append((label, stream, original, desc, data, changed))
            if label in every_cut:
                start = layout(stream)[1][0]
                for x in range(start, len(stream)):
                    cases.append((label, stream, original, "truncate at %d" % x, stream[:x], None))

        workdir = os.path.join(tmp, "runs")
        os.makedirs(workdir)
        workers = max(2, min(8, os.cpu_count() or 2))
        with concurrent.futures.ThreadPoolExecutor(workers) as pool:
            outcomes = list(pool.map(lambda ic: run_case(binpath, workdir, ic[0], ic[1]), enumerate(cases)))
        results = [r for _, r in outcomes]
        statuses = {}
        for rc, _ in outcomes:
            statuses[rc] = statuses.get(rc, 0) + 1
        keep = os.path.abspath("mutation-failures")
        for i, (case, result) in enumerate(zip(cases, results)):
            if result is None:
                continue
            label, _, _, desc, data, _ = case
            os.makedirs(keep, exist_ok=True)
            name = os.path.join(keep, "%s-%d.als" % (label, i))
            with open(name, "wb") as f:
                f.write(data)
            failures.append("%s, %s: %s (input kept as %s)" % (label, desc, result, name))
        h = hashlib.sha256(b"".join(c[4] for c in cases)).hexdigest()[:12]
        print("mutation: %d damaged streams (digest %s), exit statuses %s" % (
            len(cases), h, ", ".join("%s: %d" % kv for kv in sorted(statuses.items(), key=str))))
    for f in failures[:40]:
        print("FAIL " + f)
    if len(failures) > 40:
        print("... and %d more" % (len(failures) - 40))
    print("%d passed, %d failed" % (len(cases) - sum(r is not None for r in results) if cases else 0, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

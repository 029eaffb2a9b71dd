"""RLS-LMS streams as the encoder writes them, read bit by bit by a parser of
their own here: the header's flag, then the blocks of the first two frames
with the RLS-LMS fields after each residual. The first block of -z2 at
44.1 kHz carries extension flags 7 with RLS order field 6, stage count field
3, order codes 23, 19, 6, forgetting factors 99 and 999, step-size codes 22,
22, 22 and combiner step 1; the other blocks of the run send no extension,
except in random-access frames. -z3 sends the set of the rate class: the
class of 96 kHz, and of 192 kHz for every rate from there up."""
import os

import pcm_gen
from cli_support import Checker, WorkDir, read

MODE2_EXTENSION = dict(flags=7, rls=6, stages=3, orders=[23, 19, 6], lambdas=[99, 999], mus=[22, 22, 22], step=1)
MODE3_EXTENSIONS = {
    96000: dict(flags=7, rls=10, stages=3, orders=[25, 20, 11], lambdas=[20, 999], mus=[14, 20, 24], step=2),
    192000: dict(flags=7, rls=8, stages=3, orders=[26, 22, 11], lambdas=[20, 999], mus=[23, 26, 28], step=2),
}


class Bits:
    def __init__(self, data, pos=0):
        self.data, self.bit = data, 8 * pos

    def get(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | ((self.data[self.bit // 8] >> (7 - self.bit % 8)) & 1)
            self.bit += 1
        return v

    def rice(self, k):
        """Skips one signed Rice code with parameter k (a unary prefix, then k bits)."""
        while self.get(1):
            pass
        self.get(k)

    def next_byte(self):
        return (self.bit + 7) // 8


def frames_start(als):
    """Offset of the first frame (after the fixed header, the PCM header and
    trailer, the CRC), the channel count and the word length."""
    assert als[:4] == b"ALS\0"
    channels = (als[12] << 8 | als[13]) + 1
    bits = 8 * ((als[14] >> 2 & 7) + 1)
    pos = 22
    assert not als[20] & 0x01, "no channel table expected"
    header = int.from_bytes(als[pos:pos + 4], "big")
    trailer = int.from_bytes(als[pos + 4:pos + 8], "big")
    pos += 8 + header + trailer
    if als[21] & 0x80:
        pos += 4
    return pos, channels, bits


def parse_block(als, pos, n, ra, fields, bits=16):
    """One block of an RLS-LMS stream with Rice codes (no -b, no -p); returns
    the offset of the next block and appends its RLS-LMS fields to
    `fields`."""
    r = Bits(als, pos)
    kind = r.get(1)
    if kind == 0:  # zero or constant block: the fields follow from the next byte
        constant = r.get(1)
        r.get(6)
        if constant:
            r.get(bits)
    else:
        r.get(1)  # js_block
        sub = 4 if r.get(1) else 1
        ks = [r.get(5 if bits > 16 else 4)]
        for _ in range(sub - 1):  # differences coded with parameter 0
            q = 0
            while r.get(1):
                q += 1
            ks.append(ks[-1] + (q // 2 if q % 2 == 0 else -(q + 1) // 2))
        assert r.get(1) == 0, "shift_lsbs must be 0"
        first = 3 if ra else 0  # order 10 counts: three first residuals
        if first:
            r.rice(bits - 4)
            r.rice(min(ks[0] + 3, 31))
            r.rice(min(ks[0] + 1, 31))
        length = n // sub
        for i, k in enumerate(ks):
            for _ in range(length - (first if i == 0 else 0)):
                r.rice(k)
    f = dict(joint=r.get(1), present=r.get(1), zero=als[pos] < 64)
    if f["present"]:
        f["flags"] = r.get(3)
        if f["flags"] & 1:
            f["rls"] = r.get(4)
            f["stages"] = r.get(3)
            f["orders"] = [r.get(5) for _ in range(f["stages"])]
        if f["flags"] & 2 and f.get("rls", 1):
            f["lambdas"] = [r.get(10), r.get(10)]
        if f["flags"] & 4:
            f["mus"] = [r.get(5) for _ in range(f["stages"])]
            f["step"] = r.get(3)
    fields.append(f)
    return r.next_byte()


def main():
    c = Checker()
    with WorkDir() as w:
        for channels in (1, 2):
            src = w.file("in%d.wav" % channels)
            pcm_gen.write_file(src, frames=3000, rate=44100, bits=16, channels=channels, signal="music", seed=3)
            for opts, ra in ((["-z2"], False), (["-z2", "-r-1"], True)):
                what = "%d channel(s) %s" % (channels, " ".join(opts))
                rc, _, err = w.run(opts + [os.path.basename(src), "out.als"])
                c.equal(rc, 0, what + ": exit status")
                als = read(w.file("out.als"))
                c.check(als[21] & 0x40, what + ": RLSLMS flag")
                pos, count, _ = frames_start(als)
                fields = []
                for frame, n in enumerate((2048, 3000 - 2048)):
                    if ra:
                        pos += 4  # ra_unit_size
                    for _ in range(count):
                        pos = parse_block(als, pos, n, ra, fields)
                c.equal(pos, len(als), what + ": the blocks end where the stream does")
                first = dict(fields[0])
                c.equal(first.pop("present"), 1, what + ": first block sends its set")
                first.pop("joint")
                first.pop("zero")
                c.equal(first, MODE2_EXTENSION, what + ": first block's extension")
                for i, f in enumerate(fields[1:], 1):
                    # A random-access frame sends its set again in its first block.
                    sends = ra and i % count == 0
                    c.equal(f["present"], 1 if sends else 0, what + ": extension of block %d" % i)
                    if sends:
                        c.equal(f.get("flags"), 7, what + ": flags of block %d" % i)
                if count == 2:
                    c.equal(fields[0]["joint"], fields[1]["joint"], what + ": the pair's blocks agree on the joint bit")

        # Identical channels take the difference mode (joint bit 1): the
        # second channel's residual is all zero, a zero block.
        src = w.file("twins.wav")
        pcm_gen.write_file(src, frames=3000, rate=44100, bits=16, channels=2, signal="identical", seed=3)
        rc, _, _ = w.run(["-z1", "twins.wav", "twins.als"])
        als = read(w.file("twins.als"))
        pos, _, _ = frames_start(als)
        fields = []
        for n in (2048, 952):
            for _ in range(2):
                pos = parse_block(als, pos, n, False, fields)
        c.equal(pos, len(als), "identical channels: the blocks end where the stream does")
        c.equal([(f["joint"], f["zero"]) for f in fields], [(1, False), (1, True)] * 2,
                "identical channels: joint bits and zero blocks")

        # -z3: the set of the rate class.
        for rate, want in ((96000, MODE3_EXTENSIONS[96000]), (192000, MODE3_EXTENSIONS[192000]),
                           (384000, MODE3_EXTENSIONS[192000])):
            what = "-z3 at %d Hz" % rate
            pcm_gen.write_file(w.file("hi.wav"), frames=5000, rate=rate, bits=24, channels=1, signal="music")
            rc, _, _ = w.run(["-z3", "hi.wav", "hi.als"])
            c.equal(rc, 0, what + ": exit status")
            als = read(w.file("hi.als"))
            pos, _, bits = frames_start(als)
            fields = []
            parse_block(als, pos, min(5000, int.from_bytes(als[15:17], "big") + 1), False, fields, bits)
            first = dict(fields[0])
            for key in ("joint", "present", "zero"):
                first.pop(key)
            c.equal(first, want, what + ": first block's extension")
    c.done()


if __name__ == "__main__":
    main()

"""Float streams as bytes: what a random-access block of a float stream holds
where the text can be read two ways, and how a float section whose MLZ data
does not decode ends the run."""
import os
import re
import struct

import pcm_gen
from cli_support import Checker, WorkDir, float_stream_with_broken_mlz, read


class Bits:
    """Most-significant-bit-first reader over bytes."""

    def __init__(self, data, pos=0):
        self.data, self.bit = data, pos * 8

    def get(self, n):
        v = 0
        for _ in range(n):
            v = (v << 1) | ((self.data[self.bit >> 3] >> (7 - (self.bit & 7))) & 1)
            self.bit += 1
        return v

    def rice(self, k):
        """A signed Rice code: unary prefix, then (k >= 1) a sign bit and k - 1 low bits."""
        q = 0
        while self.get(1):
            q += 1
        if k == 0:
            return -((q + 1) >> 1) if q & 1 else q >> 1
        sign = self.get(1)
        u = (q << (k - 1)) | self.get(k - 1)
        return u if sign else ~u


def float_wav(path, ks):
    """Mono float WAVE of the samples k / 32768."""
    words = [struct.unpack("<I", struct.pack("<f", k / 32768.0))[0] for k in ks]
    info = pcm_gen.build("wav", pcm_gen.pack_samples([words], 4), 1, 44100, 32, True, len(ks))
    with open(path, "wb") as f:
        f.write(info["data"])
    return info["header_size"]


def first_block_of_ra_stream(stream, header_size):
    """Position of channel 0's first block: the header (22 fixed bytes, the
    two sizes, the PCM header, the CRC), then the first unit's size field."""
    return 22 + 8 + header_size + 4 + 4


def main():
    c = Checker()
    with WorkDir() as w:
        # A random-access block of a float stream codes its first residual,
        # the first sample's integer part, with the parameter W - 4 = 28 of
        # the 32-bit sample word (not W_int - 4 = 20 of the 24-bit integer
        # parts); the first code parameter takes 5 bits (Rice) or 9 (BGMC)
        # either way. The samples are 16-bit values, so their integer parts
        # are those values, the first 12345.
        ks = [12345] + [int(9000 * ((i * 37) % 101 - 50) / 50) + i % 7 for i in range(1, 3000)]
        header = float_wav(w.file("e0.wav"), ks)
        for name, opts, ec_sub, first_bits in (("Rice", [], 1, 5), ("BGMC", ["-b"], 2, 9)):
            rc, _, err = w.run(opts + ["-r-1", "-o1", "-n256", "e0.wav", "e0.als"])
            c.check(rc == 0, "%s: encoding %r" % (name, err))
            stream = read(w.file("e0.als"))
            c.equal(stream[14] & 0x06, 0x06, "%s: resolution code 3 and the floating flag" % name)
            b = Bits(stream, first_block_of_ra_stream(stream, header))
            c.equal((b.get(1), b.get(1)), (1, 0), "%s: a normal block, no difference signal" % name)
            b.get(ec_sub)
            b.get(first_bits)
            c.equal(b.get(1), 0, "%s: no LSB shift" % name)
            b.rice(4)  # the one PARCOR index (coefficient table 0: parameter 4)
            c.equal(b.rice(28), 12345, "%s: e[0] with parameter 28" % name)
            rc, _, _ = w.run(["-x", "e0.als", "e0back.wav"])
            c.check(rc == 0 and read(w.file("e0back.wav")) == read(w.file("e0.wav")), "%s: decodes exactly" % name)

        # A float section whose MLZ data decodes to fewer bytes than its
        # samples need: " ERR(produced,expected)" on the standard output,
        # exit status 1, nothing under the output name.
        broken = float_stream_with_broken_mlz(w)
        with open(w.file("bad.als"), "wb") as f:
            f.write(broken)
        rc, out, err = w.run(["-x", "bad.als", "bad.wav"])
        m = re.fullmatch(rb" ERR\((\d+),(\d+)\)\n", out)
        c.check(rc == 1 and m is not None and int(m.group(1)) < int(m.group(2)),
                "broken MLZ data: %r %r %r" % (rc, out, err))
        c.check(not os.path.exists(w.file("bad.wav")), "broken MLZ data: no output file")
    c.done()


if __name__ == "__main__":
    main()

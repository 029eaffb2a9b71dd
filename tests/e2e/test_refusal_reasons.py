#!/usr/bin/env python3
"""Refusals say why, through the binary.

1. Inputs that are not supported sound files: exit status 2, the usual
   message "File type of %s is not supported!" and one line "Reason: ..." for
   each kind (format tag, float width, RIFX, RIFF of another form, a data
   chunk that ends early where the streamed-WAVE reading does not apply,
   depth, raw sizes, nothing recognisable); no output file.
2. Inputs that cannot be opened: exit status 1, "Unable to open file %s for
   reading!" and the system's reason (no such file, permission denied, a
   folder), when encoding and when decoding.

Usage: test_refusal_reasons.py <path-to-orvane20>
"""
import os
import struct

import pcm_gen
from cli_support import Checker, WorkDir


def riff(chunks, form=b"RIFF"):
    body = b"WAVE" + b"".join(chunks)
    return form + struct.pack("<I", len(body)) + body


def fmt(tag=1, channels=2, rate=44100, align=4, bits=16):
    return b"fmt " + struct.pack("<IHHIIHH", 16, tag, channels, rate, rate * align, align, bits)


def data(audio):
    return b"data" + struct.pack("<I", len(audio)) + audio


def cut(container, lose=3, **kwargs):
    d = pcm_gen.generate(container, frames=200, **kwargs)["data"]
    return d[:len(d) - lose]


AUDIO = bytes(range(256)) * 2

# name, file bytes, options, reason
UNSUPPORTED = [
    ("ima-adpcm.wav", riff([fmt(tag=0x11, bits=4), data(AUDIO)]), [], "format tag 0x0011 (not PCM or float)"),
    ("mp3-in-wave.wav", riff([fmt(tag=0x55), data(AUDIO)]), [], "format tag 0x0055 (not PCM or float)"),
    ("double.wav", riff([fmt(tag=3, channels=1, align=8, bits=64), data(AUDIO)]), [], "64-bit float samples"),
    ("rifx.wav", riff([fmt(), data(AUDIO)], form=b"RIFX"), [], "big-endian RIFF (RIFX)"),
    ("avi.wav", b"RIFF" + struct.pack("<I", 100) + b"AVI " + bytes(100), [], "RIFF form type 'AVI ' (not WAVE)"),
    ("w64-cut.w64", cut("w64"), [], "data chunk ends before its declared size"),
    ("aiff-cut.aif", cut("aiff"), [], "data chunk ends before its declared size"),
    ("rf64-cut.wav", cut("rf64"), [], "data chunk ends before its declared size"),
    ("bits-40.wav", riff([fmt(channels=1, align=5, bits=40), data(AUDIO)]), [], "40 bits per sample (1 to 32 supported)"),
    ("no-fmt.wav", riff([data(AUDIO)]), [], "no format chunk before the data chunk"),
    ("text.wav", b"These are not the samples you are looking for.\n", [],
     "not a WAVE, AIFF, AIFF-C, Sony Wave64 or RF64 file (headerless PCM needs -R)"),
    ("odd.raw", bytes(1001), ["-R", "-C2", "-W16"], "raw audio of 1001 bytes is not a whole number of 4-byte sample frames"),
    ("short.raw", bytes(100), ["-R", "-H200"], "raw header of 200 and trailer of 0 bytes do not fit in the file of 100 bytes"),
]


def main():
    c = Checker()
    with WorkDir() as w:
        for name, content, opts, reason in UNSUPPORTED:
            with open(w.file(name), "wb") as f:
                f.write(content)
            rc, out, err = w.run(opts + [name])
            want = "\nFile type of %s is not supported!\nReason: %s\n" % (name, reason)
            c.equal((rc, out, err.decode()), (2, b"", want), name)
            c.check(not os.path.exists(w.file(name.rsplit(".", 1)[0] + ".als")), "%s: no output" % name)

        # Open failures, encoding and decoding, with the system's words.
        os.mkdir(w.file("folder.wav"))
        os.mkdir(w.file("folder.als"))
        pcm_gen.write_file(w.file("locked.wav"), frames=100)
        os.chmod(w.file("locked.wav"), 0)
        with open(w.file("locked.als"), "wb") as f:
            f.write(b"ALS\0" + bytes(60))
        os.chmod(w.file("locked.als"), 0)
        cases = [(["missing.wav"], "missing.wav", "No such file or directory"),
                 (["-x", "missing.als"], "missing.als", "No such file or directory"),
                 (["folder.wav"], "folder.wav", "Is a directory"),
                 (["folder.wav", "out.als"], "folder.wav", "Is a directory"),
                 (["-x", "folder.als"], "folder.als", "Is a directory")]
        if os.geteuid() != 0:  # the superuser reads any file
            cases += [(["locked.wav"], "locked.wav", "Permission denied"),
                      (["-x", "locked.als"], "locked.als", "Permission denied")]
        for args, name, reason in cases:
            rc, out, err = w.run(args)
            want = "\nUnable to open file %s for reading!\nReason: %s\n" % (name, reason)
            c.equal((rc, err.decode()), (1, want), "open failure of %r" % args)
        os.chmod(w.file("locked.wav"), 0o644)
        os.chmod(w.file("locked.als"), 0o644)
    c.done()


if __name__ == "__main__":
    main()

"""MP4 files written by orvane20 list in AtomicParsley -T with the box tree
of an ALS file (ftyp, mdat, moov with mvhd, iods and the track down to
stsd, and the 'oafi' meta box when it is on), and a file that AtomicParsley
has tagged, with its movie box moved in front of the media data, still
restores byte for byte. Skipped when AtomicParsley is missing."""
import re
import subprocess

import pcm_gen
from cli_support import Checker, WorkDir, read, skip
from mp4_tools import atomicparsley

TRACK = [
    (0, "ftyp"), (0, "mdat"), (0, "moov"), (1, "mvhd"), (1, "iods"), (1, "trak"), (2, "tkhd"), (2, "mdia"),
    (3, "mdhd"), (3, "hdlr"), (3, "minf"), (4, "smhd"), (4, "dinf"), (5, "dref"), (6, "url "), (4, "stbl"),
    (5, "stsd"), (6, "mp4a"), (7, "esds"), (5, "stts"), (5, "stsz"), (5, "stsc"), (5, "stco"),
]
META = [(0, "meta"), (1, "hdlr"), (1, "data"), (1, "iloc")]
ATOM = re.compile(r"^(\s*)Atom (.{4}) @ \d+ of size: \d+, ends @ \d+")


def tree(tool, path):
    """AtomicParsley's exit status and the (depth, type) of every box it lists."""
    p = subprocess.run([tool, path, "-T"], capture_output=True)
    boxes = []
    for line in p.stdout.decode("utf-8", "replace").lstrip("\ufeff").splitlines():
        m = ATOM.match(line)
        if m:
            boxes.append((len(m.group(1)), m.group(2)))
    # Each level is indented further; the widths themselves are the tool's.
    level = {d: i for i, d in enumerate(sorted(set(d for d, _ in boxes)))}
    return p.returncode, [(level[d], t) for d, t in boxes]


def main():
    tool = atomicparsley()
    if not tool:
        skip("AtomicParsley is not installed")
    c = Checker()
    with WorkDir() as w:
        info = pcm_gen.write_file(w.file("a.wav"), frames=30000, bits=16, channels=2, signal="music", trailer=6)
        for opts, want in (([], TRACK), (["-r5"], TRACK), (["-OAFI"], TRACK + META), (["-OAFI", "-r2", "-u1"],
                                                                                       TRACK + META)):
            rc, _, err = w.run(opts + ["a.wav", "a.mp4"])
            c.equal((rc, err), (0, b""), "encode %r" % opts)
            rc, boxes = tree(tool, w.file("a.mp4"))
            c.equal((rc, boxes), (0, want), "AtomicParsley -T for %r" % opts)

        # Tagging: AtomicParsley writes a new file with moov first.
        w.run(["-r5", "a.wav", "a.mp4"])
        p = subprocess.run([tool, w.file("a.mp4"), "--title", "A title", "--artist", "An artist", "--output",
                            w.file("tagged.mp4")], capture_output=True)
        c.equal(p.returncode, 0, "AtomicParsley tags the file: %r" % p.stderr)
        rc, boxes = tree(tool, w.file("tagged.mp4"))
        c.check(boxes[:2] == [(0, "ftyp"), (0, "moov")] and (0, "mdat") in boxes, "tagged file has moov first")
        rc, _, err = w.run(["-x", "tagged.mp4", "tagged.wav"])
        c.equal((rc, err), (0, b""), "decode of the file tagged by AtomicParsley")
        if rc == 0:
            c.equal(read(w.file("tagged.wav")), info["data"], "tagged file restores byte for byte")
    c.done()


if __name__ == "__main__":
    main()

"""MP4 files written by orvane20 read in mutagen (python3-mutagen): length,
channel count, rate and sample size as the PCM file had them; a file tagged
by mutagen still restores byte for byte. Skipped when mutagen is missing."""
import json
import os
import subprocess

import pcm_gen
from cli_support import Checker, WorkDir, read, skip
from mp4_tools import mutagen_python

READ = """
import json, sys, mutagen.mp4
i = mutagen.mp4.MP4(sys.argv[1]).info
print(json.dumps([i.length, i.channels, i.sample_rate, i.bits_per_sample, i.codec]))
"""
TAG = """
import sys, mutagen.mp4
f = mutagen.mp4.MP4(sys.argv[1])
f["\\xa9nam"] = ["A title"]
f["\\xa9ART"] = ["An artist"]
f.save()
"""

FILES = [
    ("s16.wav", [], dict(frames=44100, rate=44100, bits=16, channels=2)),
    ("m8.wav", ["-r5"], dict(frames=20000, rate=8000, bits=8, channels=1)),
    ("h24.wav", ["-r2", "-u1"], dict(frames=50000, rate=96000, bits=24, channels=6)),
    ("w.w64", ["-g5", "-a"], dict(frames=30000, rate=48000, bits=24, channels=2, trailer=10)),
    ("o.wav", ["-OAFI", "-r1"], dict(frames=30000, rate=22050, bits=16, channels=3, extra=9)),
]


def main():
    py = mutagen_python()
    if not py:
        skip("python3-mutagen is not installed")
    c = Checker()
    with WorkDir() as w:
        for name, opts, kw in FILES:
            info = pcm_gen.write_file(w.file(name), signal="music", **kw)
            mp4 = w.file(name + ".mp4")
            rc, _, err = w.run(opts + [name, mp4])
            c.equal((rc, err), (0, b""), "encode %s %r" % (name, opts))
            p = subprocess.run([py, "-c", READ, mp4], capture_output=True, text=True)
            if p.returncode != 0:
                c.check(False, "mutagen reads %s: %s" % (name, p.stderr.strip()))
                continue
            length, channels, rate, bits, codec = json.loads(p.stdout)
            c.check(abs(length - kw["frames"] / kw["rate"]) < 1e-6, "%s: length %r" % (name, length))
            c.equal((channels, rate, bits, codec), (kw["channels"], kw["rate"], kw["bits"], "mp4a.40.36"),
                    "%s: channels, rate, bits, codec" % name)

            p = subprocess.run([py, "-c", TAG, mp4], capture_output=True, text=True)
            c.equal(p.returncode, 0, "mutagen tags %s: %s" % (name, p.stderr.strip()))
            back = w.file(name + ".back")
            rc, _, err = w.run(["-x", mp4, back])
            c.equal((rc, err), (0, b""), "decode of %s tagged by mutagen" % name)
            if rc == 0:
                c.equal(read(back), info["data"], "%s tagged by mutagen restores byte for byte" % name)
            os.remove(mp4)
    c.done()


if __name__ == "__main__":
    main()

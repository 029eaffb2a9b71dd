"""Guards the encoder's output bytes: fixed inputs coded with fixed options must
give exactly the stored streams. Speed work must not change a single byte; a
deliberate change of the coded output updates the digests here (run with
--print to see the new ones)."""
import hashlib
import os
import subprocess
import sys

import pcm_gen
from cli_support import binary, temp_dir

INPUTS = {
    "music16": dict(frames=60000, rate=44100, bits=16, channels=2, signal="music", seed=7),
    "music24": dict(frames=40000, rate=96000, bits=24, channels=3, signal="music", seed=8),
    "music6": dict(frames=30000, rate=48000, bits=16, channels=6, signal="music", seed=9),
    "float": dict(frames=30000, rate=48000, channels=2, signal="mixed", floating=True, seed=10),
}
CASES = [
    ("music16", []),
    ("music16", ["-7"]),
    ("music16", ["-g5", "-a", "-o1023", "-n20480", "-r5", "-u0"]),
    ("music24", ["-7"]),
    ("music24", ["-g3", "-b", "-l", "-m3,1,2", "-r-1", "-u1"]),
    # Long-term prediction and the two methods mode (groups of two channels).
    ("music16", ["-7", "-p", "-t2"]),
    ("music6", ["-7", "-p", "-t2"]),
    ("music6", ["-s3", "-p", "-g2", "-r1", "-u0"]),
    ("float", []),
    ("float", ["-f5", "-r-1", "-n1024"]),
    ("music16", ["-z3"]),
    # --best: the search's block choices.
    ("music16", ["--best"]),
    ("music6", ["--best", "-r5"]),
]
EXPECTED = {
    "music16 ": "5553f4d93c770378cd1460e37004a748fc3e2a8a56b64bb4779434229640f155",
    "music16 -7": "bc451aa46c131493177df707413d5170f0bd2ac35e34fe3cee64090a89eb56d3",
    "music16 -g5 -a -o1023 -n20480 -r5 -u0": "e3fccfc5971fa127270c579f1cf84489fda59252c1836f2e4d93a065138c850f",
    "music24 -7": "b2d0309979173f6e7d9eb2f53983d02fa5d61d773e2062471882f84b4dab4449",
    "music24 -g3 -b -l -m3,1,2 -r-1 -u1": "2b00450b0e06c69f3a8cf3241a8432bb31453f40c7880fd10ba7794f7afbea55",
    "music16 -7 -p -t2": "ea62290b4ce12181e335f148380f565385755b6b5618350f539c7159e65b3403",
    "music6 -7 -p -t2": "741ac65e8ee1863c0d1c67fb104998d926cd8ee3adb007e6658ce7b51083f8c3",
    "music6 -s3 -p -g2 -r1 -u0": "aac7a3723cc27b98d4a4ba5564e1c1b63b7bce99196921018388efbe37e16dea",
    "float ": "850de653f6e470de376668f224ff3084af5e98dcecda7a526e6883388794e44f",
    "float -f5 -r-1 -n1024": "8592e77e2a6dc42b576047935abc963783597be8e756111d165ec5f3e21243ae",
    "music16 -z3": "e6e538705ef0dfa11477290726cae6d990fde0cfd5e7b4c072cbd11e2d364d8f",
    "music16 --best": "0f73346dc8f80bdfe46384a348b7355cd4a80bc42766c9440c25913df4b79f95",
    "music6 --best -r5": "ef4b7d6c8e213ddded0408c97cee1b4f38ab9cf8c0859fc835e0eef5d6249d66",
}


def main():
    binpath = binary()
    show = "--print" in sys.argv
    failed = 0
    with temp_dir("orvane20-sum-") as tmp:
        for name, kwargs in INPUTS.items():
            pcm_gen.write_file(os.path.join(tmp, name + ".wav"), **kwargs)
        for name, opts in CASES:
            out = os.path.join(tmp, "out.als")
            subprocess.run([binpath] + opts + [os.path.join(tmp, name + ".wav"), out], check=True,
                           capture_output=True)
            with open(out, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            key = "%s %s" % (name, " ".join(opts))
            if show:
                print('    "%s": "%s",' % (key, digest))
            elif EXPECTED.get(key) != digest:
                print("FAIL %s: output digest %s, stored %s" % (key, digest, EXPECTED.get(key)))
                failed += 1
    if not show:
        print("output checksums: %d passed, %d failed" % (len(CASES) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

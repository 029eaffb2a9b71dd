"""Every kind of input file restores byte for byte after compression and -x:
all containers, widths, channel counts, rates and signal kinds, crossed with
a few option sets (the option sets themselves are crossed in
test_roundtrip_options.py), as bare streams and through MP4 files."""
import os
import shutil
import sys
import tempfile

import cli_support as rs

FILES = [
    # name, generator arguments
    ("mono8.wav", dict(frames=6000, rate=8000, bits=8, channels=1, signal="music")),
    ("stereo16.wav", dict(frames=9000, rate=44100, bits=16, channels=2, signal="music")),
    ("stereo24.wav", dict(frames=9000, rate=48000, bits=24, channels=2, signal="sweep")),
    ("stereo32.wav", dict(frames=5000, rate=96000, bits=32, channels=2, signal="noise")),
    ("three16.wav", dict(frames=5000, rate=22050, bits=16, channels=3, signal="music")),
    ("six24.wav", dict(frames=5000, rate=48000, bits=24, channels=6, signal="music")),
    ("eight16.wav", dict(frames=4000, rate=44100, bits=16, channels=8, signal="music")),
    ("hi192.wav", dict(frames=9000, rate=192000, bits=24, channels=2, signal="sweep")),
    ("silence.wav", dict(frames=5000, bits=16, channels=2, signal="silence")),
    ("dc.wav", dict(frames=5000, bits=16, channels=2, signal="dc")),
    ("square8.wav", dict(frames=5000, bits=8, channels=2, signal="square")),
    ("square16.wav", dict(frames=5000, bits=16, channels=2, signal="square")),
    ("square32.wav", dict(frames=5000, bits=32, channels=1, signal="square")),
    ("noise16.wav", dict(frames=5000, bits=16, channels=2, signal="noise")),
    ("twins.wav", dict(frames=5000, bits=16, channels=2, signal="identical")),
    ("one.wav", dict(frames=1, bits=16, channels=2, signal="music")),
    ("one8.wav", dict(frames=1, bits=8, channels=1, signal="noise")),
    ("empty.wav", dict(frames=0, bits=16, channels=2, signal="music", trailer=100)),
    ("chunks.wav", dict(frames=4000, bits=16, channels=2, signal="music", extra=27, trailer=33)),
    ("bits20.wav", dict(frames=5000, bits=20, channels=2, signal="music")),
    ("ext24.wav", dict(container="wavex", frames=5000, bits=24, channels=2, signal="music")),
    ("ext20.wav", dict(container="wavex", frames=5000, bits=20, channels=6, signal="music")),
    ("ext16x8.wav", dict(container="wavex", frames=3000, bits=16, channels=8, signal="noise")),
    ("aiff16.aif", dict(frames=5000, bits=16, channels=2, signal="music", extra=5)),
    ("aiff8.aif", dict(frames=5000, bits=8, channels=1, signal="music")),
    ("aiff24.aif", dict(frames=5000, bits=24, channels=3, signal="sweep", trailer=10)),
    ("w64_16.w64", dict(frames=5000, bits=16, channels=2, signal="music", trailer=20)),
    ("w64_24.w64", dict(frames=5000, bits=24, channels=6, signal="music")),
    ("rf64_16.wav", dict(container="rf64", frames=5000, bits=16, channels=2, signal="music")),
    ("rf64_32.wav", dict(container="rf64", frames=3000, bits=32, channels=1, signal="noise")),
    ("raw16.raw", dict(frames=5000, bits=16, channels=2, signal="music", raw_header=100, raw_trailer=4)),
    ("raw24msb.raw", dict(frames=5000, bits=24, channels=3, signal="music", msb_first=True)),
    ("raw8.raw", dict(frames=3000, bits=8, channels=1, signal="square")),
    # 32-bit float in every container (raw with -S1, in either byte order):
    # the mixed content runs through silence, 16- and 24-bit values, k * A,
    # gain-scaled values, random bit patterns (NaNs with payloads, infinities,
    # denormals, -0, values far beyond +-1) and music; then each kind alone.
    ("float.wav", dict(frames=12000, floating=True, channels=2, signal="mixed")),
    ("float_ext.wav", dict(container="wavex", frames=12000, floating=True, channels=3, signal="mixed", seed=2)),
    ("float.w64", dict(frames=12000, floating=True, channels=2, signal="mixed", seed=3, trailer=12)),
    ("float_rf64.wav", dict(container="rf64", frames=12000, floating=True, channels=1, signal="mixed", seed=4)),
    ("float.raw", dict(frames=12000, floating=True, channels=2, signal="mixed", seed=5, raw_header=20,
                       raw_trailer=3)),
    ("float_msb.raw", dict(frames=12000, floating=True, channels=2, signal="mixed", seed=6, msb_first=True)),
    ("float_patterns.wav", dict(frames=5000, floating=True, channels=2, signal="patterns")),
    ("float_steps16.wav", dict(frames=5000, floating=True, channels=2, signal="steps16")),
    ("float_steps24.wav", dict(frames=5000, floating=True, channels=2, signal="steps24")),
    ("float_multiples.wav", dict(frames=5000, floating=True, channels=2, signal="multiples")),
    ("float_gained.wav", dict(frames=5000, floating=True, channels=2, signal="gained")),
    ("float_silence.wav", dict(frames=5000, floating=True, channels=2, signal="silence")),
    ("float_music.wav", dict(frames=5000, rate=96000, floating=True, channels=6, signal="music")),
    ("float_one.wav", dict(frames=1, floating=True, channels=2, signal="patterns")),
    ("float_empty.wav", dict(frames=0, floating=True, channels=2, signal="music", trailer=9)),
]

OPTION_SETS = [[], ["-g3", "-a"], ["-b", "-g5", "-r-1"], ["-7"], ["-p", "-t2", "-g3", "-r-1"], ["-s2", "-p", "-b"],
               ["-z1"], ["-z2", "-r-1"], ["-z3", "-p", "-b"], ["-z4", "-r5", "-p"]]
# Through an MP4 file: without random access (one sample), with the unit
# sizes in front of the units (-u0) or in the header table (-u1), with the
# 'oafi' record, the strongest preset, and the tools. Wave64 and RF64 files always get
# the 'oafi' record.
MP4_OPTION_SETS = [[], ["-r5"], ["-r-1", "-u1"], ["-OAFI"], ["-OAFI", "-r2", "-u1"], ["-7"], ["-p", "-t2", "-r5"],
                   ["-z2", "-r5"]]
# An MP4 track cannot hold a stream without samples (its tables need one).
NOT_IN_MP4 = {"empty.wav", "float_empty.wav"}


def main():
    tmp = tempfile.mkdtemp(prefix="orvane20-files-")
    try:
        cases = []
        for name, kwargs in FILES:
            path, info, inopts = rs.make_file(tmp, name, **kwargs)
            for i, opts in enumerate(OPTION_SETS):
                cases.append(("%s-%d" % (name, i), path, opts, inopts))
            if name not in NOT_IN_MP4:
                for i, opts in enumerate(MP4_OPTION_SETS):
                    cases.append(("%s-mp4-%d" % (name, i), path, opts, inopts, ".mp4"))
        return rs.run_cases(cases, "round trips of files")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

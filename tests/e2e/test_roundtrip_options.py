"""Every option set that changes the stream restores byte for byte, with Rice
codes and again with BGMC (-b), each also with long-term prediction (-p), on
a few representative files; multi-channel coding (-s#, -t#) on files of 2 to
8 channels, with groups that divide the channel count and groups that do
not, crossed with block switching, -p, -b, random access (each -u) and the
preset; and every -f mode on float files. Each with -j1 and again with 2, 3
and all cores: the same stream, and its decoding with each restores the file
too."""
import shutil
import sys
import tempfile

import cli_support as rs

OPTION_SETS = [
    [], ["-g1"], ["-g2"], ["-g3"], ["-g4"], ["-g5"], ["-i"],
    ["-a", "-o0"], ["-a", "-o1"], ["-a", "-o2"], ["-a", "-o3"], ["-a", "-o32"], ["-a", "-o100"],
    ["-a", "-o1023"], ["-o0"], ["-o1"], ["-o3"], ["-o100"],
    ["-n32"], ["-n1000"], ["-n65536"], ["-n32", "-g5"],
    ["-r-1"], ["-r5", "-u0"], ["-r5", "-u1"], ["-r5", "-u2"], ["-r-1", "-u1", "-g4"], ["-r1", "-n32", "-u0"],
    ["-e"], ["-l"], ["-g5", "-a", "-o1023", "-l", "-n20480"],
    # RLS-LMS: every mode, with and without random access and LTP; -s and -t
    # are ignored under -z, block switching and orders do not apply.
    ["-z1"], ["-z2"], ["-z3"], ["-z4"], ["-z5"], ["-z-1"],
    ["-z1", "-r5"], ["-z2", "-r-1", "-u1"], ["-z3", "-r5", "-u2"], ["-z4", "-r-1"],
    ["-z1", "-p"], ["-z2", "-p", "-r5"], ["-z3", "-p", "-r-1"], ["-z4", "-p"],
    ["-z2", "-i"], ["-z3", "-s2"], ["-z1", "-t2"], ["-z2", "-g5", "-a", "-o1023", "-l"],
    ["-z3", "-n32", "-r-1"], ["-z4", "-n65536"], ["-z2", "-e"],
]
PRESETS = [["-7"], ["-7", "-r4"], ["-7", "-r5"], ["-7", "-e", "-u1", "-r2"], ["-7", "-z3", "-p"]]

FILES = [
    ("music16.wav", dict(frames=30000, rate=44100, bits=16, channels=2, signal="music")),
    ("music24.wav", dict(frames=20000, rate=48000, bits=24, channels=3, signal="music", trailer=7)),
    ("bits20.wav", dict(frames=20000, rate=44100, bits=20, channels=2, signal="music")),
    ("noise8.wav", dict(frames=9000, rate=8000, bits=8, channels=1, signal="noise")),
]
# Files for multi-channel coding, and what is crossed with each -s# and -t#.
MULTICHANNEL = [
    ("mc2.wav", dict(frames=8000, rate=44100, bits=16, channels=2, signal="music")),
    ("mc3.wav", dict(frames=8000, rate=48000, bits=24, channels=3, signal="music")),
    ("mc4.wav", dict(frames=8000, rate=96000, bits=16, channels=4, signal="music")),
    ("mc6.wav", dict(frames=6000, rate=48000, bits=24, channels=6, signal="music", trailer=3)),
    ("mc8.wav", dict(frames=5000, rate=192000, bits=16, channels=8, signal="music")),
]
MC_EXTRAS = [[], ["-g3", "-a", "-p"], ["-r1", "-u0"], ["-r1", "-u1", "-b"], ["-r-1", "-u2", "-g2", "-p"]]
MC_PRESETS = [["-7", "-p", "-t2"], ["-7", "-s2"], ["-7", "-p", "-t1", "-r2", "-u1"]]


def group_values(channels):
    """-s#/-t# values: dividing the channel count, not dividing it, above it."""
    return sorted({1, 2, 3, 4, channels, channels + 1})


# Float files: every -f mode (6 and 7 with a gain: the generator's, a
# decimal one and a negative one), each plainly, with random access (units of
# several frames, and every frame), and with -7.
FLOAT_MODES = [["-f0"], ["-f1"], ["-f2"], ["-f3"], ["-f4"], ["-f5"], ["-f6", "0x801234"], ["-f7", "0x801234"],
               ["-f6", "1.3"], ["-f7", "-0.75"]]
FLOAT_VARIANTS = [[], ["-r1", "-n1024"], ["-r-1", "-n1000", "-u1"], ["-7"]]
FLOAT_FILES = [
    ("fmixed.wav", dict(frames=12000, floating=True, channels=2, signal="mixed", seed=9), []),
    ("fgained.wav", dict(container="wavex", frames=9000, floating=True, channels=2, signal="gained"), []),
    ("fmultiples.w64", dict(frames=9000, floating=True, channels=3, signal="multiples"), ["-m3,1,2"]),
    ("fpatterns.raw", dict(frames=6000, floating=True, channels=1, signal="patterns", msb_first=True), []),
]
REARRANGE = [
    ("four.wav", dict(frames=8000, bits=16, channels=4, signal="music"), ["-m4,3,2,1"]),
    ("six.wav", dict(frames=8000, bits=24, channels=6, signal="music"), ["-m2,1,6,5,3,4"]),
    ("six_bad.wav", dict(frames=8000, bits=16, channels=6, signal="music"), ["-m1,1,2,3,4,5"]),
]


def main():
    tmp = tempfile.mkdtemp(prefix="orvane20-opts-")
    try:
        cases = []
        for name, kwargs in FILES:
            path, _, inopts = rs.make_file(tmp, name, **kwargs)
            for i, opts in enumerate(OPTION_SETS):
                cases.append(("%s-r%d" % (name, i), path, opts, inopts))
                cases.append(("%s-b%d" % (name, i), path, ["-b"] + opts, inopts))
                cases.append(("%s-pr%d" % (name, i), path, ["-p"] + opts, inopts))
                cases.append(("%s-pb%d" % (name, i), path, ["-p", "-b"] + opts, inopts))
            for i, opts in enumerate(PRESETS):
                cases.append(("%s-p%d" % (name, i), path, opts, inopts))
        for name, kwargs in MULTICHANNEL:
            path, info, inopts = rs.make_file(tmp, name, **kwargs)
            for v in group_values(info["channels"]):
                for mode in ("-s", "-t"):
                    for i, opts in enumerate(MC_EXTRAS):
                        cases.append(("%s%s%d-%d" % (name, mode, v, i), path, ["%s%d" % (mode, v)] + opts, inopts))
            for i, opts in enumerate(MC_PRESETS):
                cases.append(("%s-mp%d" % (name, i), path, opts, inopts))
        for name, kwargs, mopts in REARRANGE:
            path, _, inopts = rs.make_file(tmp, name, **kwargs)
            for i, opts in enumerate([[], ["-g3", "-a"], ["-b", "-r-1"], ["-7"], ["-s2", "-p"], ["-t3", "-g2"]]):
                cases.append(("%s-%d" % (name, i), path, mopts + opts, inopts))
        for name, kwargs, more in FLOAT_FILES:
            path, _, inopts = rs.make_file(tmp, name, **kwargs)
            for i, mode in enumerate(FLOAT_MODES):
                for j, opts in enumerate(FLOAT_VARIANTS):
                    cases.append(("%s-f%d-%d" % (name, i, j), path, mode + opts + more, inopts))
        return rs.run_cases(cases, "round trips of option sets", rs.THREADS)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""Exact report lines: PCM properties, stream properties, statistics, CRC status and progress."""
import os
import struct

import pcm_gen
from cli_support import Checker, WorkDir, read, write_wav


def percentages(*values):
    """The progress display after "  0%": each value overwrites the previous one."""
    return "".join("\b\b\b\b%3d%%" % p for p in values)


# 216 frames (441000 samples of 2048): steps of 10.
PROGRESS_216 = percentages(10, 20, 30, 40, 50, 60, 70, 80, 90, 100)
# 3000 frames: steps of 2.
PROGRESS_3000 = percentages(*range(2, 101, 2))


def split_timing(text):
    """Removes the final processing-time line; returns (rest, line)."""
    head, sep, tail = text.rpartition("\nProcessing took ")
    return head, sep + tail


def audio_block(channels, bits, rate, samples):
    return ("\nAudio Properties"
            "\n  Sample type   : int"
            "\n  Resolution    : %d bit"
            "\n  Sample Rate   : %d Hz"
            "\n  Channels      : %d ch"
            "\n  Samples/Chan. : %d"
            "\n  Duration      : %.1f sec\n" % (bits, rate, channels, samples, samples / rate))


def main():
    c = Checker()
    with WorkDir() as w:
        wav = write_wav(w.file("a.wav"), channels=2, rate=44100, bits=16, frames=441000)

        # -I on a PCM file.
        rc, out, err = w.run(["-I", "a.wav"])
        want = ("\nInfo on a.wav\n" + audio_block(2, 16, 44100, 441000) +
                "\nFormat Properties"
                "\n  File Type    : WAVE"
                "\n  Byte Order   : LSB first"
                "\n  Header Size  : 44 bytes"
                "\n  Trailer Size : 0 bytes\n")
        c.equal((rc, out.decode(), err), (0, want, b""), "PCM report")
        c.check(not os.path.exists(w.file("a.als")), "-I creates no output")

        # A verbose encoding, whole output but the timing line.
        rc, out, err = w.run(["-v", "a.wav"])
        c.equal((rc, err), (0, b""), "verbose encoding status")
        pcm, als = os.path.getsize(wav), os.path.getsize(w.file("a.als"))
        ratio = pcm / als
        want = ("\nPCM file: a.wav\nALS file: a.als\n\nEncoding...   0%" + PROGRESS_216 + " done\n"
                "\nAudio format : int / 16 bit / 44100 Hz / 2 ch"
                "\nBit rate     : 1411.2 kbit/s"
                "\nPlaying time : 10.0 sec"
                "\nPCM file size: %d bytes"
                "\nALS file size: %d bytes"
                "\nCompr. ratio : %.3f (%.2f %%)"
                "\nAverage bps  : %.3f"
                "\nAverage rate : %.1f kbit/s\n" % (pcm, als, ratio, 100 / ratio, 16 / ratio, 1411200 / (ratio * 1000)))
        body, timing = split_timing(out.decode())
        c.equal(body, want, "verbose encoding output")
        c.check(timing.startswith("\nProcessing took ") and timing.endswith(" x real-time)\n"), "timing line")
        c.check(als < pcm, "the stream is smaller than the PCM file")

        # The stream report.
        codec = ("\nCodec Properties"
                 "\n  Frame Length  : %d"
                 "\n  BS Level      : %d"
                 "\n  Pred. Order   : %s"
                 "\n  Random Access : %s"
                 "\n  BGMC Coding   : %s"
                 "\n  Joint Stereo  : yes"
                 "\n  MCC enabled   : %s"
                 "\n  LTP enabled   : %s\n")
        fmt = ("\nFormat Properties"
               "\n  Orig. Format  : WAVE"
               "\n  Byte Order    : LSB first"
               "\n  Header Size   : 44 bytes"
               "\n  Trailer Size  : 0 bytes\n")
        rc, out, err = w.run(["-x", "-I", "a.als"])
        want = ("\nInfo on a.als\n" + audio_block(2, 16, 44100, 441000) +
                codec % (2048, 0, "10", "no (0 frames)", "no", "no", "no") + fmt)
        c.equal((rc, out.decode(), err), (0, want, b""), "stream report")
        c.check(not os.path.exists(w.file("a.wav.out")), "nothing written")

        # A verbose decoding: report, file lines, progress, CRC status.
        rc, out, err = w.run(["-x", "-v", "a.als", "b.wav"])
        body, _ = split_timing(out.decode())
        want = (audio_block(2, 16, 44100, 441000) + codec % (2048, 0, "10", "no (0 frames)", "no", "no", "no") + fmt +
                "\nALS file: a.als\nPCM file: b.wav\n\nDecoding...   0%" + PROGRESS_216 +
                " done\n\nCRC status: ok\n")
        c.equal((rc, body, err), (0, want, b""), "verbose decoding output")
        c.equal(read(w.file("b.wav")), read(wav), "decoded file identical")

        # Preset and random access show in the stream report.
        small = write_wav(w.file("s.wav"), channels=2, rate=44100, bits=16, frames=50000)
        rc, _, _ = w.run(["-7", "-r4", "s.wav", "s7.als"])
        rc2, out, _ = w.run(["-x", "-I", "s7.als"])
        want = ("\nInfo on s7.als\n" + audio_block(2, 16, 44100, 50000) +
                codec % (17408, 5, "1023 (max)", "yes (1 frames)", "yes", "no", "no") + fmt)
        c.equal((rc, rc2, out.decode()), (0, 0, want), "-7 -r4 stream report")
        # The tools show in the stream report: -p, -t# (joint stereo kept).
        for opts, mcc, ltp in ((["-p"], "no", "yes"), (["-t2"], "yes", "no"), (["-p", "-t1"], "yes", "yes")):
            rc, _, _ = w.run(opts + ["s.wav", "tools.als"])
            rc2, out, _ = w.run(["-x", "-I", "tools.als"])
            want = ("\nInfo on tools.als\n" + audio_block(2, 16, 44100, 50000) +
                    codec % (2048, 0, "10", "no (0 frames)", "no", mcc, ltp) + fmt)
            c.equal((rc, rc2, out.decode()), (0, 0, want), "stream report of %r" % opts)
        rc, _, _ = w.run(["-e", "s.wav", "se.als"])
        rc2, out, _ = w.run(["-x", "-v", "se.als", "se.wav"])
        c.check(rc == 0 and rc2 == 0 and "\n\nCRC status: n/a\n" in out.decode(), "no CRC: n/a")
        c.equal(read(w.file("se.wav")), read(small), "-e stream decodes exactly")

        # The statistics of a float file name the integer resolution too.
        pcm_gen.write_file(w.file("f.wav"), seconds=0.25, bits=32, channels=2, rate=48000, signal="music",
                           floating=True)
        rc, out, _ = w.run(["-v", "f.wav"])
        c.check(rc == 0 and "\nAudio format : float / 32 bit (int 24 bit) / 48000 Hz / 2 ch\n" in out.decode(),
                "float statistics line")
        rc, out, _ = w.run(["-x", "-v", "f.als", "f2.wav"])
        c.check(rc == 0 and "\n  Sample type   : float\n  Resolution    : 32 bit (int 24 bit)\n" in out.decode(),
                "float stream properties when decoding")
        c.equal(read(w.file("f2.wav")), read(w.file("f.wav")), "float stream decodes exactly")

        # 3000 frames: steps of 2, ending with 100%, both directions.
        write_wav(w.file("p.wav"), channels=1, rate=8000, bits=16, frames=3000 * 32)
        rc, out, _ = w.run(["-v", "-n32", "p.wav"])
        c.check(rc == 0 and ("Encoding...   0%" + PROGRESS_3000 + " done\n") in out.decode(),
                "encoding progress of 3000 frames")
        rc, out, _ = w.run(["-v", "-x", "p.als", "p2.wav"])
        c.check(rc == 0 and ("Decoding...   0%" + PROGRESS_3000 + " done\n") in out.decode(),
                "decoding progress of 3000 frames")

        # An empty stream: no file lines, no "Decoding...", then " done"; the file is restored exactly.
        empty = write_wav(w.file("e.wav"), frames=0)
        rc, out, _ = w.run(["-v", "e.wav"])
        c.check(rc == 0 and "Encoding...   0%\b\b\b\b100% done\n" in out.decode(), "empty encoding ends at 100%")
        c.check("\nCompr. ratio : " in out.decode(), "empty encoding statistics")
        rc, out, _ = w.run(["-v", "-x", "e.als", "e2.wav"])
        body, _ = split_timing(out.decode())
        c.check(rc == 0 and body.endswith("\n  Trailer Size  : 0 bytes\n done\n\nCRC status: ok\n"),
                "empty decoding lines: %r" % body[-120:])
        c.equal(read(w.file("e2.wav")), read(empty), "empty stream restored")

        # A stream whose stored CRC was altered.
        data = bytearray(read(w.file("s7.als")))
        hs, ts = struct.unpack(">II", data[22:30])
        pos = 30 + hs + ts
        data[pos] ^= 0x01
        with open(w.file("bad.als"), "wb") as f:
            f.write(data)
        rc, out, err = w.run(["-x", "bad.als", "bad.wav"])
        c.equal((rc, out, err), (2, b"", b"\nDECODING ERROR: CRC failed for bad.als\n"), "quiet CRC failure")
        rc, out, err = w.run(["-x", "-v", "bad.als", "bad2.wav"])
        body, _ = split_timing(out.decode())
        c.check(rc == 2 and body.endswith(" done\n\nCRC status: FAILED!\n") and err == b"", "verbose CRC failure")
    c.done()


if __name__ == "__main__":
    main()

"""The coders compared by the benchmark and how each one is run.

A Mode is one coder with one set of options. Its encode and decode commands
take (input, output) paths. 'exact' says whether the coder promises to restore
the original file byte for byte (orvane20 -x does; flac and wavpack write a
WAVE header of their own making, so they are compared file-wise and audio-wise).
"""
import os

import measure
import signals
import wavefile

# Options of orvane20 that add coding tools on top of -7, in the order they
# are tried: long-term prediction, two-methods multi-channel coding, RLS-LMS.
ORVANE_TOOL_CANDIDATES = ("-p", "-t2", "-z3")


class Mode:
    def __init__(self, name, family, ext, encode, decode, exact):
        self.name = name
        self.family = family
        self.ext = ext
        self.encode = encode
        self.decode = decode
        self.exact = exact


def orvane_mode(exe, options):
    name = " ".join(["orvane20"] + options) if options else "orvane20 (default)"
    return Mode(name, "orvane20", ".als",
                lambda i, o: [exe] + options + [i, o],
                lambda i, o: [exe, "-x", i, o], exact=True)


def flac_mode(level):
    return Mode("flac %s" % level, "flac", ".flac",
                lambda i, o: ["flac", level, "-s", "-f", "-o", o, i],
                lambda i, o: ["flac", "-d", "-s", "-f", "-o", o, i], exact=False)


def wavpack_mode(options):
    return Mode("wavpack %s" % " ".join(options), "wavpack", ".wv",
                lambda i, o: ["wavpack"] + options + ["-q", "-y", i, "-o", o],
                lambda i, o: ["wvunpack", "-q", "-y", i, "-o", o], exact=False)


def reference_modes():
    return [flac_mode("-5"), flac_mode("-8"),
            wavpack_mode(["-h"]), wavpack_mode(["-hh"]), wavpack_mode(["-hh", "-x6"])]


def _probe_file(workdir):
    """A one-second stereo 16-bit file for checking that orvane20 works."""
    path = os.path.join(workdir, "probe.wav")
    rate, bits, ch = 44100, 16, 2
    samples = signals.sweep(rate, bits, ch, rate)
    wavefile.write(path, rate, bits, ch, wavefile.pack_samples(samples, bits))
    return path


def _round_trip(exe, options, src, workdir, tag):
    """Encodes and decodes src; returns (compressed bytes or None, problem text)."""
    enc = os.path.join(workdir, "probe-%s.als" % tag)
    dec = os.path.join(workdir, "probe-%s.wav" % tag)
    r = measure.run([exe] + options + [src, enc], timeout=120)
    if not r.ok:
        return None, "encoding failed (%s)" % r.message
    r = measure.run([exe, "-x", enc, dec], timeout=120)
    if not r.ok:
        return None, "decoding failed (%s)" % r.message
    if not wavefile.same_file(src, dec):
        return None, "restored file differs from the original"
    with open(enc, "rb") as f:
        return f.read(), ""


def probe_orvane(exe, workdir, tools=None):
    """Finds out which orvane20 modes can be measured.

    Returns (modes, notes). Without a working orvane20 the list is empty and
    the notes say why. tools: None to detect the tool options (an option is
    taken when a round trip with it succeeds and it changes the stream), or
    an explicit list of options.
    """
    notes = []
    if not exe or not os.access(exe, os.X_OK):
        return [], ["orvane20 not measured: no program at %s" % exe]
    src = _probe_file(workdir)
    plain, why = _round_trip(exe, [], src, workdir, "default")
    if plain is None:
        return [], ["orvane20 not measured: %s" % why]
    modes = [orvane_mode(exe, []), orvane_mode(exe, ["-7"])]
    best, why = _round_trip(exe, ["-7"], src, workdir, "7")
    if best is None:
        notes.append("orvane20 -7 fails on the probe file: %s" % why)
    if tools is None:
        tools = []
        if best is not None:
            for opt in ORVANE_TOOL_CANDIDATES:
                data, why = _round_trip(exe, ["-7", opt], src, workdir, opt.strip("-"))
                if data is None:
                    notes.append("orvane20 -7 %s left out: %s" % (opt, why))
                elif data == best:
                    notes.append("orvane20 -7 %s left out: the option changes nothing yet" % opt)
                else:
                    tools.append(opt)
    if tools:
        modes.append(orvane_mode(exe, ["-7"] + list(tools)))
    return modes, notes

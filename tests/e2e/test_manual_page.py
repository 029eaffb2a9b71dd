#!/usr/bin/env python3
"""The manual page and the bash completion.

1. doc/orvane20.1 describes every option the help text lists and every
   option of everyday use, has the exit status and examples sections, and
   man renders it without a warning (when man is installed).
2. `cmake --install` of the build puts the program, the manual page and the
   completion in their places under the prefix.
3. The completion offers the options after "-", compressed files after -x
   or --test and PCM files otherwise.
4. The README points to both.

Usage: test_manual_page.py <path-to-orvane20>
"""
import os
import re
import shutil
import subprocess

from cli_support import Checker, WorkDir, binary

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MANUAL = os.path.join(SOURCE, "doc", "orvane20.1")
COMPLETION = os.path.join(SOURCE, "doc", "orvane20.bash-completion")
EVERYDAY = ["--batch", "--test", "--help", "--version", "--result-line", "-j", "--best"]


def options_of_help():
    out = subprocess.run([binary(), "-h"], capture_output=True).stdout.decode()
    return sorted(set(re.findall(r"^  (-[A-Za-z0-9]+)", out, re.M)))


def described(page, option):
    """True when a macro line of the page starts the option (\\- for each dash)."""
    troff = re.escape(option.replace("-", "\\-"))
    return re.search(r"^\.(B|BI|BR) %s(\s|$)" % troff, page, re.M) is not None


def complete(completion, words, cwd):
    script = 'source "%s"; COMP_WORDS=(%s); COMP_CWORD=%d; _orvane20; printf "%%s\\n" "${COMPREPLY[@]}"' % (
        completion, " ".join("'%s'" % x for x in words), len(words) - 1)
    p = subprocess.run(["bash", "-c", script], capture_output=True, cwd=cwd)
    return sorted(l for l in p.stdout.decode().split("\n") if l)


def main():
    c = Checker()
    with open(MANUAL, encoding="utf-8") as f:
        page = f.read()
    options = options_of_help()
    c.check(len(options) > 30, "the help text lists the options (%d found)" % len(options))
    for option in options + EVERYDAY:
        c.check(described(page, option), "the manual page describes %s" % option)
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "EXAMPLES", "STREAMED WAVE"):
        c.check(re.search(r"^\.SH %s$" % section, page, re.M) is not None, "section %s" % section)
    if shutil.which("man"):
        p = subprocess.run(["man", "--warnings", "-l", MANUAL], capture_output=True,
                           env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        c.equal((p.returncode, p.stderr.decode()), (0, ""), "man renders the page without warnings")

    with WorkDir() as w:
        build = os.path.dirname(binary())
        if shutil.which("cmake") and os.path.exists(os.path.join(build, "cmake_install.cmake")):
            prefix = w.file("prefix")
            p = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True)
            c.equal(p.returncode, 0, "cmake --install: %s" % p.stderr.decode()[-300:])
            for path in ("bin/orvane20", "share/man/man1/orvane20.1", "share/bash-completion/completions/orvane20"):
                c.check(os.path.isfile(os.path.join(prefix, path)), "installed %s" % path)
        else:
            print("no cmake or no build folder beside the binary: the install was not tried")

        files = w.file("files")
        os.makedirs(os.path.join(files, "sub"))
        for name in ("a.wav", "b.AIF", "c.als", "d.MP4", "e.txt"):
            open(os.path.join(files, name), "w").close()
        c.equal(complete(COMPLETION, ["orvane20", "--ba"], files), ["--batch"], "completion of --ba")
        c.equal(complete(COMPLETION, ["orvane20", "-M"], files), ["-M", "-MP4"], "completion of -M")
        c.equal(complete(COMPLETION, ["orvane20", "-x", ""], files), ["c.als", "d.MP4", "sub"],
                "completion after -x: compressed files and folders")
        c.equal(complete(COMPLETION, ["orvane20", "--test", "--batch", ""], files), ["c.als", "d.MP4", "sub"],
                "completion after --test")
        c.equal(complete(COMPLETION, ["orvane20", "-7", ""], files), ["a.wav", "b.AIF", "sub"],
                "completion when encoding: PCM files and folders")

    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    c.check("doc/orvane20.1" in readme and "doc/orvane20.bash-completion" in readme,
            "the README names the manual page and the completion")
    c.done()


if __name__ == "__main__":
    main()

"""Finds the Debian packages and programs the benchmark needs, installing them
with apt-get when running as root, and otherwise saying what to install."""
import os
import shutil
import subprocess
import sys

# Programs and the Debian packages that provide them.
PROGRAMS = {
    "flac": "flac",
    "metaflac": "flac",
    "wavpack": "wavpack",
    "wvunpack": "wavpack",
    "fluidsynth": "fluidsynth",
    "gnuplot": "gnuplot-nox",
    "/usr/bin/time": "time",
}

# Data packages of the corpus.
DATA_PACKAGES = ("sonic-pi-samples", "openttd-openmsx", "fluid-soundfont-gm")


def have_program(name):
    if name.startswith("/"):
        return os.access(name, os.X_OK)
    return shutil.which(name) is not None


def package_files(package):
    """Files installed by a Debian package, or None when it is not installed."""
    try:
        out = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True)
    except OSError:
        return None
    if out.returncode != 0:
        return None
    return [line for line in out.stdout.splitlines() if os.path.isfile(line)]


def _apt_install(packages):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    cmd = ["apt-get", "install", "-y", "-q", "--no-install-recommends"] + packages
    print("Installing: %s" % " ".join(packages), file=sys.stderr)
    if subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL).returncode == 0:
        return True
    subprocess.run(["apt-get", "update", "-q"], env=env, stdout=subprocess.DEVNULL)
    return subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL).returncode == 0


def ensure(programs=(), packages=()):
    """Makes sure the programs and packages are present.

    Returns the list of what is still missing (empty on success) after trying
    to install it, and prints how to install it when that was not possible.
    """
    need = []
    for prog in programs:
        if not have_program(prog):
            need.append(PROGRAMS.get(prog, prog))
    for pkg in packages:
        if package_files(pkg) is None:
            need.append(pkg)
    need = sorted(set(need))
    if not need:
        return []
    can_install = hasattr(os, "geteuid") and os.geteuid() == 0 and shutil.which("apt-get")
    if can_install and _apt_install(need):
        still = [p for p in programs if not have_program(p)]
        still += [p for p in packages if package_files(p) is None]
        if not still:
            return []
        need = sorted(set(PROGRAMS.get(p, p) for p in still))
    print("The benchmark needs these Debian packages; install them with:", file=sys.stderr)
    print("  sudo apt-get install %s" % " ".join(need), file=sys.stderr)
    return need

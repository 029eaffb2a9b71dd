"""Runs one child program and measures it.

CPU time is user + system time of the child from wait4(). Peak memory is taken
from /usr/bin/time -f %M: a child started straight from Python inherits the
resident size of the Python process in its ru_maxrss (the kernel records the
old address space's high-water mark at exec), which would hide small programs.
"""
import os
import subprocess
import tempfile
import threading

TIME = "/usr/bin/time"


class Result:
    def __init__(self, ok, cpu, message="", rss_kb=None):
        self.ok = ok            # exit status 0 and not timed out
        self.cpu = cpu          # user + system seconds of the child
        self.message = message  # why it failed (exit status and end of stderr)
        self.rss_kb = rss_kb    # peak resident size in KiB (run_rss only)


def _spawn(cmd, timeout):
    """Runs cmd; returns (status, rusage, stderr text, timed out)."""
    with tempfile.TemporaryFile() as err:
        try:
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
        except OSError as e:
            return -1, None, str(e), False
        fired = []

        def kill():
            fired.append(True)
            proc.kill()

        timer = threading.Timer(timeout, kill) if timeout else None
        if timer:
            timer.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            if timer:
                timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        text = err.read()[-2000:].decode("utf-8", "replace")
        return proc.returncode, usage, text, bool(fired)


def _failure(status, text, timed_out, timeout):
    if timed_out:
        return "timed out after %.0f s" % timeout
    tail = " ".join(text.split())[-300:]
    return "exit status %d%s" % (status, (": " + tail) if tail else "")


def run(cmd, timeout=None):
    """Runs cmd with no input or output and returns its Result."""
    status, usage, text, timed_out = _spawn(cmd, timeout)
    if usage is None:
        return Result(False, 0.0, text)
    cpu = usage.ru_utime + usage.ru_stime
    if status != 0 or timed_out:
        return Result(False, cpu, _failure(status, text, timed_out, timeout))
    return Result(True, cpu)


def run_rss(cmd, timeout=None):
    """Runs cmd under /usr/bin/time and returns its Result with rss_kb set."""
    fd, report = tempfile.mkstemp(prefix="orvane-rss-")
    os.close(fd)
    try:
        status, usage, text, timed_out = _spawn([TIME, "-f", "%M", "-o", report] + cmd, timeout)
        if usage is None:
            return Result(False, 0.0, text)
        cpu = usage.ru_utime + usage.ru_stime
        if status != 0 or timed_out:
            return Result(False, cpu, _failure(status, text, timed_out, timeout))
        with open(report) as f:
            lines = [ln for ln in f.read().split() if ln.isdigit()]
        return Result(True, cpu, rss_kb=int(lines[-1]) if lines else None)
    finally:
        os.remove(report)


def median(values):
    v = sorted(values)
    n = len(v)
    if n == 0:
        return 0.0
    return v[n // 2] if n % 2 else 0.5 * (v[n // 2 - 1] + v[n // 2])

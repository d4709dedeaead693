"""Running one command and measuring it: wall time, CPU time and peak memory.

Every tool is started the same way (no shell, standard input from /dev/null,
output discarded, under /usr/bin/time), so the figures differ only by what
the tools do. Wall time is taken around the child; its CPU time comes from
wait4(2), which also covers the children it waited for (the gzip that
`tar -xzf` starts). Peak memory is `/usr/bin/time -f %M`: a child forked
straight from this Python process would inherit the interpreter's resident
set as its own high-water mark, a child of the small `time` program does not.
"""

import os
import statistics
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path


@dataclass
class Sample:
    wall: float        # seconds
    cpu: float         # user + system seconds
    max_rss_kb: int


@dataclass
class Series:
    """The timed runs of one case; the untimed warm-up is not among them."""
    samples: list = field(default_factory=list)

    def median_wall(self):
        return statistics.median(s.wall for s in self.samples)

    def median_cpu(self):
        return statistics.median(s.cpu for s in self.samples)

    def max_rss_kb(self):
        return max(s.max_rss_kb for s in self.samples)

    def spread(self):
        """(fastest, slowest) wall time, to show how noisy the machine was."""
        walls = [s.wall for s in self.samples]
        return min(walls), max(walls)


class CommandFailed(Exception):
    def __init__(self, argv, status, stderr):
        super().__init__(f"{' '.join(map(str, argv))} exited with {status}: {stderr.strip()[-800:]}")
        self.argv = argv
        self.status = status
        self.stderr = stderr


def run_measured(argv, scratch, cwd=None, env=None, check=True):
    """Runs `argv` to its end and returns (Sample, exit status, stderr text).
    `scratch` is a directory for the captured standard error (a file, not a
    pipe, so a chatty tool can never block). Raises CommandFailed on a
    non-zero status when `check` is set."""
    err_path = Path(scratch) / "stderr.txt"
    rss_path = Path(scratch) / "max-rss.txt"
    rss_path.unlink(missing_ok=True)
    wrapped = ["/usr/bin/time", "-f", "%M", "-o", rss_path, *argv]
    with open(err_path, "w+b") as err:
        start = time.perf_counter()
        child = subprocess.Popen([str(a) for a in wrapped], cwd=cwd, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=err)
        _, wait_status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        status = os.waitstatus_to_exitcode(wait_status)
        child.returncode = status  # already reaped: keep Popen from waiting again
        err.seek(0)
        stderr = err.read().decode(errors="replace")
    if check and status != 0:
        raise CommandFailed(argv, status, stderr)
    # time writes "Command exited with non-zero status N" before the figure.
    reported = rss_path.read_text().split() if rss_path.exists() else []
    max_rss = int(reported[-1]) if reported and reported[-1].isdigit() else 0
    return Sample(wall, usage.ru_utime + usage.ru_stime, max_rss), status, stderr


def peak_memory_kb(argv, scratch, cwd=None, env=None):
    """Runs `argv` and returns its maximum resident set in KiB, as
    `/usr/bin/time -f %M` reports it."""
    sample, _, _ = run_measured(argv, scratch, cwd=cwd, env=env)
    return sample.max_rss_kb

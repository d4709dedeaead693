#!/usr/bin/env python3
"""The desktop renderer's benchmark: the unpacking of the benchmark corpus
in real windows (Xvfb) against the same unpacking unattended (headless), and
the time from start to the destination dialog on screen in windows against
in a terminal (tmux).

Not a test: nothing runs it but a developer. See bench/README.md.

How each is taken:
- unpacking in windows: from the Enter that confirms creating the
  destination to the success box showing (/nx: no reminder follows);
- unpacking unattended: `PACKED --target DIR --no-wait /nx` lists each file
  as it is written (on a pseudo-terminal, so line by line); from the first
  name listed to the program's end;
- to the destination dialog: from the start of the program to its window
  (xdotool) or its title on the terminal's screen (tmux capture-pane).
Windows are looked for every 5 ms, so each figure may be a few ms late.
"""

import argparse
import os
import pty
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))

import corpus as corpus_mod  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
UNPACK_TARGET = 1.05  # unpacking in windows takes at most 5 % longer
POLL = 0.005
TIMEOUT = 120.0
DESTINATION = "^Select Product Destination$"
BOX = "^Orvane Product Delivery Application$"


def log(text):
    print(f"bench/desktop: {text}", file=sys.stderr, flush=True)


def wait_for(ready, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = ready()
        if found:
            return found
        time.sleep(POLL)
    raise RuntimeError(f"timed out waiting for {what}")


class Display:
    """Xvfb on a display number it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.name = ":" + pipe.readline().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.name},
                                capture_output=True, text=True)
        return result.stdout.split()

    def window(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", title)
        return found[0] if found else None


def program_env(home, display=None):
    env = {"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"), "PATH": "/usr/bin:/bin",
           "LANG": "C.UTF-8"}
    if display:
        env["DISPLAY"] = display
    return env


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)


def headless_unpack(packed, work):
    home, target = work / "home", work / "headless-target"
    fresh(home)
    shutil.rmtree(target, ignore_errors=True)
    # A terminal for its output, so that each name comes as it is written.
    master, slave = pty.openpty()
    proc = subprocess.Popen([str(packed), "--target", str(target), "--no-wait", "/nx"],
                            env=program_env(home), stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    first = None
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the program ended
            break
        if not chunk:
            break
        if first is None:
            first = time.monotonic()
    end = time.monotonic()
    os.close(master)
    if proc.wait() != 0 or first is None:
        raise RuntimeError("the unattended delivery failed")
    return end - first


def desktop_unpack(packed, work, display):
    home, target = work / "home", work / "desktop-target"
    fresh(home)
    shutil.rmtree(target, ignore_errors=True)
    proc = subprocess.Popen([str(packed), "/nx"], env=program_env(home, display.name),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    dialog = wait_for(lambda: display.window(DESTINATION), "the destination dialog")
    display.xdotool("windowfocus", "--sync", dialog, "key", "Tab", "ctrl+a", "type", str(target))
    display.xdotool("windowfocus", "--sync", dialog, "key", "Return")
    create = wait_for(lambda: display.window(BOX), "the question to create the destination")
    display.xdotool("windowfocus", "--sync", create, "key", "Return")
    start = time.monotonic()
    box = wait_for(lambda: [w for w in display.xdotool("search", "--onlyvisible", "--name", BOX)
                            if w != create], "the success box")[0]
    span = time.monotonic() - start
    display.xdotool("windowfocus", "--sync", box, "key", "Return")
    if proc.wait(timeout=TIMEOUT) != 0:
        raise RuntimeError("the delivery in windows failed")
    if not any(target.iterdir()):
        raise RuntimeError("the delivery in windows unpacked nothing")
    return span


def desktop_start(packed, work, display):
    home = work / "home"
    fresh(home)
    start = time.monotonic()
    proc = subprocess.Popen([str(packed)], env=program_env(home, display.name),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: display.window(DESTINATION), "the destination dialog")
    span = time.monotonic() - start
    proc.kill()
    proc.wait()
    return span


def terminal_start(packed, work):
    home = work / "home"
    fresh(home)
    # A server of its own each time: one that is still going away refuses
    # a new session.
    terminal_start.runs = getattr(terminal_start, "runs", 0) + 1
    socket = f"kavel-bench-{os.getpid()}-{terminal_start.runs}"
    command = f"env -i HOME={home} PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color {packed} --ui=terminal"
    start = time.monotonic()
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "80", "-y", "24", command], check=True)
    try:
        wait_for(lambda: "Select Product Destination" in subprocess.run(
            ["tmux", "-L", socket, "capture-pane", "-p"], capture_output=True, text=True).stdout,
            "the destination dialog in the terminal")
        return time.monotonic() - start
    finally:
        subprocess.run(["tmux", "-L", socket, "kill-server"], stderr=subprocess.DEVNULL)


def median_ms(samples):
    return statistics.median(samples) * 1000


def main(argv):
    p = argparse.ArgumentParser(prog="bench/desktop.py", description=__doc__.split("\n\n")[0])
    p.add_argument("--build", type=Path, default=REPO / "build", metavar="DIR",
                   help="build directory with kavel and kavel-pack (default: %(default)s)")
    p.add_argument("--work", type=Path, default=Path("/tmp/kavel-bench"), metavar="DIR",
                   help="work directory; the corpus there is reused (default: %(default)s)")
    p.add_argument("--size", choices=sorted(corpus_mod.SIZES), default="full")
    p.add_argument("--runs", type=int, default=5, metavar="N", help="timed runs per case (default: 5)")
    args = p.parse_args(argv)
    for tool in ["Xvfb", "xdotool", "tmux"]:
        if shutil.which(tool) is None:
            log(f"{tool} is needed (scripts/setup installs it)")
            return 2
    work = args.work / "desktop"
    work.mkdir(parents=True, exist_ok=True)
    corpus = corpus_mod.ensure_corpus(args.work, args.size, log)
    packed = work / f"corpus-{args.size}.run"
    subprocess.run([str(args.build / "kavel-pack"), "--stub", str(args.build / "kavel"), "--quiet",
                    "--id", "bench", str(corpus.root), str(packed)], check=True)
    display = Display()
    try:
        cases = {
            "unpack, unattended (headless)": lambda: headless_unpack(packed, work),
            "unpack, in windows (desktop)": lambda: desktop_unpack(packed, work, display),
            "start to destination dialog, desktop": lambda: desktop_start(packed, work, display),
            "start to destination dialog, terminal": lambda: terminal_start(packed, work),
        }
        results = {}
        for name, run in cases.items():
            run()  # warm-up
            results[name] = median_ms([run() for _ in range(args.runs)])
    finally:
        display.close()
        shutil.rmtree(work / "home", ignore_errors=True)
    print(f"corpus: {corpus.files} files, {corpus.bytes / 1e6:.0f} MB; median of {args.runs} runs")
    for name, ms in results.items():
        print(f"  {name:40} {ms:8.0f} ms")
    ratio = results["unpack, in windows (desktop)"] / results["unpack, unattended (headless)"]
    verdict = "PASS" if ratio <= UNPACK_TARGET else "FAIL"
    print(f"  unpack in windows / unattended: {ratio:.3f} (target <= {UNPACK_TARGET:.2f}) {verdict}")
    return 0 if verdict == "PASS" else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

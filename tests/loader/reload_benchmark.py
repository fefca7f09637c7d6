#!/usr/bin/env python3
"""Save to "size = N": how long after a save the window's reload log shows the load, against a bare
inotifywait that watches the same folder and prints one line per save, both read through pipes
in the same run. Every save style, texts of 118 B / 1 KB / 4 KB / 8 KB, a good save after a good
one and after a failing one, and a load whose EventLoad faults (then "size = N" follows the fault
report and the rollback's line is next). Prints medians, p90, the ratio to the bare watcher
and the median of what each save took beyond it ("extra", ms).

Runs the real zuno in an X server (DISPLAY, or an Xvfb of its own); not run by ctest. Needs
inotifywait (inotify-tools). With --zuno given more than once (an old build beside a new one),
each build has a folder and a bare watcher of its own, and the builds take their saves in turn,
save by save, so that a change in the machine's load falls on all of them alike.

    tests/loader/reload_benchmark.py [--zuno build-test/zuno ...] [--saves 40] [--sizes 118,1024,4096,8191]
"""
import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def program_text(size, variant, kind="good"):
    """A text of about `size` bytes: a first line that decides what it does, then nops, then a comment."""
    first = {"good": "ret\n", "failing": "bad_instruction\n", "faulting": "mov rax, [0]\nret\n"}[kind]
    text = first + "nop\n" * variant
    body = "nop ; padding\n"
    while len(text) + len(body) + 2 < size:
        text += body
    return text + ";" * max(0, size - len(text) - 1) + "\n"


def write_whole(path, text):
    with open(path, "w") as out:
        out.write(text)


def save_in_place(folder, text):
    write_whole(os.path.join(folder, "kelp.s"), text)


def save_by_rename(folder, text):
    os.rename(os.path.join(folder, ".kelp.s.tmp"), os.path.join(folder, "kelp.s"))


def save_as_new_file(folder, text):
    path = os.path.join(folder, "kelp.s")
    os.replace(path, path + "~")
    write_whole(path, text)


def save_by_removing_first(folder, text):
    path = os.path.join(folder, "kelp.s")
    os.unlink(path)
    write_whole(path, text)


def prepare_rename(folder, text):
    write_whole(os.path.join(folder, ".kelp.s.tmp"), text)


# (name, the save, what is done before the clock starts)
STYLES = [("in place", save_in_place, None), ("by rename", save_by_rename, prepare_rename),
          ("as a new file", save_as_new_file, None), ("removed first", save_by_removing_first, None)]


# The starts of the reload log's own lines; never those of a line of the program texts.
RESULT_STARTS = (b"size = ", b"err = ", b"waiting\n", b"rollback")


def lines_starting(data, end, starts):
    """The lines of data[:end] that begin with one of `starts`, in order, each found by a
    C-speed search: looking at every line of an 8 KB echo (even with a regular expression)
    takes the reader some 100-200 us, which would delay the reading of a result line after it."""
    found = []
    for start in starts:
        at = data.find(start, 0, end)
        while at >= 0:
            if at == 0 or data[at - 1] == 10:
                found.append((at, data[at:data.find(b"\n", at, end)]))
            at = data.find(start, at + 1, end)
    return [line for _, line in sorted(found)]


class Lines:
    """The lines of a child's standard output (those that begin with one of `starts`, or all),
    each with the time it was read."""

    def __init__(self, stream, starts=None):
        self.fd = stream.fileno()
        os.set_blocking(self.fd, False)
        self.pending = b""
        self.lines = []
        self.starts = starts

    def pump(self):
        now = time.perf_counter()
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return
        if not data:
            raise SystemExit("a child ended its output")
        self.pending += data
        end = self.pending.rfind(b"\n") + 1
        found = (self.pending[:end].split(b"\n")[:-1] if self.starts is None
                 else lines_starting(self.pending, end, self.starts))
        self.lines += [(now, line.decode("utf-8", "replace")) for line in found]
        self.pending = self.pending[end:]

    def take(self, match, since=0.0):
        """The time of the first line since `since` that `match` accepts, dropping the lines before
        it; None yet. A line from before is left over from an earlier save (a second load of it)."""
        for index, (when, line) in enumerate(self.lines):
            if when >= since and match(line):
                del self.lines[: index + 1]
                return when
        self.lines.clear()
        return None


def wait_for(readers, wanted, timeout=10, since=0.0):
    """Pumps until each reader's match has come; their times."""
    found = [None] * len(readers)
    deadline = time.perf_counter() + timeout
    while True:
        for i, reader in enumerate(readers):  # lines read before, with the last ones
            if found[i] is None and reader.lines:
                found[i] = reader.take(wanted[i], since)
        if None not in found:
            return found
        left = deadline - time.perf_counter()
        if left <= 0:
            raise SystemExit("timed out waiting for " + ", ".join(
                str(i) for i, f in enumerate(found) if f is None))
        ready, _, _ = select.select([r.fd for i, r in enumerate(readers) if found[i] is None], [], [], left)
        for i, reader in enumerate(readers):
            if found[i] is None and reader.fd in ready:
                reader.pump()


def is_save(line):
    event, _, name = line.partition(" ")
    return name == "kelp.s" and ("CLOSE_WRITE" in event or "MOVED_TO" in event)


def is_result(line):
    return line.startswith("size = ") or line.startswith("err = ")


class Setup:
    """One build under test: its folder, the zuno in it and the bare watcher of the same folder."""

    def __init__(self, build, root, index, environment):
        self.build = build
        self.folder = os.path.join(root, f"program{index}")
        os.makedirs(self.folder)
        write_whole(os.path.join(self.folder, "kelp.s"), "ret\n")
        self.bare_process = subprocess.Popen(["stdbuf", "-oL", "inotifywait", "-m", "-q", "--format", "%e %f",
                                              "-e", "close_write,moved_to", self.folder], stdout=subprocess.PIPE)
        with open(os.path.join(root, f"zuno{index}.err"), "w") as errors:
            self.zuno_process = subprocess.Popen([build, os.path.join(self.folder, "kelp.s")],
                                                 stdout=subprocess.PIPE, stderr=errors, env=environment)
        self.zuno, self.bare = Lines(self.zuno_process.stdout, RESULT_STARTS), Lines(self.bare_process.stdout)
        self.took_bare, self.took_zuno = [], []

    def extra(self):
        """Per save, what zuno took beyond the bare watcher: a load change between saves drops out."""
        return [zuno - bare for bare, zuno in zip(self.took_bare, self.took_zuno)]

    def end(self):
        for process in (self.zuno_process, self.bare_process):
            process.kill()
            process.wait()


def measure_save(setup, style, text, before):
    """Milliseconds to the bare line and to the result line for one save."""
    name, save, prepare = style
    zuno, bare, folder = setup.zuno, setup.bare, setup.folder
    if before:  # an unmeasured save first: a failing text, or the good one a fault rolls back to
        save_in_place(folder, before)
        wait_for([zuno], [is_result])
        wait_for([zuno], [lambda line: line == "waiting"])
        time.sleep(0.04)  # a tick or more: a good program has proven itself
    if prepare:
        prepare(folder, text)
    time.sleep(0.01)
    start = time.perf_counter()
    save(folder, text)
    seen, loaded = wait_for([bare, zuno], [is_save, is_result], since=start)
    setup.took_bare.append((seen - start) * 1000)
    setup.took_zuno.append((loaded - start) * 1000)
    wait_for([zuno], [lambda line: line == "waiting"])
    time.sleep(0.01)
    bare.lines.clear()


def measure(setups, style, texts, before, saves):
    """`saves` saves for each build, taken in turn and in alternating order."""
    for setup in setups:
        setup.took_bare, setup.took_zuno = [], []
    for number in range(saves):
        turn = setups if number % 2 == 0 else setups[::-1]
        for setup in turn:
            measure_save(setup, style, texts[number % 2], before)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zuno", action="append", help="a build to measure; more than one are measured in turn")
    parser.add_argument("--saves", type=int, default=40)
    parser.add_argument("--sizes", default="118,1024,4096,8191")
    parser.add_argument("--only", default="", help="only the cases whose save or condition has this word")
    options = parser.parse_args()
    builds = options.zuno or ["build-test/zuno"]
    sizes = [int(size) for size in options.sizes.split(",")]
    if not shutil.which("inotifywait"):
        sys.exit("needs inotifywait (Debian's inotify-tools)")

    root = tempfile.mkdtemp(prefix="zuno-reload-bench-")
    environment = dict(os.environ)
    xvfb = None
    if not environment.get("DISPLAY"):
        display = f":{90 + os.getpid() % 100}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                stderr=subprocess.DEVNULL)
        environment["DISPLAY"] = display
        time.sleep(1)
    setups = []
    try:
        for index, build in enumerate(builds):
            setups.append(Setup(build, root, index, environment))
        for setup in setups:
            wait_for([setup.zuno], [lambda line: line.startswith("size = ")])
        time.sleep(0.5)  # inotifywait has set up its watch
        if len(builds) > 1:
            for index, build in enumerate(builds):
                print(f"build {index}: {build}")
        print(f"{'save':14} {'size':>5} {'after':8} {'build':>5} {'bare ms':>8} {'zuno ms':>8} {'p90':>7} {'ratio':>6} {'extra':>7}")
        for size in sizes:
            good = [program_text(size, 0), program_text(size, 1)]
            cases = [(style, "good", good, None) for style in STYLES]
            cases += [(style, "failing", good, program_text(size, 2, "failing")) for style in STYLES]
            faulting = [program_text(size, 0, "faulting"), program_text(size, 1, "faulting")]
            cases.append((STYLES[0], "fault", faulting, program_text(size, 3)))
            for style, after, texts, before in cases:
                if options.only and options.only not in style[0] and options.only != after:
                    continue
                measure(setups, style, texts, before, options.saves)
                label = style[0] if after != "fault" else "faulting load"
                for index, setup in enumerate(setups):
                    median_bare, median_zuno = statistics.median(setup.took_bare), statistics.median(setup.took_zuno)
                    print(f"{label:14} {size:5} {after if after != 'fault' else 'good':8} {index:5} {median_bare:8.3f} "
                          f"{median_zuno:8.3f} {percentile(setup.took_zuno, 0.9):7.3f} {median_zuno / median_bare:6.2f} "
                          f"{statistics.median(setup.extra()):7.3f}",
                          flush=True)
    finally:
        for setup in setups:
            setup.end()
        if xvfb:
            xvfb.kill()
            xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Soak of the program watcher: saves kelp.s every 50 ms for minutes, in the ways editors save,
with swap and backup files written beside it, then a burst of quick saves in place, and reports
saves, loads, texts that were never saved, empty loads (a read of a save that had only begun),
the longest gap between ticks, and the host's memory and descriptors.

Runs the window-less test host (loader_test_host) with the window's main loop and its ticks in a
temporary folder; not run by ctest. With --slow-every N the program folder is a FUSE passthrough
(tests/loader/slow_fs.py: root, /dev/fuse, python3-fusepy) whose every Nth read waits --slow-ms.

    tests/loader/soak_watcher.py [--host build-test/tests/loader/loader_test_host] [--seconds 300]
                                 [--interval 0.05] [--burst 300] [--burst-interval 0.005]
                                 [--slow-every 10] [--slow-ms 1500]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SEPARATOR = "============"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def longest_tick_gap(err_path):
    with open(err_path, errors="replace") as err:
        gaps = re.findall(r"longest gap between ticks (\d+) ms", err.read())
    return int(gaps[-1]) if gaps else -1


def parse_loads(log_path):
    """The (text, result) of every finished load in the reload log."""
    with open(log_path, encoding="utf-8", errors="replace") as log:
        lines = log.read().split("\n")[:-1]
    loads, text, in_text, open_load = [], [], False, False
    for line in lines:
        if line == "waiting":
            continue
        if in_text:
            if line == SEPARATOR:
                in_text = False
                open_load = True
            else:
                text.append(line)
        elif not open_load and line == SEPARATOR:
            in_text, text = True, []
        elif open_load and (line.startswith("size = ") or line.startswith("err = ")):
            loads.append(("\n".join(text), line))
            open_load = False
    return loads


def program_text(number):
    return f"; save {number}\n" + "nop\n" * (number % 7) + "ret\n"


def write_whole(path, text):
    with open(path, "w") as out:
        out.write(text)


def save_in_place(folder, text):
    write_whole(os.path.join(folder, "kelp.s"), text)


def save_by_rename(folder, text):
    write_whole(os.path.join(folder, ".kelp.s.swp"), text)
    os.rename(os.path.join(folder, ".kelp.s.swp"), os.path.join(folder, "kelp.s"))


def save_in_two_pieces(folder, text):
    with open(os.path.join(folder, "kelp.s"), "w") as out:
        out.write(text[: len(text) // 2])
        out.flush()
        time.sleep(0.03)
        out.write(text[len(text) // 2 :])


def save_as_new_file(folder, text):
    path = os.path.join(folder, "kelp.s")
    os.replace(path, path + "~")
    write_whole(path, text)


def save_beside_swap_file(folder, text):
    write_whole(os.path.join(folder, ".kelp.s.swp"), "swap " + text)
    write_whole(os.path.join(folder, "kelp.s~"), "backup\n")
    save_in_place(folder, text)


def save_and_hold_open(folder, text):
    with open(os.path.join(folder, "kelp.s"), "w") as out:
        out.write(text)
        out.flush()
        time.sleep(0.06)


def save_by_removing_first(folder, text):
    path = os.path.join(folder, "kelp.s")
    os.unlink(path)
    write_whole(path, text)


def save_over_then_cut(folder, text):
    """Writes over the old text without truncating first, then cuts the file to the new length."""
    with open(os.path.join(folder, "kelp.s"), "r+") as out:
        out.write(text)
        out.truncate(len(text))


SAVE_STYLES = [save_in_place, save_by_rename, save_in_two_pieces, save_as_new_file,
               save_beside_swap_file, save_and_hold_open, save_by_removing_first, save_over_then_cut]


def report_phase(name, saves, loads, saved_texts, last):
    whole = sum(1 for text, _ in loads if text in saved_texts)
    never = sum(1 for text, _ in loads if text not in saved_texts and text != "")
    failed = sum(1 for _, result in loads if not result.startswith("size = "))
    empty = sum(1 for text, _ in loads if text == "")
    print(name)
    print(f"  saves           {saves}")
    print(f"  loads           {len(loads)}")
    print(f"  loads per save  {len(loads) / saves:.4f}")
    print(f"  whole texts     {whole} of {len(loads)} loads ({len(loads) - whole} partial or other)")
    print(f"  never saved     {never}")
    for text, result in [(t, r) for t, r in loads if t not in saved_texts and t != ""][:3]:
        print(f"    {result}: {text[:40]!r}")
    print(f"  empty loads     {empty}")
    print(f"  failed loads    {failed}")
    print(f"  last save runs  {'yes' if loads and loads[-1][0] == last else 'NO'}")


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="build-test/tests/loader/loader_test_host")
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--interval", type=float, default=0.05)
    parser.add_argument("--burst", type=int, default=300)
    parser.add_argument("--burst-interval", type=float, default=0.005)
    parser.add_argument("--slow-every", type=int, default=0)
    parser.add_argument("--slow-ms", type=float, default=1500)
    options = parser.parse_args()

    root = tempfile.mkdtemp(prefix="zuno-soak-")
    folder = os.path.join(root, "data", "zuno")
    os.makedirs(folder)
    mount = None
    if options.slow_every:
        backing = os.path.join(root, "backing")
        os.makedirs(backing)
        mount = subprocess.Popen(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "slow_fs.py"),
                                  backing, folder, "--delay-ms", str(options.slow_ms),
                                  "--every", str(options.slow_every)])
        if not wait_for(lambda: os.stat(folder).st_dev != os.stat(os.path.dirname(folder)).st_dev, 10):
            sys.exit("the slow mount did not come up")
    write_whole(os.path.join(folder, "kelp.s"), "ret\n")
    out_path, err_path = os.path.join(root, "out"), os.path.join(root, "err")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        host = subprocess.Popen([options.host], stdout=out, stderr=err,
                                env={"XDG_DATA_HOME": os.path.join(root, "data"), "LOADER_TEST_TICKS": "1"})
    try:
        if not wait_for(lambda: len(parse_loads(out_path)) >= 1, 10):
            sys.exit("the host did not load its first program")
        rss_start, fds_start = rss_kib(host.pid), descriptors(host.pid)
        saves, saved_texts = 0, set()
        started = time.monotonic()
        next_save = started
        while time.monotonic() - started < options.seconds:
            text = program_text(saves)
            SAVE_STYLES[saves % len(SAVE_STYLES)](folder, text)
            saved_texts.add(text)
            saves += 1
            next_save += options.interval
            time.sleep(max(0.0, next_save - time.monotonic()))
        elapsed = time.monotonic() - started
        last = program_text(saves - 1)
        wait_for(lambda: parse_loads(out_path)[-1][0] == last, 30)
        time.sleep(1)
        soak_loads = parse_loads(out_path)[1:]  # after the first load at start-up
        report_phase(f"soak ({elapsed:.1f} s, a save every {options.interval * 1000:.0f} ms)",
                     saves, soak_loads, saved_texts, last)

        burst_texts, first = set(), len(soak_loads) + 1
        burst_started = time.monotonic()
        for number in range(options.burst):
            text = program_text(100000 + number)
            save_in_place(folder, text)
            burst_texts.add(text)
            time.sleep(options.burst_interval)
        burst_elapsed = time.monotonic() - burst_started
        last = program_text(100000 + options.burst - 1)
        wait_for(lambda: parse_loads(out_path)[-1][0] == last, 30)
        time.sleep(1)
        burst_loads = parse_loads(out_path)[first:]
        report_phase(f"burst ({burst_elapsed:.2f} s, {options.burst} saves in place "
                     f"{options.burst_interval * 1000:.0f} ms apart)",
                     options.burst, burst_loads, burst_texts, last)
        rss_end, fds_end = rss_kib(host.pid), descriptors(host.pid)
        alive = host.poll() is None
        print(f"host alive      {'yes' if alive else 'NO'}")
        print(f"longest tick gap {longest_tick_gap(err_path)} ms")
        print(f"RSS             {rss_start} KiB at start, {rss_end} KiB at end")
        print(f"descriptors     {fds_start} at start, {fds_end} at end")
        with open(err_path) as err:
            errors = [line for line in err.read().split("\n") if line and "longest gap" not in line]
        if errors:
            print("host stderr:\n" + "\n".join(errors[:20]))
    finally:
        host.send_signal(signal.SIGKILL)
        host.wait()
        if mount:
            subprocess.run(["umount", "-l", folder])
            mount.terminate()
            mount.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()

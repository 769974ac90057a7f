#!/usr/bin/env python3
"""The last test of the suite: fails when a process that a test started is still running.

CTest gives every test of a build the environment variable KV_TEST_RUN=<build dir>, and every
process a test starts inherits it, however it was started. A process of this user that still
carries the marker (other than this check and the processes that run it, and the tests of another
CTest that runs in the same build meanwhile) was left by a test: it is named with its command
line and working directory, and ended, so that the machine is clean for the next run.

Usage: check_left_processes.py <marker>
"""
import os
import signal
import sys


def parent(pid):
    """The parent of a process, or 0 when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
        return int(stat[stat.rindex(")") + 2:].split()[1])
    except (OSError, ValueError):
        return 0


def ancestors():
    """This process and the processes above it (the CTest that runs the check)."""
    seen = set()
    pid = os.getpid()
    while pid > 1 and pid not in seen:
        seen.add(pid)
        pid = parent(pid)
    return seen


def another_run(pid, mine):
    """Whether the process runs under another CTest than this check's: a test of a run still
    going on in the same build (a ctest -R beside the suite), not a process left behind. A
    process a test left has lost its test as its parent; it hangs under init, or under this
    check when the check started it itself."""
    seen = set()
    pid = parent(pid)
    while pid > 1 and pid not in seen and pid not in mine:
        seen.add(pid)
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "ctest":
                    return True
        except OSError:
            return False
        pid = parent(pid)
    return False


def marked(marker):
    wanted = b"KV_TEST_RUN=" + os.fsencode(marker)
    mine = ancestors()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in mine:
            continue
        pid = int(entry)
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().split(b"\0")
            if wanted not in env:
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            if state == "Z":  # ended, its parent not yet told
                continue
            if another_run(pid, mine):
                continue
            cwd = os.readlink(f"/proc/{pid}/cwd")
        except OSError:  # another user's, or ended meanwhile
            continue
        found.append((pid, command, cwd))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    left = marked(sys.argv[1])
    for pid, command, cwd in left:
        print(f"left by a test: process {pid} ({command}) in {cwd}")
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    if left:
        print(f"{len(left)} processes left by the tests, ended now")
        return 1
    print("no process left by the tests")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Ctrl+C at the terminal, for real: runs PROGRAM SCRIPT on a pseudo-terminal
(under Wine with --wine, in the environment of tools/wine/env.sh), waits
until the script has printed every line of SCRIPT's .ready file, types
Ctrl+C, and checks that the program ends by itself with the exit code of
SCRIPT's .code file and that its output holds the lines of its .out file (in
any order: the script's threads print at the same time).

    interrupt_test.py [--wine] PROGRAM SCRIPT
"""
import argparse
import os
import pty
import re
import select
import signal
import sys
import time


def wine_environment(state_file):
    env = dict(os.environ)
    with open(state_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("export "):
                continue
            for assignment in line[len("export "):].split(" "):
                if "=" in assignment:
                    key, value = assignment.split("=", 1)
                    env[key] = value.strip('"')
    return env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("program")
    parser.add_argument("script")
    args = parser.parse_args()
    stem = os.path.splitext(args.script)[0]
    with open(stem + ".ready", encoding="utf-8") as f:
        args.ready = [line for line in f.read().splitlines() if line]
    with open(stem + ".code", encoding="utf-8") as f:
        args.code = int(f.read().strip())
    if args.wine:
        repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        args.wine_state = os.path.join(os.environ.get("ORBA_WINE_DIR", os.path.join(repo, "build", "wine")), "state.sh")

    command = [args.program, args.script]
    env = dict(os.environ)
    if args.wine:
        env = wine_environment(args.wine_state)
        command = ["/usr/lib/wine/wine64", args.program, "Z:" + args.script.replace("/", "\\")]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(os.path.dirname(args.script))
        os.execvpe(command[0], command, env)

    output = b""
    deadline = time.time() + args.timeout
    interrupted = False
    status = None
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                data = b""
            output += data
        text = output.decode("utf-8", "replace").replace("\r", "")
        if not interrupted and all(line in text for line in args.ready):
            os.write(fd, b"\x03")
            interrupted = True
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
            break
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        print("the program did not end within %s s; output:\n%s" % (args.timeout, output.decode("utf-8", "replace")))
        return 1
    # What is left in the terminal.
    while True:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            break
        try:
            data = os.read(fd, 4096)
        except OSError:
            break
        if not data:
            break
        output += data

    # The terminal's control sequences (cursor on and off) and its echo of
    # Ctrl+C are no output.
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", output.decode("utf-8", "replace"))
    text = text.replace("\r", "").replace("^C", "")
    failed = []
    if not interrupted:
        failed.append("the script never printed %s" % args.ready)
    code = os.waitstatus_to_exitcode(status)
    if code != args.code:
        failed.append("exit code: expected %d, got %d" % (args.code, code))
    expected_file = stem + ".out"
    with open(expected_file, encoding="utf-8") as f:
        expected = [line for line in f.read().splitlines() if line]
    lines = [line.strip() for line in text.splitlines()]
    for line in expected:
        if line not in lines:
            failed.append("missing line: %s" % line)
    if failed:
        print("\n".join(failed))
        print("--- output\n" + text)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

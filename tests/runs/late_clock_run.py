#!/usr/bin/env python3
"""Runs the stand-in server with its clocks started a few seconds before the limit where it
starts its level afresh, and checks what the players meet: the level starts afresh once, on
the same map, every player comes back on the team he had, the local client enters the new
level and plays on to the end of the run, and there are kills and a finished round after
the fresh start.

    late_clock_run.py <write folder> <map> <players> -- <program> [args...]

The write folder is emptied first; the server must write its log to server.log there (g_log)
and the program must run the local client (--client). <players> is how many players (bots,
test clients and the local one) the server has by the end.
"""
import os
import re
import shutil
import subprocess
import sys

AFRESH = re.compile(r"^The (level clock|host's millisecond clock) has passed 1879048192 ms: "
                    r"(\S+) starts afresh with the clocks at 0, before they wrap at 32 bits$")
# "  1:23 Kill: 2 5 8: A killed B by MOD" and the rest of the server log's records, each after
# the level time in minutes and seconds
RECORD = re.compile(r"^\s*(\d+):(\d\d) (\w+):(.*)$")
KILL = re.compile(r"^(\d+) (\d+) \d+:")
FRAMES = re.compile(r"^halvern-host: client drew (\d+) frames")
CLIENT_START = "LOADING... collision map"
WORLD = 1022


def records(path):
    """(seconds, kind, text) of each record of the server log."""
    found = []
    with open(path, errors="replace") as log:
        for line in log:
            m = RECORD.match(line.rstrip("\n"))
            if m:
                seconds = int(m.group(1)) * 60 + int(m.group(2))
                found.append((seconds, m.group(3), m.group(4).strip()))
    return found


def teams(records_of_a_level, first):
    """The team each player had first (or last) in the records, from their user info."""
    found = {}
    for _, kind, text in records_of_a_level:
        if kind == "ClientUserinfoChanged":
            number, _, info = text.partition(" ")
            m = re.search(r"\\t\\(\d+)", info)
            if m and not (first and int(number) in found):
                found[int(number)] = int(m.group(1))
    return found


def check(output, status, home, wanted_map, players):
    problems = []
    if status != 0:
        problems.append("the run ended with status %d" % status)
    lines = output.splitlines()
    afresh = [i for i, line in enumerate(lines) if AFRESH.match(line)]
    if len(afresh) != 1:
        return problems + ["the level started afresh %d times, not once" % len(afresh)]
    at = afresh[0]
    if AFRESH.match(lines[at]).group(2) != wanted_map:
        problems.append("the level that started afresh is not " + wanted_map)
    after = lines[at + 1:]
    if not any(line.startswith("------ level %s:" % wanted_map) for line in after):
        problems.append("no level started after the line")
    before_starts = sum(CLIENT_START in line for line in lines[:at])
    after_starts = sum(CLIENT_START in line for line in after)
    if before_starts != 1 or after_starts != 1:
        problems.append("the client module started %d times before the fresh start and %d "
                        "after, not once each" % (before_starts, after_starts))
    frames = [int(m.group(1)) for m in map(FRAMES.match, lines) if m]
    if not frames:
        problems.append("the local client did not finish the run")
    if "ended with an error" in output:
        problems.append("a side ended with an error")

    log = records(os.path.join(home, "server.log"))
    # the level clock goes back once, when the level starts afresh
    drops = [i for i in range(1, len(log)) if log[i][0] < log[i - 1][0]]
    if len(drops) != 1 or log[drops[0]][1] != "InitGame":
        return problems + ["the server log's clock went back %d times, not once at a level's "
                           "start" % len(drops)]
    before, after = log[:drops[0]], log[drops[0]:]
    kept, back = teams(before, False), teams(after, True)
    if len(kept) != players:
        problems.append("%d players before the fresh start, not %d" % (len(kept), players))
    if back != kept:
        problems.append("teams before the fresh start %s, after it %s" % (kept, back))
    kills = [m for m in (KILL.match(text) for _, kind, text in after if kind == "Kill") if m]
    if not any(m.group(1) != m.group(2) and int(m.group(1)) < WORLD for m in kills):
        problems.append("no player killed another after the fresh start")
    if not any(kind == "Exit" for _, kind, _ in after):
        problems.append("no round finished after the fresh start")
    return problems


def main():
    if len(sys.argv) < 6 or sys.argv[4] != "--":
        sys.stderr.write(__doc__)
        return 2
    home, wanted_map, players, command = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[5:]
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    proc = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace", stdin=subprocess.DEVNULL)
    sys.stdout.write(proc.stdout)
    problems = check(proc.stdout, proc.returncode, home, wanted_map, players)
    for problem in problems:
        print("late clock run: " + problem)
    if problems:
        return 1
    print("late clock run: the level started afresh once and play went on")
    return 0


if __name__ == "__main__":
    sys.exit(main())

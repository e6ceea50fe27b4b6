#!/usr/bin/env python3
"""Runs a match of bots on a bundled map with the script debug lines on and checks that every
handler of its map script runs at least once, but for the ones only a player's own doing
raises (listed below per map, with the player action; tests/game/world drives them with a
scripted player), and that no brush entity stands without its brush; on obj_works also that
the crane moves along its markers at its speed.

    map_handlers.py <source folder> <map> <write folder> -- <halvern-host command ...>

The command must write its console to <write folder>/console.log and set g_scriptDebug 1. A map
with no list here must run every handler in the match.
"""
import os
import re
import shutil
import subprocess
import sys

# per map, (entity, event, parameter): what only a player's own doing raises, which the bots of
# a match never do (they cross the band between the gates), with that doing; the ones marked
# "driven" are raised by a scripted player in tests/game/world/test_world_works.cpp
NOT_IN_A_BOT_MATCH = {"obj_works": {
    ("game_manager", "trigger", "timelimit_hit"):
        "driven: the time runs out with no gate taken (bots take a gate)",
    ("barricade", "death", ""):
        "driven: a Terrorist's grenade by the barricade the round put up",
    ("fuel_depot", "pain", "0 100"):
        "driven: a Terrorist's grenades give the depot its killing blow",
    ("obj_touch", "touched", "terrorists"): "driven: a Terrorist walks onto the sheds' marker",
    ("obj_use", "activated", ""):
        "driven: a Terrorist starts working the sheds' switch with his activate key",
    ("obj_use", "completed", "specops"):
        "driven: a Specops works the switch back to the end after a Terrorist has worked it",
    ("obj_use", "stopped", ""): "driven: a player lets go of the sheds' switch before the end",
    ("alarm", "death", ""): "driven: a player shoots the alarm box to pieces",
    ("mid_flag", "trigger", "axis_capture"): "driven: a Terrorist at the sheds' flag",
}}


def handlers(path):
    """[(entity, event, parameter)] of a map script, in order, entities in lower case."""
    with open(path) as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    found, depth, entity = [], 0, None
    for line in (l.split() for l in text.splitlines() if l.strip()):
        if line == ["{"]:
            depth += 1
        elif line == ["}"]:
            depth -= 1
        elif depth == 0:
            entity = line[-1].lower()
        elif depth == 1:
            found.append((entity, line[0].lower(), " ".join(line[1:])))
    return found


def in_range(handler_param, raised):
    """The pain handler's test: its (first) number lies above the health after the hit and at
    or below the health before it."""
    words = raised.split()
    if len(words) < 2:
        return False
    return int(words[0]) < int(handler_param.split()[0]) <= int(words[1])


def handlers_run(all_handlers, console):
    """The handlers the debug lines of the console show started: per event raised on an
    entity, the first of its handlers whose parameter test takes the raised parameter."""
    line = re.compile(r"^-?\d+ : \((\S+)\) GScript event: (\S+) ?(.*)$", re.M)
    run = set()
    for entity, event, raised in line.findall(console):
        raised = raised.strip()
        if entity == "n/a":  # a client has no script name: the "player" block's events
            entity = "player"
        for h in all_handlers:
            if h[0] != entity.lower() or h[1] != event.lower():
                continue
            if not h[2] or (event == "pain" and in_range(h[2], raised)) or (
                    event != "pain" and h[2].lower() == raised.lower()):
                run.add(h)
                break
    return run


def crane_move_msec(console):
    """How long the crane's first move to its west marker took (128 units at 64 a second:
    2000 ms), from the debug lines of its next action; -1 when not seen."""
    start = re.search(r"^(-?\d+) : \(crane\) GScript command: gotomarker crane_west", console, re.M)
    if not start:
        return -1
    end = re.compile(r"^(-?\d+) : \(crane\) GScript command: faceangles", re.M).search(
        console, start.end())
    return int(end.group(1)) - int(start.group(1)) if end else -1


def main(source, map_name, home, command):
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    out = result.stdout
    if result.returncode != 0 or "faults: 0" not in out:
        print(out[-4000:])
        print("the match did not end cleanly (exit %d)" % result.returncode)
        return 1
    with open(os.path.join(home, "console.log"), errors="replace") as f:
        console = f.read()
    listed = NOT_IN_A_BOT_MATCH.get(map_name, {})
    all_handlers = handlers(os.path.join(source, "data/maps/%s.script" % map_name))
    stale = sorted(set(listed) - set(all_handlers))
    run = handlers_run(all_handlers, console)
    missing = [h for h in all_handlers if h not in run and h not in listed]
    # every brush class placed with its brush
    brushless = console.count('SetBrushModel: ""')
    if brushless:
        print("%d brush entities without a brush" % brushless)
    crane = crane_move_msec(console) if map_name == "obj_works" else 2000
    if crane != 2000:
        print("the crane's first move took %d ms, not 2000" % crane)
    for h in stale:
        print("listed as out of a bot match but not in the script: %s %s %s" % h)
    for h in missing:
        print("never ran: %s %s %s" % h)
    print("%d handlers, %d ran, %d out of a bot match: %s" %
          (len(all_handlers), len(run), len(listed),
           "failed" if missing or stale else "every other one ran"))
    return 1 if missing or stale or crane != 2000 or brushless else 0


if __name__ == "__main__":
    if len(sys.argv) < 6 or sys.argv[4] != "--":
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[5:]))

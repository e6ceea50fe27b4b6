#!/usr/bin/env python3
"""Checks that obj_works holds an entity of every class the server's spawn table knows and
that its map script uses every script action, reading both tables from the server's sources,
and that the map's files are the ones scripts/make-works-map writes.

    works_coverage.py <source folder>
"""
import filecmp
import os
import re
import subprocess
import sys
import tempfile

# the actions the map script has but that never run in a match of several players: they
# stand behind "abortifnotsingleplayer"
SINGLE_PLAYER_ONLY = {"spawnbot", "removebot", "setinitialcamera", "startcam", "stopcam"}


def table(path, pattern):
    with open(path) as f:
        names = re.findall(pattern, f.read())
    if not names:
        sys.exit("no table rows found in %s" % path)
    return names


def map_classes(path):
    with open(path) as f:
        return set(re.findall(r'^"classname" "([^"]+)"$', f.read(), re.M))


def script_blocks(path):
    """{entity: [(event, [action words])]} of a map script, comments dropped."""
    with open(path) as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    words = [line.split() for line in text.splitlines() if line.strip()]
    blocks, depth, entity, event = {}, 0, None, None
    for line in words:
        if line == ["{"]:
            depth += 1
        elif line == ["}"]:
            depth -= 1
        elif depth == 0:
            entity = line[0]
            blocks.setdefault(entity, [])
        elif depth == 1:
            event = (line[0], [])
            blocks[entity].append(event)
        elif depth == 2:
            event[1].append(line[0].lower())
    return blocks


def generated_files_match(source):
    """The data files written afresh by the generator equal the committed ones."""
    data = os.path.join(source, "data")
    names = [("maps", "obj_works.map"), ("maps", "obj_works.script"),
             ("maps", "obj_works.objdata"), ("maps", "obj_works_gt7.objdata"),
             ("scripts", "obj_works.mapinfo"),
             ("sound", "maps", "obj_works.sps"),
             ("botroutes", "obj_works.wps"), ("vexa-bot", "nd", "nav", "obj_works.way"),
             ("vexa-bot", "nd", "nav", "obj_works.gm"),
             ("vexa-bot", "nd", "nav", "obj_works_goals.gm")]
    with tempfile.TemporaryDirectory() as out:
        for folder in ("maps", "scripts", "botroutes", os.path.join("sound", "maps"),
                       os.path.join("vexa-bot", "nd", "nav")):
            os.makedirs(os.path.join(out, folder))
        subprocess.run([sys.executable, os.path.join(source, "scripts", "make-works-map"), out],
                       check=True)
        stale = [os.path.join(*n) for n in names
                 if not filecmp.cmp(os.path.join(out, *n), os.path.join(data, *n), shallow=False)]
    return stale


def main(source):
    failures = []
    classes = table(os.path.join(source, "src/game/server/g_spawn.cpp"),
                    r'\{"([A-Za-z0-9_]+)", SP_')
    actions = table(os.path.join(source, "src/game/world/g_script_actions.cpp"),
                    r'SCRIPT_(?:BOUND|ROW)\("([A-Za-z0-9_]+)"')
    present = map_classes(os.path.join(source, "data/maps/obj_works.map"))
    missing = [c for c in classes if c not in present]
    if missing:
        failures.append("classes of the spawn table not in obj_works.map: " + " ".join(missing))

    blocks = script_blocks(os.path.join(source, "data/maps/obj_works.script"))
    used = {word for events in blocks.values() for _, acts in events for word in acts}
    unused = [a for a in actions if a.lower() not in used]
    if unused:
        failures.append("script actions obj_works.script does not use: " + " ".join(unused))
    # every action outside the single-player ones in a block a match reaches without them
    guarded = set()
    for events in blocks.values():
        for _, acts in events:
            if "abortifnotsingleplayer" in acts:
                guarded |= set(acts[acts.index("abortifnotsingleplayer") + 1:])
                guarded -= set(acts[:acts.index("abortifnotsingleplayer")])
    wrongly = sorted(guarded - SINGLE_PLAYER_ONLY)
    if wrongly:
        failures.append("actions that run only in single player: " + " ".join(wrongly))
    # each scripted block names an entity of the map (or the players, or the game manager)
    with open(os.path.join(source, "data/maps/obj_works.map")) as f:
        names = set(re.findall(r'^"scriptname" "([^"]+)"$', f.read(), re.M)) | {"player"}
    strays = sorted(set(blocks) - names)
    if strays:
        failures.append("script blocks without an entity: " + " ".join(strays))

    stale = generated_files_match(source)
    if stale:
        failures.append("files that differ from what scripts/make-works-map writes: " +
                        " ".join(stale))
    for failure in failures:
        print(failure)
    print("%d classes, %d script actions: %s" % (len(classes), len(actions),
                                                 "failed" if failures else "all present"))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))

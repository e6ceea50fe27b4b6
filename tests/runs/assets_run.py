#!/usr/bin/env python3
"""Runs the client a few seconds on each bundled map, as `make run-client` does, and holds
data/optional-assets.txt to what it registers: every model, skin and picture it asks for
that has no file in the data folder matches a pattern line of the list, and every pattern
line matches something a run asked for and did not find. Before the runs, the names the
client and the menus send or look up (voice ids, sound scripts, menus, the menus' weapons)
are held to the data that answers them (sender_names.py).

    assets_run.py <data folder> <write folder> <bot library folder> <halvern-host>
"""
import fnmatch
import os
import re
import shutil
import subprocess
import sys

import sender_names

MAPS = ["kv_depot", "obj_yard", "obj_works"]
SECONDS = "4"


def patterns(path):
    """The pattern lines of the list: the first word of each line outside the comments (a
    line that starts with a blank goes on with the reason of the line above)."""
    with open(path) as f:
        return [line.split()[0] for line in f
                if line.strip() and not line.startswith("//") and not line[0].isspace()]


def picture_file(data, name):
    """Whether a picture has a file: the name, or the name with ".tga" or ".jpg"."""
    stem = re.sub(r"\.(tga|jpg)$", "", name)
    return any(os.path.isfile(os.path.join(data, n)) for n in (name, stem + ".tga", stem + ".jpg"))


def missing_names(data, calls_log):
    """The models, skins and pictures a client's call log registers that have no file in
    `data` (inline brush models, "*<n>", are the map's own)."""
    found = set()
    with open(calls_log, errors="replace") as f:
        for line in f:
            m = re.match(r"CG_R_REGISTER(?:MODEL|SKIN) (\S+)", line)
            if m and not m.group(1).startswith("*") and \
                    not os.path.isfile(os.path.join(data, m.group(1))):
                found.add(m.group(1))
            m = re.match(r"CG_R_REGISTERSHADER(?:NOMIP)? (\S+)", line)
            if m and not picture_file(data, m.group(1)):
                found.add(m.group(1))
    return found


def run_map(data, home, vexa, host, name):
    folder = os.path.join(home, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    command = [host, "--seconds", SECONDS, "--writedir", folder, "--client", "--input",
               os.path.join(data, "scripts", "client.input"), "+set", "sv_official", "0",
               "+set", "g_warmup", "0", "+set", "g_gametype", "2", "+set", "vexabot_enable", "1",
               "+set", "vexabot_path", vexa, "+map", name, "+bot", "addbot", "1", "+bot",
               "addbot", "2"]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    if result.returncode != 0:
        print(result.stdout[-3000:])
        print("%s: the client run failed (exit %d)" % (name, result.returncode))
        return None
    # a sound script or menu the run asked for by name and no bundled file defines
    unanswered = [line for line in result.stdout.splitlines()
                  if re.search(r"cannot find sound script|no menu named", line)]
    for line in sorted(set(unanswered)):
        print("%s: %s" % (name, line))
    if unanswered:
        return None
    return missing_names(data, os.path.join(folder, "client-calls.log"))


def main(data, home, vexa, host):
    listed = patterns(os.path.join(data, "optional-assets.txt"))
    asked = set()
    unanswered = sender_names.problems(os.path.join(data, ".."))
    for problem in unanswered:
        print(problem)
    failed = bool(unanswered)
    for name in MAPS:
        missing = run_map(data, home, vexa, host, name)
        if missing is None:
            failed = True
            continue
        asked |= missing
        unlisted = sorted(n for n in missing if not any(fnmatch.fnmatch(n, p) for p in listed))
        for n in unlisted:
            print("%s: registered, not bundled and not in optional-assets.txt: %s" % (name, n))
        failed |= bool(unlisted)
    if not failed:
        for p in listed:
            if not any(fnmatch.fnmatch(n, p) for n in asked):
                print("optional-assets.txt names what no run asks for or what is bundled: " + p)
                failed = True
    print("%d names not bundled, %d patterns: %s" %
          (len(asked), len(listed), "failed" if failed else "each one listed"))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

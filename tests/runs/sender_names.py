"""The names the client and the menus send or look up, read from where they are written, and
the bundled data that must answer each one:

- voice ids of the fireteam menu and of the menus' voice commands: in both voice files;
- sound scripts the client plays by a fixed name (promotions, popups, the headquarters'
  answers): in a sound script file of sound/scripts/filelist.txt;
- menu names the menu module opens or looks up, and those the menus' scripts open and close:
  a menu of the bundled menu files;
- the weapons of the menus' deployment commands ("team r|b <class> <primary> <sidearm> ..."):
  a primary and a sidearm the gear of every game type offers that team.

    problems(root) -> list of texts, one for each name not answered
"""
import glob
import os
import re


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


def without_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def block_names(text):
    """The names of the top-level blocks of a voice or sound script file ("name { ... }")."""
    names, depth = set(), 0
    for m in re.finditer(r'"[^"]*"|[{}]|[^\s{}"]+', without_comments(text)):
        token = m.group(0)
        if token == "{":
            depth += 1
        elif token == "}":
            depth -= 1
        elif depth == 0:
            names.add(token)
    return names


def function_body(text, name):
    """The text of the first definition of a function, up to its closing brace."""
    m = re.search(r"\b%s\([^;{]*\)\s*\{" % re.escape(name), text)
    if not m:
        return ""
    depth, i = 1, m.end()
    while depth and i < len(text):
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[m.end():i]


def voice_problems(root):
    voice = os.path.join(root, "data", "custom", "default", "voice")
    files = sorted(glob.glob(os.path.join(voice, "*.voice")))
    held = [(os.path.basename(f), block_names(read(f))) for f in files]
    senders = {}
    menu = read(os.path.join(root, "src", "cestra", "panels", "cg_fireteam_menu.cpp"))
    for chat in re.findall(r'\{"[^"]*",\s*\'.\',\s*"(\w+)"\}', menu):
        senders.setdefault(chat, "the fireteam menu")
    if sum(1 for s in senders.values() if s == "the fireteam menu") < 20:
        return ["the fireteam menu's voice ids were not found in its source"]
    for path in sorted(glob.glob(os.path.join(root, "data", "ui", "*.menu"))):
        for chat in re.findall(r"\bVoice(?:Team|FireTeam)?Chat\s+(\w+)", read(path)):
            senders.setdefault(chat, os.path.basename(path))
    problems = []
    for chat, sender in sorted(senders.items()):
        for name, ids in held:
            if chat not in ids:
                problems.append("voice id %s (%s) is not in %s" % (chat, sender, name))
    if len(held) < 2:
        problems.append("fewer than two voice files in " + voice)
    return problems


def sound_script_problems(root):
    folder = os.path.join(root, "data", "sound", "scripts")
    defined = set()
    for line in read(os.path.join(folder, "filelist.txt")).splitlines():
        line = line.split("//")[0].strip()
        if line:
            defined |= block_names(read(os.path.join(folder, line)))
    senders = {}
    ranks = without_comments(read(os.path.join(root, "src", "game", "shared", "bg_ranks.cpp")))
    for table in re.findall(r"rankSoundNames_\w+\[[^\]]*\]\s*=\s*\{([^}]*)\}", ranks):
        for name in re.findall(r'"(\w+)"', table):
            senders.setdefault(name, "the promotions")
    for path in sorted(glob.glob(os.path.join(root, "src", "cestra", "**", "*.cpp"),
                              recursive=True)):
        text = without_comments(read(path))
        where = os.path.relpath(path, root)
        for name in re.findall(r'CG_SoundPlaySoundScript\(\s*"(\w+)"', text):
            senders.setdefault(name, where)
        for name in re.findall(r'"(\w+)"', function_body(text, "CG_PlayPMItemSound")):
            senders.setdefault(name, where)
        # the headquarters' answer: "<side>_hq_<kind><outcome>"
        if re.search(r'va\("%s_hq_%s%s"', text):
            for kind in re.findall(r'hqMessage\(\w+,\s*"(\w+)"\)', text):
                for side in ("axis", "allies"):
                    for outcome in ("", "_abort", "_denied"):
                        senders.setdefault("%s_hq_%s%s" % (side, kind, outcome), where)
    if len(senders) < 30:
        return ["only %d sound script names found in the sources" % len(senders)]
    return ["sound script %s (%s) is in no file of sound/scripts/filelist.txt" % (name, sender)
            for name, sender in sorted(senders.items()) if name not in defined]


def menu_defs(root):
    """The menus of the bundled menu files: name -> file."""
    names = {}
    for path in sorted(glob.glob(os.path.join(root, "data", "ui", "*.menu"))):
        text = without_comments(read(path))
        for m in re.finditer(r"\bmenuDef\s*\{\s*name\s+\"([^\"]+)\"", text):
            names[m.group(1)] = os.path.basename(path)
    return names


def menu_problems(root):
    defined = menu_defs(root)
    senders = {}
    for path in sorted(glob.glob(os.path.join(root, "src", "ui", "**", "*.cpp"), recursive=True)):
        text = without_comments(read(path))
        where = os.path.relpath(path, root)
        for name in re.findall(r'\b(?:Menus_\w+ByName|UI_OpenQuickMessage)\(\s*"([^"]+)"', text):
            senders.setdefault(name, where)
    for path in sorted(glob.glob(os.path.join(root, "data", "ui", "*.menu"))):
        text = re.sub(r'"[^"]*"', '""', without_comments(read(path)))
        for name in re.findall(r"[{;]\s*(?:open|close)\s+(\w+)", text):
            senders.setdefault(name, os.path.basename(path))
    if len(senders) < 20:
        return ["only %d menu names found in the sources and menus" % len(senders)]
    problems = ["menu %s (%s) is in no bundled menu file" % (name, sender)
                for name, sender in sorted(senders.items()) if name not in defined]
    for name in ("ui/menus.txt", "ui/menus_gt2.txt", "ui/menus_gt5.txt", "ui/menus_gt7.txt"):
        listed = set(re.findall(r'"(ui/[^"]+)"', read(os.path.join(root, "data", name))))
        for path in sorted(set("ui/" + f for f in defined.values()) - listed):
            problems.append("%s does not load %s" % (name, path))
    return problems


def gear_weapons(root, path):
    """(weapon number, team word, slot word) of each weapon of a gear file."""
    numbers = dict((i, int(n)) for i, n in re.findall(
        r'\{"(\w+)",\s*(\d+)\}', read(os.path.join(root, "src", "game", "shared", "bg_gear.cpp"))))
    weapons = []
    for block in re.findall(r"gm_weapon\s*\{(.*?)\}", without_comments(read(path)), re.S):
        keys = dict(re.findall(r"(\w+)[ \t]+(\S+)", block))
        weapons.append((numbers.get(keys.get("weaponID"), -1), keys.get("team"), keys.get("slot")))
    return weapons


def team_command_problems(root):
    gears = [os.path.join(root, "data", "maps", "default_gt%d.gear" % t) for t in (2, 5, 7)]
    offered = {}
    for gear in gears:
        for team in ("r", "b"):
            own = "terrorists" if team == "r" else "specops"
            for slot in ("primary", "secondary"):
                mine = set(w for w, t, s in gear_weapons(root, gear)
                           if s == slot and t in (own, "other"))
                key = (team, slot)
                offered[key] = offered[key] & mine if key in offered else mine
    problems = []
    for path in sorted(glob.glob(os.path.join(root, "data", "ui", "*.menu"))):
        for team, cls, primary, sidearm in re.findall(
                r'"team ([rb]) (\d+) (-?\d+) (-?\d+) -?\d+"', read(path)):
            if int(primary) not in offered[(team, "primary")]:
                problems.append("%s: \"team %s %s\" sends primary %s, which not every game "
                                "type's gear offers that team" % (os.path.basename(path), team,
                                                                    cls, primary))
            if int(sidearm) not in offered[(team, "secondary")]:
                problems.append("%s: \"team %s %s\" sends sidearm %s, which not every game "
                                "type's gear offers that team" % (os.path.basename(path), team,
                                                                    cls, sidearm))
    return problems


def problems(root):
    found = (voice_problems(root) + sound_script_problems(root) + menu_problems(root) +
             team_command_problems(root))
    return list(dict.fromkeys(found))

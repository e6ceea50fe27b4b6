#!/usr/bin/env python3
"""Lists function prototypes written inside .cpp files.

A function used by another file is declared once, in the header of the folder
that defines it; a .cpp file holds definitions only. Reports file:line: name
for every file-scope declaration that ends in ';' and is not a variable,
typedef, using, friend or a static function defined later in the same file.
Exit status 1 when any is found."""
import os
import re
import sys

ROOTS = ["src", "botlib", "host", "compat", "platform"]
DECL = re.compile(
    r"^(?:extern\s+\"C\"\s+)?(?:extern\s+)?(?:inline\s+)?(?P<ret>[A-Za-z_][\w:<>,\s\*&]*?[\s\*&])"
    r"(?P<name>~?[A-Za-z_][\w:]*)\s*\((?P<args>[^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)\)\s*"
    r"(?:const\s*)?(?:noexcept\s*)?(?:__attribute__\s*\(\([^;]*\)\)\s*)?;",
    re.S,
)
SKIP_RET = re.compile(r"\b(return|typedef|using|friend|else|new|delete|goto|case|sizeof)\b")


def strip_comments_and_strings(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    return text


def file_scope_statements(text):
    """Yields (line, statement) for statements at namespace scope."""
    depth_stack = []  # True for a namespace or extern "C" block
    stmt_start = 0
    line = 1
    stmt_line = 1
    i = 0
    buf = []
    while i < len(text):
        c = text[i]
        if c == "\n":
            line += 1
        if c == "#" and (i == 0 or text[i - 1] == "\n"):
            # preprocessor line (with continuations)
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = len(text)
                if text[k - 1] != "\\":
                    break
                j = k + 1
                line += 1
            i = k
            continue
        at_file_scope = all(depth_stack)
        if c == "{":
            head = "".join(buf).strip()
            is_ns = bool(re.search(r'(\bnamespace\b[^;{]*$|extern\s+"C"\s*$)', head))
            depth_stack.append(is_ns)
            buf = []
        elif c == "}":
            if depth_stack:
                depth_stack.pop()
            buf = []
        elif c == ";":
            if at_file_scope:
                yield stmt_line, "".join(buf).strip() + ";"
            buf = []
        else:
            if at_file_scope:
                if not buf or not "".join(buf).strip():
                    stmt_line = line
                buf.append(c)
        i += 1


def prototypes(path):
    text = strip_comments_and_strings(open(path, errors="replace").read())
    defined_static = set()
    found = []
    for line, stmt in file_scope_statements(text):
        s = " ".join(stmt.split())
        m = DECL.match(s)
        if not m or SKIP_RET.search(m.group("ret")):
            continue
        ret = m.group("ret").strip()
        if not ret or ret in ("static_assert",):
            continue
        if "static" in ret.split():
            continue  # forward declaration of a local helper
        args = m.group("args").strip()
        # a variable initialised with a constructor call has values, not types, as arguments
        if args and (re.fullmatch(r"[\d\s,.\-+fxXa-fA-F]*", args) or "_cast<" in args):
            continue
        found.append((line, m.group("name")))
    return found


def main():
    base = sys.argv[1] if len(sys.argv) > 1 else "."
    bad = []
    for root in ROOTS:
        for d, _, files in os.walk(os.path.join(base, root)):
            for f in files:
                if f.endswith(".cpp"):
                    p = os.path.join(d, f)
                    for line, name in prototypes(p):
                        bad.append(f"{os.path.relpath(p, base)}:{line}: {name}")
    for b in sorted(bad):
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

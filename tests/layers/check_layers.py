#!/usr/bin/env python3
"""The program's layers call downward only. Checks every #include of the
program's folders, and the libraries CMakeLists.txt links each layer to:

    cli > api > mp4 > als > frame > tools, float > core > io

- no folder includes a folder above it, and tools/ and float/ do not include
  each other;
- cli/ reaches core/, frame/, tools/ and float/ only through als/, and mp4/
  only through api/;
- each layer's library links only libraries below it.

Usage: check_layers.py <source root>. Prints every violation, file and line.
"""
import os
import re
import sys

RANK = {"io": 0, "core": 1, "tools": 2, "float": 2, "frame": 3, "als": 4, "mp4": 5, "api": 6, "cli": 7}
# Beyond the order: folders a layer must not include although they lie below it.
FORBIDDEN = {
    "tools": {"float"},
    "float": {"tools"},
    "cli": {"core", "frame", "tools", "float", "mp4"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/[^"]+"')
LIBRARY = re.compile(r"^\s*orvane_library\(\s*orv_(\w+)\s+(\w+)((?:\s+orv_\w+)*)\s*\)", re.M)


def allowed(layer, target):
    if target == layer:
        return True
    if target not in RANK:
        return True  # not a layer of the program (tests, bench and fuzz helpers)
    return RANK[target] < RANK[layer] and target not in FORBIDDEN.get(layer, set())


def check_includes(root):
    problems = []
    for layer in sorted(RANK):
        folder = os.path.join(root, layer)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and not allowed(layer, m.group(1)):
                        problems.append("%s/%s:%d: %s/ includes %s/: %s" % (
                            layer, name, number, layer, m.group(1), line.strip()))
    return problems


def check_links(root):
    problems = []
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    found = 0
    for m in LIBRARY.finditer(text):
        found += 1
        layer = m.group(2)
        for dep in m.group(3).split():
            target = dep[len("orv_"):]
            if not allowed(layer, target):
                problems.append("CMakeLists.txt: orv_%s links %s" % (m.group(1), dep))
    if found < len(RANK):
        problems.append("CMakeLists.txt: %d layer libraries found, %d expected" % (found, len(RANK)))
    return problems


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: %s <source root>" % sys.argv[0])
    root = os.path.abspath(sys.argv[1])
    problems = check_includes(root) + check_links(root)
    for p in problems:
        print("FAIL " + p)
    print("layers: %d violation(s)" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

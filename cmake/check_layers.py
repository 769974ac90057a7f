#!/usr/bin/env python3
"""Checks that the libraries form one-way layers.

Every folder with a CMakeLists.txt that calls kv_library(NAME DEPS ...) holds one library; its
files are those of the folder and of its sub-folders that hold no library of their own (tests/,
hooks/, ...). The check fails when

  - the DEPS lines form a cycle,
  - a file includes a header of another library that is not among its library's DEPS,
    directly or through them,
  - a DEPS line names a library that does not exist,
  - a CMakeLists.txt still sets LINK_INTERFACE_MULTIPLICITY (a cycle papered over).

Usage: check_layers.py ROOT   (prints each fault as FILE:LINE: text; exit status 1 on faults)
"""

import os
import re
import sys

LIBRARY = re.compile(r"kv_library\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIP = {"build", ".git", "node_modules"}
SKIP_TOP = {"cmake"}  # the build helpers, with the checker's own sample trees
SOURCE = (".c", ".cpp", ".h", ".hpp")


def walkable(root, folder, dirs):
    top = os.path.abspath(folder) == os.path.abspath(root)
    return sorted(d for d in dirs
                  if d not in SKIP and not d.startswith(".") and not (top and d in SKIP_TOP))


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def find_libraries(root):
    """folder (relative to root) -> (name, deps, CMakeLists path)."""
    libs = {}
    faults = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = walkable(root, folder, dirs)
        if "CMakeLists.txt" not in files:
            continue
        path = os.path.join(folder, "CMakeLists.txt")
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, line in enumerate(text.splitlines(), 1):
            if "LINK_INTERFACE_MULTIPLICITY" in line.split("#", 1)[0]:
                faults.append("%s:%d: LINK_INTERFACE_MULTIPLICITY hides a cycle" % (path, number))
        m = LIBRARY.search(strip_comments(text))
        if not m:
            continue
        words = m.group(2).split()
        deps = []
        if "DEPS" in words:
            for w in words[words.index("DEPS") + 1:]:
                if w.isupper() and "::" not in w:  # the next keyword
                    break
                if "::" not in w:  # system targets are outside the graph
                    deps.append(w)
        rel = os.path.relpath(folder, root)
        libs[rel] = (m.group(1), deps, path)
    return libs, faults


def owner(libs, rel_path):
    """The library folder that holds a file (its nearest ancestor with a library)."""
    folder = os.path.dirname(rel_path)
    while True:
        if folder in libs:
            return folder
        if folder in ("", "."):
            return None
        folder = os.path.dirname(folder)


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in graph.get(node, ()):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def closure(graph, name):
    seen = set()
    todo = [name]
    while todo:
        n = todo.pop()
        for d in graph.get(n, ()):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def check(root):
    libs, faults = find_libraries(root)
    graph = {name: deps for name, deps, _ in libs.values()}
    for name, deps, path in libs.values():
        for d in deps:
            if d not in graph:
                faults.append("%s:1: %s names an unknown library %s" % (path, name, d))
    cycle = find_cycle(graph)
    if cycle:
        faults.append("library cycle: %s" % " -> ".join(cycle))
    reach = {name: closure(graph, name) | {name} for name in graph}

    for folder, dirs, files in os.walk(root):
        dirs[:] = walkable(root, folder, dirs)
        for fname in sorted(files):
            if not fname.endswith(SOURCE):
                continue
            path = os.path.join(folder, fname)
            rel = os.path.relpath(path, root)
            mine = owner(libs, rel)
            if mine is None:
                continue  # benchmarks and fuzz targets link every library
            name = libs[mine][0]
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = owner(libs, m.group(1))
                if target is None:
                    continue
                other = libs[target][0]
                if other not in reach[name]:
                    number = text.count("\n", 0, m.start()) + 1
                    faults.append("%s:%d: %s includes %s of %s, which is not among its DEPS"
                                  % (rel, number, name, m.group(1), other))
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for f in faults:
        print(f)
    if not faults:
        print("layers: one way")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that the libraries form one-way layers.

Every folder with a CMakeLists.txt that calls kv_library(NAME DEPS ...) holds one library; its
files are those of the folder and of its sub-folders that hold no library of their own (tests/,
hooks/, ...). The check fails when

  - the DEPS lines form a cycle,
  - a file includes a header of another library that is not among its library's DEPS,
    directly or through them (a file of the library's tests/ or testing/ folder may also
    include what its test programs link: the libraries its kv_tests(... LIBS ...) names and
    their DEPS, so that a test client stays out of the production DEPS),
  - a DEPS line names a library that does not exist,
  - a CMakeLists.txt still sets LINK_INTERFACE_MULTIPLICITY (a cycle papered over),
  - a production library's DEPS name a test library (one marked kv_library(NAME TESTING ...)
    or held by a testing folder: testing/, wx_testing/, ..., or a folder below one): test code reaches a library
    through the test programs' LIBS, never through the production DEPS,

and, given a band table (--bands FILE), when

  - a library's folder lies in no band of the table,
  - a library's DEPS name a library of a band above its own: its folder is out of its band.

The band table lists the bands bottom first, one a line: the band's name, then the folder
prefixes that belong to it ("#" starts a comment). A folder belongs to the band of its longest
prefix; a library may use the libraries of its own band and of the bands below.

Usage: check_layers.py ROOT [--bands FILE]   (prints each fault as FILE:LINE: text; exit
status 1 on faults)
"""

import os
import re
import sys

LIBRARY = re.compile(r"kv_library\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)
TESTS = re.compile(r"kv_tests\(([^)]*)\)", re.S)
TEST_FOLDERS = ("tests", "testing")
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


def test_libraries(text):
    """The libraries that the kv_tests calls of a CMakeLists.txt link (their LIBS)."""
    names = []
    for m in TESTS.finditer(text):
        words = m.group(1).split()
        if "LIBS" in words:
            for w in words[words.index("LIBS") + 1:]:
                if w.isupper() and "::" not in w:
                    break
                names.append(w)
    return names


def is_test_library(rel, words):
    """A library for tests only: marked TESTING, or held by a testing folder."""
    return "TESTING" in words or any(part.endswith("testing") for part in rel.split(os.sep))


def find_libraries(root):
    """folder (relative to root) -> (name, deps, CMakeLists path); the libraries its tests
    link, by library name; and the names of the test libraries."""
    libs = {}
    tested = {}
    testing = set()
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
        tested[m.group(1)] = test_libraries(strip_comments(text))
        if is_test_library(rel, words[:words.index("DEPS")] if "DEPS" in words else words):
            testing.add(m.group(1))
    return libs, tested, testing, faults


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


def read_bands(path):
    """[(band name, [folder prefixes])], bottom first."""
    bands = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                bands.append((words[0], [w.strip("/") for w in words[1:]]))
    return bands


def band_of(bands, folder):
    """Index of the band whose longest prefix holds the folder, or None."""
    best, length = None, -1
    for index, (_, prefixes) in enumerate(bands):
        for prefix in prefixes:
            if (folder == prefix or folder.startswith(prefix + "/")) and len(prefix) > length:
                best, length = index, len(prefix)
    return best


def check_bands(libs, bands):
    faults = []
    folder_of = {name: folder for folder, (name, _, _) in libs.items()}
    band = {}
    for folder, (name, _, path) in sorted(libs.items()):
        band[name] = band_of(bands, folder)
        if band[name] is None:
            faults.append("%s:1: %s lies in no band (%s)" % (path, name, folder))
    for folder, (name, deps, path) in sorted(libs.items()):
        for d in deps:
            if band.get(name) is None or band.get(d) is None or band[d] <= band[name]:
                continue
            faults.append("%s:1: %s of band %s uses %s of band %s above it (%s)"
                          % (path, name, bands[band[name]][0], d, bands[band[d]][0],
                             folder_of[d]))
    return faults


def levels(graph):
    """The level of every library: 1 plus the highest level among its DEPS."""
    level = {}

    def of(name):
        if name not in level:
            level[name] = 0  # guards a cycle, reported on its own
            level[name] = 1 + max((of(d) for d in graph.get(name, ()) if d in graph), default=0)
        return level[name]

    for name in graph:
        of(name)
    return level


def check(root, bands=None):
    libs, tested, testing, faults = find_libraries(root)
    graph = {name: deps for name, deps, _ in libs.values()}
    for name, deps, path in libs.values():
        for d in deps:
            if d not in graph:
                faults.append("%s:1: %s names an unknown library %s" % (path, name, d))
            elif d in testing and name not in testing:
                faults.append("%s:1: %s names the test library %s in its DEPS" % (path, name, d))
    cycle = find_cycle(graph)
    if cycle:
        faults.append("library cycle: %s" % " -> ".join(cycle))
    reach = {name: closure(graph, name) | {name} for name in graph}
    # What the test programs of a library link: its own reach and that of their libraries.
    test_reach = {name: set().union(reach[name], *(reach[t] for t in tested.get(name, ()) if t in reach))
                  for name in graph}
    if bands is not None and not cycle:
        faults.extend(check_bands(libs, bands))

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
            inside = os.path.relpath(rel, mine if mine != "." else "").split(os.sep)
            allowed = test_reach[name] if inside[0] in TEST_FOLDERS else reach[name]
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = owner(libs, m.group(1))
                if target is None:
                    continue
                other = libs[target][0]
                if other not in allowed:
                    number = text.count("\n", 0, m.start()) + 1
                    faults.append("%s:%d: %s includes %s of %s, which is not among its DEPS"
                                  % (rel, number, name, m.group(1), other))
    return faults


def main():
    args = sys.argv[1:]
    bands = None
    if len(args) == 3 and args[1] == "--bands":
        bands = read_bands(args[2])
        args = args[:1]
    if len(args) != 1:
        print("usage: check_layers.py ROOT [--bands FILE]", file=sys.stderr)
        return 2
    faults = check(args[0], bands)
    for f in faults:
        print(f)
    if not faults:
        if bands is None:
            print("layers: one way")
        else:
            # The bands in order with the levels of their libraries.
            libs, _, _, _ = find_libraries(args[0])
            level = levels({name: deps for name, deps, _ in libs.values()})
            print("layers: one way, %d bands in order" % len(bands))
            for index, (name, _) in enumerate(bands):
                held = sorted((level[n], n) for f, (n, _, _) in libs.items()
                              if band_of(bands, f) == index)
                print("  %-14s %s" % (name, " ".join("%s:%d" % (n, l) for l, n in held)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks how the source files include each other.

  scripts/check_includes.py [SRC_DIR]

A module is a source file together with its header of the same name
(door/runtime/chat.cpp and chat.h). The check fails on:

- an upward include: each folder uses only itself and the folders below it
  (host <- shared <- door/runtime <- door/validation <- the door's main;
  the editor beside the door on shared and host);
- a system header of POSIX or ncurses (any <....h>) outside src/host;
- an include of a project header that does not exist;
- an include cycle between modules, except the one the door's design has:
  input hands sysop keys to the keys, the keys start chat, and chat reads
  keys again through input.
"""

import os
import re
import sys

# What each folder may include, itself included.
MAY_USE = {
    "host": {"host"},
    "shared": {"shared", "host"},
    "door/runtime": {"door/runtime", "shared", "host"},
    "door/validation": {"door/validation", "door/runtime", "shared", "host"},
    "door": {"door", "door/validation", "door/runtime", "shared", "host"},
    "editor": {"editor", "shared", "host"},
}

# The one cycle the design allows, as the set of its modules.
DESIGNED_CYCLE = {"door/runtime/door_input", "door/runtime/local_keys", "door/runtime/chat"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def source_files(root):
    for directory, _, names in os.walk(root):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def folder_of(path):
    return os.path.dirname(path)


def module_of(path):
    return os.path.splitext(path)[0]


def includes_of(root, path):
    """(kind, name, line number) of each include: kind '"' or '<'."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield match.group(1), match.group(2), number


def strongly_connected(graph):
    """The strongly connected components of a graph {node: set(nodes)}."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            components.append(component)

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return components


def check(root):
    files = list(source_files(root))
    known = set(files)
    problems = []
    graph = {}
    for path in files:
        folder = folder_of(path)
        allowed = MAY_USE.get(folder)
        if allowed is None:
            problems.append("%s: a folder the check does not know (add it to MAY_USE)" % path)
            continue
        module = module_of(path)
        graph.setdefault(module, set())
        for kind, name, number in includes_of(root, path):
            where = "%s:%d" % (path, number)
            if kind == "<":
                if name.endswith(".h") and folder != "host":
                    problems.append("%s: <%s> outside src/host" % (where, name))
                continue
            if name not in known:
                problems.append('%s: "%s" is not a file of src' % (where, name))
                continue
            if folder_of(name) not in allowed:
                problems.append('%s: "%s" is above or beside %s' % (where, name, folder))
            target = module_of(name)
            if target != module:
                graph[module].add(target)

    for component in strongly_connected(graph):
        if len(component) > 1 and component != DESIGNED_CYCLE:
            problems.append("include cycle: %s" % ", ".join(sorted(component)))
    if not any(component == DESIGNED_CYCLE for component in strongly_connected(graph)):
        # The designed cycle changed shape: say so, so the list above is kept true.
        problems.append("the designed cycle (%s) is no longer one cycle: update DESIGNED_CYCLE"
                        % ", ".join(sorted(DESIGNED_CYCLE)))
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print("check_includes: %d problem(s)" % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

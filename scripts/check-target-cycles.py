#!/usr/bin/env python3
"""Fails when the project's CMake targets depend on each other in a cycle.

Reads the target graph that `cmake --graphviz` writes for a build folder
(configured again for that, with the options it already has, unless --dot
names the graph its configuration already wrote) and prints each cycle found,
one target per step, with exit status 1. Exit status 0 means the graph is
one-way; 2 means the graph could not be made.

    scripts/check-target-cycles.py [-S SOURCE] -B BUILD [--dot GRAPH]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

NODE = re.compile(r'^\s*"(?P<id>[^"]+)"\s*\[\s*label\s*=\s*"(?P<label>[^"]*)"')
EDGE = re.compile(r'^\s*"(?P<src>[^"]+)"\s*->\s*"(?P<dst>[^"]+)"')


def read_graph(dot_path):
    labels, edges = {}, {}
    with open(dot_path, encoding="utf-8") as dot:
        for line in dot:
            node = NODE.match(line)
            if node:
                labels[node["id"]] = node["label"]
                continue
            edge = EDGE.match(line)
            if edge:
                edges.setdefault(edge["src"], set()).add(edge["dst"])
    return labels, edges


def strongly_connected(nodes, edges):
    """Tarjan's algorithm without recursion: the groups of two or more nodes
    that reach each other. A target's edge to itself is no cycle between
    targets (a command of its own that names its own file gives one)."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(group)
    return groups


def one_cycle(group, edges):
    """A path from the group's first member back to itself, inside the group."""
    members = set(group)
    start = min(group)
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for child in sorted(edges.get(node, ())):
            if child == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if child in members and child not in previous:
                previous[child] = node
                queue.append(child)
    return [start]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-S", dest="source", help="source folder (default: the build folder's)")
    parser.add_argument("-B", dest="build", required=True, help="build folder to configure")
    parser.add_argument("--dot", help="the graph the build folder's configuration wrote (--graphviz)")
    args = parser.parse_args()

    if args.dot:
        if not os.path.exists(args.dot):
            print(f"check-target-cycles: no target graph at {args.dot}", file=sys.stderr)
            return 2
        return report(*read_graph(args.dot))
    with tempfile.TemporaryDirectory() as folder:
        dot = os.path.join(folder, "targets.dot")
        command = ["cmake"]
        if args.source:
            command += ["-S", args.source]
        command += ["-B", args.build, "--graphviz=" + dot]
        configured = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if configured.returncode != 0 or not os.path.exists(dot):
            sys.stdout.write(configured.stdout)
            print("check-target-cycles: cmake could not write the target graph", file=sys.stderr)
            return 2
        labels, edges = read_graph(dot)
    return report(labels, edges)


def report(labels, edges):
    groups = strongly_connected(sorted(labels), edges)
    targets = len(labels)
    links = sum(len(children) for children in edges.values())
    if not groups:
        print(f"check-target-cycles: no cycle among {targets} targets and libraries ({links} links)")
        return 0
    for group in groups:
        names = sorted(labels.get(member, member) for member in group)
        path = " -> ".join(labels.get(member, member) for member in one_cycle(group, edges))
        print(f"check-target-cycles: {len(group)} targets depend on each other: {', '.join(names)}")
        print(f"  for example: {path}")
    print(f"check-target-cycles: {len(groups)} cycle(s) among {targets} targets and libraries", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())

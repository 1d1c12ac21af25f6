#!/usr/bin/env python3
"""tree_rss.py PID: prints the resident memory in MiB of PID and every
process descended from it (the program and its web processes)."""
import os
import sys


def parents():
    table = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open(f"/proc/{name}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                table[int(name)] = int(fields[1])
            except OSError:
                pass
    return table


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    root = int(sys.argv[1])
    table = parents()
    tree, grew = {root}, True
    while grew:
        more = {p for p, pp in table.items() if pp in tree} - tree
        tree |= more
        grew = bool(more)
    print("%.1f %d" % (sum(rss_kib(p) for p in tree) / 1024, len(tree)))


main()

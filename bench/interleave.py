#!/usr/bin/env python3
"""Times two shell commands in alternation (A B, then B A, ...) so that a
machine that gets busier or quieter during the run weighs on both alike.

  interleave.py RUNS OUT.json PREPARE CMD_A CMD_B

PREPARE (a shell command, or "" for none) runs untimed before each run.
OUT.json has hyperfine's shape: {"results": [{"median", "times"}, ...]}.
"""
import json
import statistics
import subprocess
import sys
import time


def timed(command, prepare):
    if prepare:
        subprocess.run(prepare, shell=True, check=True)
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    runs, out, prepare, commands = int(argv[1]), argv[2], argv[3], argv[4:]
    times = [[], []]
    for k in (0, 1):
        timed(commands[k], prepare)  # warm-up: caches, first-run costs
    for run in range(runs):
        for k in ((0, 1) if run % 2 == 0 else (1, 0)):
            times[k].append(timed(commands[k], prepare))
    with open(out, "w") as f:
        json.dump({"results": [{"command": c, "median": statistics.median(t), "times": t}
                               for c, t in zip(commands, times)]}, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

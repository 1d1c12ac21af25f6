#!/usr/bin/env python3
"""peak_rss.py STDIN_FILE CMD...: runs CMD with STDIN_FILE as its standard
input and its output discarded, and prints its peak resident memory in MiB."""
import resource
import subprocess
import sys

with open(sys.argv[1], "rb") as stdin:
    subprocess.run(sys.argv[2:], stdin=stdin, stdout=subprocess.DEVNULL, check=True)
print("%.1f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))

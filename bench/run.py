# SPDX-License-Identifier: MIT
# Debian's Python binding of librrd (python3-rrdtool): the same calls, timed the same way.
import sys
import time

import rrdtool

file, start, end, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
defs = ["DEF:%s=%s:%s:AVERAGE" % (ds, file, ds) for ds in "abcd"]
calls = {
    "fetch": lambda: rrdtool.fetch(file, "AVERAGE", "--start", start, "--end", end),
    "xport": lambda: rrdtool.xport("--start", start, "--end", end, "--step", "60", "--maxrows", "2000000",
                                   *defs, "XPORT:a:a", "XPORT:b:b", "XPORT:c:c", "XPORT:d:d"),
}
for name, call in calls.items():
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        result = call()
        t1 = time.perf_counter()
        best = min(best, (t1 - t0) * 1e3)
        del result
    print("%s %.3f" % (name, best))

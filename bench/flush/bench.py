#!/usr/bin/env python3
"""What writing through a temporary file and flushing it to disk costs a batch.

The same `sonwright --convert` runs the 10-file batch twice per round: as it is, and with fsync,
fdatasync and sync_file_range turned into no-ops by a preloaded library. Rounds alternate which side goes first; the
best wall time of each side counts, and the difference is the flush's share of the batch. The
temporary name and the rename stay in both sides: they are a few system calls per file.
"""
import argparse
import datetime
import importlib.util
import os
import statistics
import sys

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("convert_bench", os.path.join(here, "..", "convert", "bench.py"))
cb = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cb)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--build", required=True)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--formats", default="wav,flac")
    p.add_argument("--quick", action="store_true", help="20-s batch files instead of 3-minute ones")
    p.add_argument("--cache", default=os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench"))
    a = p.parse_args()

    binary = os.path.join(a.build, "sonwright")
    shim = os.path.join(a.build, "bench", "bench_flush_nosync.so")
    for f in (binary, shim):
        if not os.path.exists(f):
            sys.exit(f"missing {f} (build the targets sonwright and bench_flush_nosync)")

    fx = cb.make_fixtures(a.cache, a.quick)
    work = os.path.join(a.cache, "work-flush")
    os.makedirs(work, exist_ok=True)
    env = cb.bench_env(a.cache, "-flush")
    nosync_env = dict(env, LD_PRELOAD=shim)

    lines = [f"Flush cost, {datetime.datetime.now():%Y-%m-%d %H:%M}, 10 x {fx['batch_s']} s FLAC, "
             f"best of {a.runs}, {os.cpu_count()} CPUs",
             "", "| format | flushed s | not flushed s | flush cost (best) | flush cost (median) |",
             "|---|---|---|---|---|"]
    for fmt in a.formats.split(","):
        walls = {"sync": [], "nosync": []}
        d = os.path.join(work, fmt)
        for i in range(a.runs):
            sides = ["sync", "nosync"] if i % 2 == 0 else ["nosync", "sync"]
            for side in sides:
                wall, _, cpu = cb.timed(cb.sw_cmd(binary, fmt, fx["flac"], d),
                                        env if side == "sync" else nosync_env, d, 10)
                walls[side].append(wall)
                cb.log(f"  {fmt} round {i + 1}/{a.runs} {side:6s} {wall:7.2f} s  cpu {cpu:6.2f} s")
        best_s, best_n = min(walls["sync"]), min(walls["nosync"])
        med_s, med_n = statistics.median(walls["sync"]), statistics.median(walls["nosync"])
        lines.append(f"| {fmt} | {best_s:.2f} | {best_n:.2f} | {100 * (best_s / best_n - 1):+.1f} % "
                     f"| {100 * (med_s / med_n - 1):+.1f} % |")
    lines.append(f"\nload average {os.getloadavg()[0]:.1f} at the end")
    print("\n".join(lines))


if __name__ == "__main__":
    main()

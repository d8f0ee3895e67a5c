#!/usr/bin/env python3
"""Several formats from one decode: the batch converted to every format of a list by one run
(--format flac,opus) and by one run per format, interleaved (alternating which side goes first),
N rounds; the best wall and CPU time of each side are kept and their ratio reported. Target: the
one run takes at most 0.9x the separate runs' total wall time."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run_checked(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"command failed ({r.returncode}): {cmd}\n{r.stderr[-2000:]}")
    return r.stdout


def make_fixtures(cache, quick):
    """Ten stereo 44.1 kHz 16-bit FLAC files of pink noise and a tone."""
    seconds = 20 if quick else 180
    root = os.path.join(cache, "outputs-quick" if quick else "outputs")
    done = os.path.join(root, ".complete")
    files = [os.path.join(root, f"track{i:02d}.flac") for i in range(1, 11)]
    if os.path.exists(done):
        return files
    log(f"generating fixtures in {root} (once) ...")
    os.makedirs(root, exist_ok=True)
    for i, path in enumerate(files, start=1):
        run_checked([
            "ffmpeg", "-v", "error", "-nostdin", "-y",
            "-f", "lavfi", "-i", f"anoisesrc=c=pink:r=44100:a={0.05 + 0.03 * i:.2f}:d={seconds}:s={i}",
            "-f", "lavfi", "-i", f"sine=f={200 + 31 * i}:r=44100:d={seconds},volume=0.3",
            "-filter_complex", "[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo[s]",
            "-map", "[s]", "-c:a", "flac", "-sample_fmt", "s16", path])
    open(done, "w").close()
    return files


def convert(binary, formats, files, out, jobs):
    """One run making every format of `formats`; its wall and CPU time."""
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [binary, "--convert", "--format", ",".join(formats), "--jobs", str(jobs), "--out", out]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    r = subprocess.run(cmd + files, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    lines = [l for l in r.stdout.splitlines() if l]
    want = len(files) * len(formats)
    if r.returncode != 0 or len(lines) != want or any(not l.startswith("Complete\t") for l in lines):
        raise RuntimeError(f"conversion failed: {r.returncode}\n{r.stdout}\n{r.stderr[-2000:]}")
    return wall, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--runs", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--formats", default="flac,opus")
    a = ap.parse_args()
    runs = a.runs or (1 if a.quick else 3)
    formats = a.formats.split(",")
    cache = os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench")
    files = make_fixtures(cache, a.quick)
    binary = os.path.join(a.build, "sonwright")
    log(f"batch: {len(files)} files to {a.formats}, {runs} rounds, --jobs {a.jobs}")
    best = {"one": [float("inf"), float("inf")], "separate": [float("inf"), float("inf")]}
    with tempfile.TemporaryDirectory() as tmp:
        for rnd in range(runs):
            order = ("one", "separate") if rnd % 2 == 0 else ("separate", "one")
            for side in order:
                if side == "one":
                    wall, cpu = convert(binary, formats, files, os.path.join(tmp, "one"), a.jobs)
                else:
                    wall = cpu = 0.0
                    for fmt in formats:
                        w, c = convert(binary, [fmt], files, os.path.join(tmp, fmt), a.jobs)
                        wall += w
                        cpu += c
                log(f"  round {rnd + 1} {side}: {wall:.2f} s wall, {cpu:.2f} s cpu")
                best[side][0] = min(best[side][0], wall)
                best[side][1] = min(best[side][1], cpu)
    o, s = best["one"], best["separate"]
    print("formats     wall_one_s  wall_separate_s  wall_ratio  cpu_one_s  cpu_separate_s  cpu_ratio")
    print(f"{a.formats:10}  {o[0]:10.2f}  {s[0]:15.2f}  {o[0] / s[0]:10.4f}  {o[1]:9.2f}  {s[1]:14.2f}  {o[1] / s[1]:9.4f}")
    print(f"target: wall_ratio <= 0.9 -> {'met' if o[0] / s[0] <= 0.9 else 'NOT met'}")


if __name__ == "__main__":
    main()

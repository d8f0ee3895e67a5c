#!/usr/bin/env python3
"""Loudness measuring's cost: each format's batch converted with --replaygain off, with
--replaygain track and with --normalize -18 (a measuring read of each file, then the levelled
conversion), interleaved (rotating which goes first), N rounds; the best wall and CPU time of each
side are kept and their ratios to "off" reported. Target: measuring adds at most 3 % to the
batch's wall time; normalising's cost is stated."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

FORMATS = ["wav", "mp3", "ogg", "flac", "opus", "m4a"]


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run_checked(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"command failed ({r.returncode}): {cmd}\n{r.stderr[-2000:]}")
    return r.stdout


def make_fixtures(cache, quick):
    """Ten stereo 44.1 kHz 16-bit FLAC files of pink noise and a tone, a different level each."""
    seconds = 20 if quick else 180
    root = os.path.join(cache, "loudness-quick" if quick else "loudness")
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


def convert(binary, fmt, files, out, mode, jobs):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [binary, "--convert", "--format", fmt, "--jobs", str(jobs), "--out", out]
    cmd += ["--normalize", "-18"] if mode == "normalize" else ["--replaygain", mode]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    r = subprocess.run(cmd + files, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # CPU time of the whole tree (the program and its encoders): on a shared machine it shows
    # the work added far more steadily than the wall time.
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    lines = [l for l in r.stdout.splitlines() if l]
    if r.returncode != 0 or len(lines) != len(files) or any(not l.startswith("Complete\t") for l in lines):
        raise RuntimeError(f"conversion failed: {r.returncode}\n{r.stdout}\n{r.stderr[-2000:]}")
    measured = [l for l in lines if "LUFS" in l.split("\t")[3]]
    if len(measured) != (len(files) if mode != "off" else 0):
        raise RuntimeError(f"loudness missing or unexpected: {lines}")
    if mode == "normalize" and any("Normalised to -18 LUFS" not in l for l in lines):
        raise RuntimeError(f"loudness missing or unexpected: {lines}")
    return wall, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--runs", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--formats", default=",".join(FORMATS))
    a = ap.parse_args()
    runs = a.runs or (1 if a.quick else 3)
    cache = os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench")
    files = make_fixtures(cache, a.quick)
    binary = os.path.join(a.build, "sonwright")
    log(f"batch: {len(files)} files, {runs} rounds, --jobs {a.jobs}")
    with tempfile.TemporaryDirectory() as tmp:
        print("format  wall_off_s  wall_track_s  wall_ratio  cpu_off_s  cpu_track_s  cpu_ratio"
              "  wall_norm_s  norm_wall_ratio  cpu_norm_s  norm_cpu_ratio")
        modes = ("off", "track", "normalize")
        for fmt in a.formats.split(","):
            best = {m: [float("inf"), float("inf")] for m in modes}
            for rnd in range(runs):
                order = modes[rnd % 3:] + modes[:rnd % 3]
                for mode in order:
                    wall, cpu = convert(binary, fmt, files, os.path.join(tmp, fmt), mode, a.jobs)
                    log(f"  {fmt} round {rnd + 1} {mode}: {wall:.2f} s wall, {cpu:.2f} s cpu")
                    best[mode][0] = min(best[mode][0], wall)
                    best[mode][1] = min(best[mode][1], cpu)
            o, t, n = best["off"], best["track"], best["normalize"]
            print(f"{fmt:6}  {o[0]:10.2f}  {t[0]:12.2f}  {t[0] / o[0]:10.4f}  {o[1]:9.2f}  {t[1]:11.2f}  {t[1] / o[1]:9.4f}"
                  f"  {n[0]:11.2f}  {n[0] / o[0]:15.4f}  {n[1]:10.2f}  {n[1] / o[1]:14.4f}", flush=True)


if __name__ == "__main__":
    main()

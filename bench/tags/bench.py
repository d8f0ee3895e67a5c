#!/usr/bin/env python3
"""Tag copying's cost: the batch converted with tags copied and with --no-tags, interleaved
(alternating which goes first), N rounds; the best wall time of each side is kept and their
ratio reported. Target: copying adds at most 2 % to the batch's wall time."""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

TAGS = {
    "ARTIST": "Bench Artist", "ALBUM": "Bench Album", "ALBUMARTIST": "Bench Artists",
    "DATE": "2024", "GENRE": "Electronic", "COMPOSER": "Bench Composer",
    "COMMENT": "A comment of ordinary length", "TRACKTOTAL": "10", "DISCNUMBER": "1",
    "REPLAYGAIN_TRACK_GAIN": "-7.12 dB", "REPLAYGAIN_TRACK_PEAK": "0.988",
    "MUSICBRAINZ_TRACKID": "0b9c1d8e-1d3f-4a8f-9d3c-2a1b0c9d8e7f",
}


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run_checked(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"command failed ({r.returncode}): {cmd}\n{r.stderr[-2000:]}")
    return r.stdout


def make_cover(path, target=500_000):
    """A noise JPEG of about `target` bytes (noise does not compress)."""
    side = 560
    for _ in range(8):
        run_checked(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     f"color=c=gray:s={side}x{side},noise=alls=90:allf=u", "-frames:v", "1",
                     "-q:v", "2", path])
        size = os.path.getsize(path)
        if abs(size - target) < target * 0.05:
            return size
        side = int(side * (target / size) ** 0.5)
    return os.path.getsize(path)


def make_fixtures(cache, quick):
    seconds = 20 if quick else 180
    root = os.path.join(cache, "tags-quick" if quick else "tags")
    done = os.path.join(root, ".complete")
    files = [os.path.join(root, f"track{i:02d}.flac") for i in range(1, 11)]
    if os.path.exists(done):
        return files, open(done).read().strip()
    log(f"generating fixtures in {root} (once) ...")
    os.makedirs(root, exist_ok=True)
    cover = os.path.join(root, "cover.jpg")
    cover_size = make_cover(cover)
    for i, path in enumerate(files, start=1):
        graph = "[0][1]amix=inputs=2:normalize=0[a]"
        meta = []
        for k, v in dict(TAGS, TITLE=f"Track {i} \u2014 it's \"benched\"", TRACKNUMBER=str(i)).items():
            meta += ["-metadata", f"{k}={v}"]
        run_checked([
            "ffmpeg", "-v", "error", "-nostdin", "-y",
            "-f", "lavfi", "-i", f"anoisesrc=c=pink:r=44100:a=0.2:d={seconds}:s={i}",
            "-f", "lavfi", "-i", f"sine=f={200 + 31 * i}:r=44100:d={seconds},volume=0.3",
            "-i", cover,
            "-filter_complex", graph + ";[a]aformat=channel_layouts=stereo[s]",
            "-map", "[s]", "-map", "2", "-c:v", "copy", "-disposition:v", "attached_pic",
            "-metadata:s:v", "comment=Cover (front)",
            *meta, "-c:a", "flac", "-sample_fmt", "s16", path])
    with open(done, "w") as f:
        f.write(str(cover_size))
    return files, str(cover_size)


def convert(binary, fmt, files, out, tags, jobs):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [binary, "--convert", "--format", fmt, "--jobs", str(jobs), "--out", out]
    if not tags:
        cmd.append("--no-tags")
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
    notes = [l.split("\t")[3] for l in lines if l.split("\t")[3]]
    if notes:
        raise RuntimeError(f"unexpected notes: {notes}")
    return wall, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--runs", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=2)
    a = ap.parse_args()
    runs = a.runs or (1 if a.quick else 3)
    cache = os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench")
    files, cover_size = make_fixtures(cache, a.quick)
    binary = os.path.join(a.build, "sonwright")
    log(f"batch: {len(files)} files, cover {cover_size} bytes, {runs} rounds, --jobs {a.jobs}")
    with tempfile.TemporaryDirectory() as tmp:
        print("format  wall_tags_s  wall_no_tags_s  wall_ratio  cpu_tags_s  cpu_no_tags_s  cpu_ratio"
              "  step_ms/file  step_share")
        for fmt in ("mp3", "ogg"):
            best = {True: [float("inf"), float("inf")], False: [float("inf"), float("inf")]}
            for rnd in range(runs):
                order = (True, False) if rnd % 2 == 0 else (False, True)
                for tags in order:
                    wall, cpu = convert(binary, fmt, files, os.path.join(tmp, fmt), tags, a.jobs)
                    log(f"  {fmt} round {rnd + 1} {'tags' if tags else 'no-tags'}: {wall:.2f} s wall, {cpu:.2f} s cpu")
                    best[tags][0] = min(best[tags][0], wall)
                    best[tags][1] = min(best[tags][1], cpu)
            t, n = best[True], best[False]
            # The step by itself, on the outputs of the last untagged run.
            out = os.path.join(tmp, fmt + "-untagged")
            convert(binary, fmt, files, out, False, a.jobs)
            pairs = []
            for f in files:
                pairs += [f, os.path.join(out, os.path.splitext(os.path.basename(f))[0] + "." + fmt)]
            step = run_checked([os.path.join(a.build, "bench_tag_step")] + pairs)
            mean_ms = float(step.strip().splitlines()[-1].split("\t")[1])
            log(f"  {fmt} tag step alone: {mean_ms:.1f} ms per file")
            step_share = mean_ms * len(files) / 1000 / n[0]
            print(f"{fmt:6}  {t[0]:11.2f}  {n[0]:14.2f}  {t[0] / n[0]:10.4f}  {t[1]:10.2f}  {n[1]:13.2f}  {t[1] / n[1]:9.4f}"
                  f"  {mean_ms:12.1f}  {step_share:10.4f}", flush=True)


if __name__ == "__main__":
    main()

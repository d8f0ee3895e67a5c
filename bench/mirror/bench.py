#!/usr/bin/env python3
"""Mirror benchmark driver (see run.sh).

Makes a library of N short FLAC files in albums of twelve (one tone rendered once by ffmpeg,
copied with its own title per file), converts it to MP3 with `sonwright --convert -r --out OUT
--existing update`, then runs the same command again over the unchanged library and prints:

  first-run-s <t1>  rerun-s <t2>  ratio <t2/t1 in %>  ms-per-1000-files <t2 per 1000>

with the targets (ratio <= 2 %, <= 1000 ms per 1000 files). SoundConverter's `-e skip` re-run is
timed beside it (first run and re-run, same tree, HOME in the temporary folder) when
soundconverter is installed; otherwise its figure is reported as not available (it is never
installed from here). SW_BENCH_NO_PEER=1 leaves it out (a 10,000-file tree takes it long).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def log(text):
    print(text, flush=True)


def make_library(root, files):
    """N FLAC files below root/lib, twelve per album folder; made once and kept in the cache."""
    lib = os.path.join(root, "lib")
    done = os.path.join(root, "complete")
    if os.path.exists(done):
        return lib
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(lib)
    tone = os.path.join(root, "tone.flac")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3",
                    "-ac", "2", "-ar", "44100", tone], check=True)
    for i in range(files):
        album = os.path.join(lib, "Artist %d" % (i // 120), "Album %d" % (i // 12))
        os.makedirs(album, exist_ok=True)
        shutil.copyfile(tone, os.path.join(album, "%02d Track %d.flac" % (i % 12 + 1, i)))
    open(done, "w").close()
    return lib


def run_sonwright(binary, lib, out, env):
    args = [binary, "--convert", "--format", "mp3", "-r", "--out", out, "--existing", "update", lib]
    start = time.monotonic()
    p = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.monotonic() - start
    if p.returncode != 0:
        log(p.stderr[-2000:])
        sys.exit("sonwright --convert failed with %d" % p.returncode)
    statuses = [line.split("\t", 1)[0] for line in p.stdout.splitlines() if line]
    return elapsed, statuses


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--files", type=int, default=int(os.environ.get("SW_BENCH_MIRROR_FILES", "10000")))
    a = parser.parse_args()

    binary = os.path.join(a.build, "sonwright")
    cache = os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench")
    root = os.path.join(cache, "mirror-%d" % a.files)
    log("making a library of %d files in %s ..." % (a.files, root))
    lib = make_library(root, a.files)

    with tempfile.TemporaryDirectory(prefix="sw-mirror-bench-") as temp:
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = os.path.join(temp, "config")
        env["XDG_DATA_HOME"] = os.path.join(temp, "data")
        env["QT_QPA_PLATFORM"] = "offscreen"
        out = os.path.join(temp, "out")
        first, statuses = run_sonwright(binary, lib, out, env)
        if statuses.count("Complete") != a.files:
            sys.exit("first run: %d of %d complete" % (statuses.count("Complete"), a.files))
        rerun, statuses = run_sonwright(binary, lib, out, env)
        if statuses.count("Up to date") != a.files:
            sys.exit("re-run: %d of %d up to date" % (statuses.count("Up to date"), a.files))
        ratio = 100.0 * rerun / first
        per_1000 = 1000.0 * rerun * 1000.0 / a.files
        log("files %d  first-run-s %.2f  rerun-s %.3f  ratio %.2f %%  ms-per-1000-files %.0f"
            % (a.files, first, rerun, ratio, per_1000))
        log("target: ratio <= 2 %% (%s), <= 1000 ms per 1000 files (%s)"
            % ("met" if ratio <= 2.0 else "MISSED", "met" if per_1000 <= 1000.0 else "MISSED"))

        sc = shutil.which("soundconverter")
        if os.environ.get("SW_BENCH_NO_PEER"):
            log("SW_BENCH_NO_PEER is set: soundconverter is not run")
            return
        if not sc:
            log("soundconverter is not installed: its `-e skip` re-run figure is not available")
            return
        sc_out = os.path.join(temp, "sc-out")
        sc_args = [sc, "-b", "-f", "mp3", "-o", sc_out, "-e", "skip", "-r", lib]
        sc_env = dict(env, HOME=temp)
        start = time.monotonic()
        subprocess.run(sc_args, env=sc_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sc_first = time.monotonic() - start
        made = sum(1 for _, _, names in os.walk(sc_out) for n in names if n.endswith(".mp3"))
        if made != a.files:
            log("soundconverter made %d of %d outputs: its figures are not comparable" % (made, a.files))
        start = time.monotonic()
        subprocess.run(sc_args, env=sc_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        sc_rerun = time.monotonic() - start
        log("soundconverter -e skip: first-run-s %.2f  re-run-s %.3f  ratio %.2f %%  ms-per-1000-files %.0f"
            % (sc_first, sc_rerun, 100.0 * sc_rerun / sc_first, sc_rerun * 1e6 / a.files))


if __name__ == "__main__":
    main()

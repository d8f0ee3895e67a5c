#!/usr/bin/env python3
"""Parallel benchmark driver (see run.sh).

Makes N FLAC files of 0.3 s (one tone rendered once by ffmpeg, copied), then times

  one run:    sonwright --convert --jobs 2 --base LIB --out OUT1 --files-from LIST --null
  per file:   parallel -0 -j2 sonwright --convert --jobs 1 --base LIB --out OUT2 {}  < LIST
  batched:    parallel -0 -X -j2 ... (as many files per call as a command line holds)

and, on their own, 50 calls one after another that each find their file up to date (start-up,
adding the file and reading its output's record: no conversion). Prints

  one-run-s <t1>  per-file-s <t2>  batched-s <t3>  added-ms-per-call <2 * (t2 - t1) / N * 1000>
  up-to-date-call-ms <mean wall time of one call>

The added cost is what each call spends that the single run does not (two calls run side by
side, hence the factor 2); the target is under 60 ms.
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


def make_files(root, files):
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
        folder = os.path.join(lib, "Album %d" % (i // 12))
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(tone, os.path.join(folder, "%02d Track %d.flac" % (i % 12 + 1, i)))
    open(done, "w").close()
    return lib


def timed(args, env, stdin=None):
    start = time.monotonic()
    p = subprocess.run(args, env=env, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - start
    if p.returncode != 0:
        log(p.stderr.decode(errors="replace")[-2000:])
        sys.exit("%s failed with %d" % (args[0], p.returncode))
    return elapsed, p.stdout.decode(errors="replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--files", type=int, default=int(os.environ.get("SW_BENCH_PARALLEL_FILES", "1000")))
    a = parser.parse_args()

    binary = os.path.join(a.build, "sonwright")
    cache = os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench")
    root = os.path.join(cache, "parallel-%d" % a.files)
    log("making %d files in %s ..." % (a.files, root))
    lib = make_files(root, a.files)
    names = []
    for folder, _, files in os.walk(lib):
        names += [os.path.join(folder, f) for f in files]
    names.sort()
    listing = b"".join(os.fsencode(n) + b"\0" for n in names)

    with tempfile.TemporaryDirectory(prefix="sw-parallel-bench-") as temp:
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = os.path.join(temp, "config")
        env["XDG_DATA_HOME"] = os.path.join(temp, "data")
        env["QT_QPA_PLATFORM"] = "offscreen"
        common = ["--convert", "--format", "mp3", "--existing", "update", "--base", lib]
        one, out = timed([binary] + common + ["--jobs", "2", "--out", os.path.join(temp, "one"),
                                              "--files-from", "-", "--null"], env, listing)
        if out.count("Complete\t") != len(names):
            sys.exit("one run: %d of %d complete" % (out.count("Complete\t"), len(names)))
        per_file, out = timed(["parallel", "-0", "-j2", binary] + common
                              + ["--jobs", "1", "--out", os.path.join(temp, "each"), "{}"], env, listing)
        if out.count("Complete\t") != len(names):
            sys.exit("per file: %d of %d complete" % (out.count("Complete\t"), len(names)))
        # The same with many files per call (parallel -X fills each command line).
        batched, out = timed(["parallel", "-0", "-X", "-j2", binary] + common
                             + ["--jobs", "1", "--out", os.path.join(temp, "batched"), "{}"], env, listing)
        if out.count("Complete\t") != len(names):
            sys.exit("batched: %d of %d complete" % (out.count("Complete\t"), len(names)))
        calls = names[:50]
        start = time.monotonic()
        for name in calls:
            _, out = timed([binary] + common + ["--jobs", "1", "--out", os.path.join(temp, "each"), name], env)
            if not out.startswith("Up to date\t"):
                sys.exit("expected up to date: " + out)
        call_ms = (time.monotonic() - start) / len(calls) * 1000

    added_ms = 2 * (per_file - one) / len(names) * 1000
    log("one-run-s %.2f  per-file-s %.2f  batched-s %.2f  added-ms-per-call %.1f  up-to-date-call-ms %.1f"
        % (one, per_file, batched, added_ms, call_ms))
    log("target: added-ms-per-call < 60: %s" % ("met" if added_ms < 60 else "NOT met"))


if __name__ == "__main__":
    main()

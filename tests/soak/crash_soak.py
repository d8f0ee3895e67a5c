#!/usr/bin/env python3
"""The crash soak: a long list converted by the real window, killed with SIGKILL every N finished
rows and started again until the list is done. The list journal must bring every row back each
time; at the end every input is converted exactly once, every output decodes to its input's
length, no temporary file is left, and the window's descriptors and memory at the start of the
last run are compared with those of the first.

    tests/soak/crash_soak.py [--build build] [--rows 1000] [--every 100] [--format wav]
"""
import argparse, os, shutil, signal, subprocess, sys, tempfile, time


def make_inputs(folder, rows):
    os.makedirs(folder, exist_ok=True)
    src = os.path.join(folder, "src.flac")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                    "-ac", "2", src], check=True)
    paths = []
    for i in range(rows):
        p = os.path.join(folder, f"in{i:05d}.flac")
        if not os.path.exists(p):
            os.link(src, p)
        paths.append(p)
    return paths


def proc_figures(pid):
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    with open(f"/proc/{pid}/status") as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS"))
    return fds, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rows", type=int, default=1000)
    ap.add_argument("--every", type=int, default=100)
    ap.add_argument("--format", default="wav")
    a = ap.parse_args()
    helper = os.path.abspath(os.path.join(a.build, "tests", "app_window_crash_helper"))
    work = tempfile.mkdtemp(prefix="sw-crash-soak-")
    env = dict(os.environ, XDG_CONFIG_HOME=f"{work}/config", XDG_DATA_HOME=f"{work}/data", HOME=work,
               QT_QPA_PLATFORM="offscreen", SDL_AUDIODRIVER="dummy")
    inputs = make_inputs(f"{work}/in", a.rows)
    out = f"{work}/out"
    kills, first, last = 0, None, None
    while True:
        p = subprocess.Popen([helper, "convert", a.format, out] + inputs, env=env, stdout=subprocess.PIPE, text=True)
        done, figures = 0, None
        for line in p.stdout:
            if line.startswith("CONVERTING") and figures is None:
                figures = proc_figures(p.pid)
            if line.startswith("ROW"):
                done += 1
                if done >= a.every:
                    break
            if line.startswith("FINISHED"):
                break
        finished = line.startswith("FINISHED")
        last_figures = proc_figures(p.pid)
        p.send_signal(signal.SIGKILL)
        p.wait()
        first = first or figures
        last = (figures, last_figures)
        if finished:
            break
        kills += 1
    listing = subprocess.run([helper, "show"], env=dict(env, SW_RESTORE_ANSWER="0"), capture_output=True, text=True).stdout
    rows = [l.split("\t") for l in listing.splitlines() if l.startswith("LIST")]
    statuses = {}
    for r in rows:
        statuses[r[1]] = statuses.get(r[1], 0) + 1
    names = sorted(os.listdir(out))
    parts = [n for n in names if n.endswith(".part")]
    outputs = [n for n in names if not n.endswith(".part")]
    bad = 0
    for n in outputs:
        pcm = subprocess.run(["ffmpeg", "-v", "error", "-xerror", "-i", f"{out}/{n}", "-ac", "2", "-ar", "44100",
                              "-f", "s16le", "-"], capture_output=True).stdout
        if abs(len(pcm) / 176400.0 - 1.0) > 0.1:
            bad += 1
    print(f"CRASH-SOAK rows {a.rows} format {a.format} kills {kills}")
    print(f"CRASH-SOAK statuses {statuses}")
    print(f"CRASH-SOAK outputs {len(outputs)} (expected {a.rows}), temporary files {len(parts)}, incomplete {bad}")
    print(f"CRASH-SOAK descriptors/RSS kB: first start {first}, last start {last[0]}, last kill {last[1]}")
    ok = len(outputs) == a.rows and not parts and bad == 0 and statuses.get("Complete", 0) == a.rows
    print("CRASH-SOAK " + ("PASSED" if ok else "FAILED"))
    if ok:
        shutil.rmtree(work, ignore_errors=True)  # a failed run stays for a look
    else:
        print(f"CRASH-SOAK kept {work}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Conversion benchmark: `sonwright --convert` against the equivalent ffmpeg/lame/oggenc pipelines.

Each case runs both sides interleaved (alternating which goes first), N rounds, and keeps the best
wall time of each side. Peak RSS comes from /usr/bin/time -f %M (the largest process of the tree).
Fixtures are generated once into the cache folder, never into the repository.
"""
import argparse
import datetime
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

LAME_ARGS = "--cbr -b 128 -m j --resample 0 -q 4"   # the default MP3 command line
OGG_ARGS = "-b 128 --quality 3"                       # the default Ogg Vorbis command line
FORMATS = ["wav", "mp3", "ogg", "wma"]
# The in-process FFmpeg formats, at their defaults, and the same encoder and settings in ffmpeg
# (Opus: resampled to 48 kHz by the same SoX resampler at the same precision).
FFMPEG_FORMATS = {
    "flac": "-c:a flac -compression_level 5",
    "opus": "-c:a libopus -b:a 128k -vbr on -application audio "
            "-af aresample=resampler=soxr:precision=28 -ar 48000",
    "m4a": "-c:a aac -b:a 192k",
}
# SoundConverter's batch mode at the same settings: (its -f name, its quality argument).
SOUNDCONVERTER_FORMATS = {"flac": ("flac", None), "opus": ("opus", "128"), "m4a": ("m4a", "192")}


def log(msg):
    print(msg, file=sys.stderr, flush=True)


def run_checked(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"command failed ({r.returncode}): {cmd}\n{r.stderr[-2000:]}")
    return r.stdout


# ---------------------------------------------------------------- fixtures

def make_flac(path, seconds, index):
    """Stereo 44.1 kHz 16-bit: independent pink noise per channel plus two tremolo tones, so the
    encoders have music-like work (no silent or identical channels)."""
    f1 = 220 + 37 * index
    f2 = 330 + 53 * index
    d = str(seconds)
    graph = (
        "[0][2]amix=inputs=2:normalize=0[l];"
        "[1][3]amix=inputs=2:normalize=0[r];"
        "[l][r]amerge=inputs=2[a]"
    )
    cmd = [
        "ffmpeg", "-v", "error", "-nostdin", "-y",
        "-f", "lavfi", "-i", f"anoisesrc=c=pink:r=44100:a=0.2:d={d}:s={1000 + index}",
        "-f", "lavfi", "-i", f"anoisesrc=c=pink:r=44100:a=0.2:d={d}:s={2000 + index}",
        "-f", "lavfi", "-i", f"sine=f={f1}:r=44100:d={d},volume=0.35,tremolo=f=3:d=0.6",
        "-f", "lavfi", "-i", f"sine=f={f2}:r=44100:d={d},volume=0.3,tremolo=f=5:d=0.5",
        "-filter_complex", graph, "-map", "[a]",
        "-c:a", "flac", "-sample_fmt", "s16", "-ar", "44100", path,
    ]
    run_checked(cmd)


def make_fixtures(cache, quick):
    batch_s = 20 if quick else 180
    long_s = 300 if quick else 3600
    short_s = 10
    root = os.path.join(cache, "fixtures-quick" if quick else "fixtures")
    done = os.path.join(root, ".complete")
    fx = {
        "root": root,
        "flac": [os.path.join(root, "flac", f"track{i:02d}.flac") for i in range(1, 11)],
        "mp3": [os.path.join(root, "mp3", f"track{i:02d}.mp3") for i in range(1, 11)],
        "long": os.path.join(root, "long", "long.flac"),
        "short": os.path.join(root, "short", "short.flac"),
        "batch_s": batch_s, "long_s": long_s, "short_s": short_s,
    }
    if os.path.exists(done):
        return fx
    log(f"generating fixtures in {root} (once) ...")
    for sub in ("flac", "mp3", "long", "short"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)
    for i, (flac, mp3) in enumerate(zip(fx["flac"], fx["mp3"]), start=1):
        make_flac(flac, batch_s, i)
        subprocess.run(
            f"ffmpeg -v error -nostdin -i {shlex.quote(flac)} -f wav - | "
            f"lame --silent {LAME_ARGS} - {shlex.quote(mp3)} 2>/dev/null",
            shell=True, check=True)
    make_flac(fx["long"], long_s, 42)
    make_flac(fx["short"], short_s, 7)
    open(done, "w").close()
    return fx


# ---------------------------------------------------------------- reference pipelines

def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def ref_one(fmt, src, out_dir, wma_rate=None):
    """The shell pipeline converting one file; $IN and $OUT are filled in by the caller."""
    q = shlex.quote
    dst = os.path.join(out_dir, stem(src) + "." + fmt)
    ff = f"ffmpeg -v error -nostdin -y -i {q(src)}"
    if fmt == "wav":
        return f"{ff} {q(dst)}"
    if fmt == "mp3":
        return f"{ff} -f wav - | lame {LAME_ARGS} - {q(dst)} 2>/dev/null"
    if fmt == "ogg":
        return f"{ff} -f wav - | oggenc {OGG_ARGS} - -o {q(dst)} 2>/dev/null"
    if fmt == "wma":
        return f"{ff} -c:a wmav2 -b:a {wma_rate} {q(dst)}"
    if fmt in FFMPEG_FORMATS:
        return f"{ff} -vn {FFMPEG_FORMATS[fmt]} {q(dst)}"
    raise ValueError(fmt)


def ref_serial(fmt, files, out_dir, wma_rate=None):
    body = "\n".join(ref_one(fmt, f, out_dir, wma_rate) for f in files)
    return ["bash", "-c", "set -eo pipefail\n" + body]


def ref_parallel(fmt, files, out_dir, jobs, wma_rate=None):
    # One script per file, run `jobs` at a time by xargs.
    script_dir = tempfile.mkdtemp(prefix="refjobs-", dir=out_dir + ".scripts")
    scripts = []
    for i, f in enumerate(files):
        p = os.path.join(script_dir, f"{i:03d}.sh")
        with open(p, "w") as fh:
            fh.write("set -eo pipefail\n" + ref_one(fmt, f, out_dir, wma_rate) + "\n")
        scripts.append(p)
    listing = " ".join(shlex.quote(s) for s in scripts)
    return ["bash", "-c", f"printf '%s\\n' {listing} | xargs -P {jobs} -n 1 bash"]


# ---------------------------------------------------------------- measuring

class Measured:
    def __init__(self):
        self.best = None
        self.rss_kb = 0
        self.cpu = None      # user + system seconds of the whole process tree, lowest run
        self.runs = []

    def add(self, wall, rss_kb, cpu):
        self.runs.append(wall)
        self.best = wall if self.best is None else min(self.best, wall)
        self.cpu = cpu if self.cpu is None else min(self.cpu, cpu)
        self.rss_kb = max(self.rss_kb, rss_kb)


def timed(cmd, env, out_dir, check_outputs=None):
    """Runs cmd under /usr/bin/time after emptying out_dir; returns (wall seconds, peak RSS kB,
    CPU seconds). CPU time is far steadier than wall time on a busy machine, so it is reported
    beside the wall-time ratio to tell a real slowdown from scheduling noise."""
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    rss_file = out_dir + ".rss"
    full = ["/usr/bin/time", "-f", "%M %U %S", "-o", rss_file] + cmd
    t0 = time.perf_counter()
    r = subprocess.run(full, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.perf_counter() - t0
    if r.returncode != 0:
        raise RuntimeError(f"failed ({r.returncode}): {' '.join(cmd[:6])} ...\n"
                           f"{r.stdout[-1500:]}\n{r.stderr[-1500:]}")
    with open(rss_file) as fh:
        rss, user, system = fh.read().strip().splitlines()[-1].split()
    rss, cpu = int(rss), float(user) + float(system)
    if check_outputs is not None:
        got = [n for n in os.listdir(out_dir) if os.path.getsize(os.path.join(out_dir, n)) > 0]
        if len(got) != check_outputs:
            raise RuntimeError(f"expected {check_outputs} outputs in {out_dir}, found {len(got)}")
    return wall, rss, cpu


def bench_env(cache, suffix=""):
    """The environment sonwright runs in: no display, no sound card, and an empty settings folder
    (every output option takes its default) of its own under the cache."""
    env = dict(os.environ)
    env.update({
        "QT_QPA_PLATFORM": "offscreen",
        "SDL_AUDIODRIVER": "dummy",
        "XDG_CONFIG_HOME": os.path.join(cache, "config" + suffix),
        "XDG_DATA_HOME": os.path.join(cache, "data" + suffix),
    })
    shutil.rmtree(env["XDG_CONFIG_HOME"], ignore_errors=True)
    os.makedirs(env["XDG_CONFIG_HOME"])
    return env


def sw_cmd(binary, fmt, files, out_dir, jobs=1):
    return [binary, "--convert", "--format", fmt, "--out", out_dir, "--jobs", str(jobs)] + files


def probe_bitrate(path):
    out = run_checked(["ffprobe", "-v", "error", "-select_streams", "a:0",
                       "-show_entries", "stream=bit_rate:format=bit_rate",
                       "-of", "default=nw=1", path])
    rates = {}
    for line in out.splitlines():
        k, _, v = line.partition("=")
        if v.strip().isdigit():
            rates.setdefault(k, int(v))
    return rates.get("bit_rate")


# ---------------------------------------------------------------- cases

class Case:
    def __init__(self, name, audio_s, n_out, sw, ref, target, rss_target_mb=None, prepare=None):
        self.name, self.audio_s, self.n_out = name, audio_s, n_out
        self.sw, self.ref = sw, ref          # callables out_dir -> argv
        self.target, self.rss_target_mb = target, rss_target_mb
        self.prepare = prepare               # run once before the rounds (e.g. the WMA rate)


def build_cases(a, fx, binary, env, work):
    cases = []
    wma_rate = {}

    def wma_prepare(name, files):
        def prep():
            d = os.path.join(work, name + ".probe")
            timed(sw_cmd(binary, "wma", files[:1], d), env, d, 1)
            out = os.path.join(d, os.listdir(d)[0])
            wma_rate[name] = probe_bitrate(out) or 128000
            log(f"  {name}: Sonwright picked WMA at {wma_rate[name]} bit/s; reference uses the same")
        return prep

    def add_batch(prefix, files, audio_s, target):
        for fmt in FORMATS:
            name = f"{prefix}->{fmt}"
            cases.append(Case(
                name, audio_s, len(files),
                lambda d, f=fmt, fl=files: sw_cmd(binary, f, fl, d),
                lambda d, f=fmt, fl=files, n=name: ref_serial(f, fl, d, wma_rate.get(n)),
                target,
                prepare=wma_prepare(name, files) if fmt == "wma" else None))

    batch_audio = fx["batch_s"] * 10
    add_batch("10 flac", fx["flac"], batch_audio, 1.05)
    for fmt in FFMPEG_FORMATS:
        cases.append(Case(
            f"10 flac->{fmt}", batch_audio, 10,
            lambda d, f=fmt: sw_cmd(binary, f, fx["flac"], d),
            lambda d, f=fmt: ref_serial(f, fx["flac"], d),
            1.05))
    add_batch("10 mp3", fx["mp3"], batch_audio, 1.05)

    long_min = fx["long_s"] // 60
    for fmt in ("mp3", "wav"):
        cases.append(Case(
            f"{long_min}-min flac->{fmt}", fx["long_s"], 1,
            lambda d, f=fmt: sw_cmd(binary, f, [fx["long"]], d),
            lambda d, f=fmt: ref_serial(f, [fx["long"]], d),
            1.05, rss_target_mb=64))

    for fmt in ("mp3", "wav"):
        cases.append(Case(
            f"10-s flac->{fmt}", fx["short_s"], 1,
            lambda d, f=fmt: sw_cmd(binary, f, [fx["short"]], d),
            lambda d, f=fmt: ref_serial(f, [fx["short"]], d),
            1.2))

    for fmt in ("mp3", "ogg"):
        cases.append(Case(
            f"10 flac->{fmt} jobs 2", batch_audio, 10,
            lambda d, f=fmt: sw_cmd(binary, f, fx["flac"], d, jobs=2),
            lambda d, f=fmt: ref_parallel(f, fx["flac"], d, 2),
            1.0))

    sc = shutil.which("soundconverter")
    if sc:
        cases.append(Case(
            "10 flac->mp3 vs soundconverter", batch_audio, 10,
            lambda d: sw_cmd(binary, "mp3", fx["flac"], d),
            lambda d: [sc, "-b", "-q", "-m", "audio/mpeg", "-s", ".mp3", "-j", "1", "-o", d]
            + fx["flac"],
            None))
        for fmt, (sc_format, quality) in SOUNDCONVERTER_FORMATS.items():
            q_args = ["-q", quality] if quality else []
            cases.append(Case(
                f"10 flac->{fmt} jobs 2 vs soundconverter", batch_audio, 10,
                lambda d, f=fmt: sw_cmd(binary, f, fx["flac"], d, jobs=2),
                lambda d, sf=sc_format, qa=q_args: [sc, "-b", "-f", sf] + qa + ["-j", "2", "-o", d]
                + fx["flac"],
                0.95))
    else:
        log("soundconverter is not installed: skipping the comparison with its batch mode "
            "(apt-get install soundconverter gstreamer1.0-plugins-good gstreamer1.0-plugins-bad "
            "gstreamer1.0-plugins-ugly)")

    if a.only:
        keys = [k.strip().lower() for k in a.only.split(",")]
        cases = [c for c in cases if any(k in c.name.lower() for k in keys)]
    return cases


def run_case(case, env, work, runs):
    sw, ref = Measured(), Measured()
    slug = "".join(ch if ch.isalnum() else "_" for ch in case.name)
    sw_dir = os.path.join(work, slug + ".sw")
    ref_dir = os.path.join(work, slug + ".ref")
    os.makedirs(ref_dir + ".scripts", exist_ok=True)
    if case.prepare:
        case.prepare()
    for i in range(runs):
        order = [("sw", sw), ("ref", ref)] if i % 2 == 0 else [("ref", ref), ("sw", sw)]
        for side, m in order:
            d = sw_dir if side == "sw" else ref_dir
            cmd = case.sw(d) if side == "sw" else case.ref(d)
            wall, rss, cpu = timed(cmd, env, d, case.n_out)
            m.add(wall, rss, cpu)
            log(f"  {case.name:28s} round {i + 1}/{runs} {side:3s} {wall:8.2f} s  "
                f"cpu {cpu:7.2f} s  {rss / 1024:7.1f} MB")
    shutil.rmtree(ref_dir + ".scripts", ignore_errors=True)
    return sw, ref


def run_latency(a, fx, work, env):
    exe = os.path.join(a.build, "bench", "convert", "bench_convert_loop_latency")
    if not os.access(exe, os.X_OK):
        exe = os.path.join(a.build, "bench_convert_loop_latency")
    if not os.access(exe, os.X_OK):
        log("loop-latency probe not built (cmake --build BUILD --target bench_convert_loop_latency);"
            " skipping")
        return None
    d = os.path.join(work, "latency")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)

    def probe(args):
        r = subprocess.run([exe] + args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
        vals = dict(line.split("\t", 1) for line in r.stdout.splitlines()
                    if "\t" in line and not line.startswith("row"))
        if r.returncode != 0:
            log(f"loop-latency probe: exit {r.returncode}\n{r.stdout[-1500:]}{r.stderr[-1500:]}")
        return {"rc": r.returncode, **vals}

    log("event-loop latency probe: FLAC batch -> MP3 ...")
    busy = probe(["--format", "mp3", "--out", d] + fx["flac"])
    seconds = max(1, int(float(busy.get("wall_s", "10")) + 0.5))
    log(f"event-loop latency probe: idle baseline for {seconds} s ...")
    idle = probe(["--idle", str(seconds)])
    return {"busy": busy, "idle": idle}


# ---------------------------------------------------------------- report

def fmt_row(cols, widths):
    return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cols, widths)) + " |"


def report(results, latency, runs, quick):
    head = ["case", "sonwright s", "reference s", "ratio", "target", "RT factor",
            "peak RSS sw", "peak RSS ref", "ok", "CPU s sw/ref", "CPU ratio"]
    rows = []
    for case, sw, ref in results:
        ratio = sw.best / ref.best if ref.best else float("inf")
        ok = True
        if case.target is not None and ratio > case.target:
            ok = False
        if case.rss_target_mb is not None and sw.rss_kb / 1024 > case.rss_target_mb:
            ok = False
        target = "-" if case.target is None else f"<= {case.target:.2f}x"
        if case.rss_target_mb:
            target += f", <= {case.rss_target_mb} MB"
        rows.append([case.name, f"{sw.best:.2f}", f"{ref.best:.2f}", f"{ratio:.3f}", target,
                     f"{case.audio_s / sw.best:.1f}x", f"{sw.rss_kb / 1024:.1f} MB",
                     f"{ref.rss_kb / 1024:.1f} MB", "yes" if ok else "MISSED",
                     f"{sw.cpu:.2f}/{ref.cpu:.2f}",
                     f"{sw.cpu / ref.cpu:.3f}" if ref.cpu else "-"])
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    load = os.getloadavg()[0]
    lines = [
        f"Sonwright conversion benchmark, {datetime.datetime.now():%Y-%m-%d %H:%M}, "
        f"{'quick fixtures, ' if quick else ''}best of {runs}, {os.cpu_count()} CPUs, "
        f"load average {load:.1f} at the end",
        "ratio = wall-time ratio (the target); CPU = user+system seconds of each whole process tree",
        "",
        fmt_row(head, widths),
        "|" + "|".join("-" * (w + 2) for w in widths) + "|",
    ] + [fmt_row(r, widths) for r in rows]
    if latency is not None:
        lines += ["", "Event-loop latency, 10 ms timer on the UI thread (target: never late by more "
                  "than 50 ms):"]
        for key, label in (("busy", "converting the FLAC batch to MP3"),
                           ("idle", "idle baseline, same length")):
            v = latency[key]
            lines.append(f"  {label}: max late {v.get('max_late_ms', '?')} ms, "
                         f"99th percentile {v.get('p99_late_ms', '?')} ms, "
                         f"{v.get('ticks', '?')} ticks over {v.get('wall_s', '?')} s"
                         + ("" if v.get("rc") == 0 else f" (probe exit {v.get('rc')})"))
    return "\n".join(lines)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--quick", action="store_true", help="short fixtures, one run per side")
    p.add_argument("--runs", type=int, default=None, help="rounds per case (default 3, quick 1)")
    p.add_argument("--cache", default=os.environ.get("SW_BENCH_CACHE", "/tmp/sonwright-bench"))
    p.add_argument("--build", required=True, help="build folder holding the sonwright binary")
    p.add_argument("--only", help="comma-separated name fragments of the cases to run")
    p.add_argument("--no-latency", action="store_true", help="skip the event-loop latency probe")
    p.add_argument("--no-cases", action="store_true", help="only the latency probe")
    a = p.parse_args()
    runs = a.runs or (1 if a.quick else 3)

    for tool in ("ffmpeg", "ffprobe", "lame", "oggenc", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit(f"missing tool: {tool} (run scripts/install-deps.sh)")
    binary = os.path.join(a.build, "sonwright")
    if not os.access(binary, os.X_OK):
        sys.exit(f"no sonwright binary in {a.build}")

    os.makedirs(a.cache, exist_ok=True)
    fx = make_fixtures(a.cache, a.quick)
    work = os.path.join(a.cache, "work")
    os.makedirs(work, exist_ok=True)

    env = bench_env(a.cache)

    results = []
    if not a.no_cases:
        for case in build_cases(a, fx, binary, env, work):
            log(f"case {case.name}")
            try:
                sw, ref = run_case(case, env, work, runs)
                results.append((case, sw, ref))
            except RuntimeError as e:
                log(f"  case {case.name} FAILED: {e}")
    latency = None if a.no_latency else run_latency(a, fx, work, env)

    text = report(results, latency, runs, a.quick) if (results or latency) else "no results"
    print(text)
    out = os.path.join(a.cache, f"results-{datetime.datetime.now():%Y%m%d-%H%M%S}.md")
    with open(out, "w") as fh:
        fh.write(text + "\n")
    log(f"results saved to {out}")
    missed = any("| MISSED |" in r for r in text.splitlines())
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""The cost record: instructions of each hot path against bench/cost/record.tsv.

Each case of cases.tsv (a module's main method on a corpus or sample picture,
or a picture read) runs under callgrind at one thread, and only the measured
call is counted (see cost_probe.cpp). The count depends on the code and the
picture, not on the machine's load. A figure more than 10 % above its record
fails; one far below it is reported so that the record can be lowered.

    bench/cost/check.py --build build [--only REGEX] [--jobs N]
    COST_RECORD=1 bench/cost/check.py --build build [--only REGEX]   # rewrite the record

--only still runs the whole batch of each case it names: a case's count
depends on what ran before it in its process (the GL driver compiles and
caches shared code once), so a case is only comparable with its record when
its batch runs as the record's did.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CASES = os.path.join(HERE, "cases.tsv")
RECORD = os.path.join(HERE, "record.tsv")
TOLERANCE = 0.10  # a figure above record x 1.10 fails
LOWER_BELOW = 0.80  # a figure under record x 0.80 asks for the record to be lowered
UNIT = "instructions"


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append(line.split("\t"))
    return rows


def read_cases(build, workdir):
    """case -> (batch, answer, batch line with its picture paths resolved)."""
    roots = {"corpus:": os.path.join(build, "corpus") + "/", "samples:": os.path.join(SOURCE, "samples") + "/",
             "work:": workdir + "/"}
    cases = {}
    for row in read_tsv(CASES)[1:]:
        name, batch, answer, module, rest = row[0], row[1], row[2], row[3], row[4:]
        cells = [name, module]
        for cell in rest:
            for prefix, root in roots.items():
                cell = cell.replace(prefix, root)
            cells.append(cell)
        if name in cases:
            sys.exit(f"{CASES}: case {name} twice")
        cases[name] = (batch, answer, "\t".join(cells))
    return cases


def write_jpeg(build, workdir):
    """A camera-sized JPEG of a corpus photograph, for the picture reads."""
    import cv2  # the corpus's drawing needs it too

    photo = cv2.imread(os.path.join(build, "corpus", "kelmar_pattern", "colour_copy_022.png"), cv2.IMREAD_COLOR)
    if photo is None:
        sys.exit("the corpus photograph for the JPEG is missing: build the corpus first")
    big = cv2.resize(photo, (2560, 1920), interpolation=cv2.INTER_CUBIC)
    cv2.imwrite(os.path.join(workdir, "photo_2560.jpg"), big, [cv2.IMWRITE_JPEG_QUALITY, 90])


def run_batch(build, names, cases, workdir):
    """Runs the cases in one process; returns {case: (answer, instructions)}, log."""
    tag = re.sub(r"[^A-Za-z0-9_]", "_", names[0])
    batch_file = os.path.join(workdir, tag + ".tsv")
    with open(batch_file, "w", encoding="utf-8") as f:
        for n in names:
            f.write(cases[n][2] + "\n")
    out = os.path.join(workdir, tag + ".cg")
    env = dict(os.environ, OMP_NUM_THREADS="1", LP_NUM_THREADS="0", MESA_SHADER_CACHE_DISABLE="true")
    cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--dump-line=no", "--dump-instr=no",
           "--callgrind-out-file=" + out, os.path.join(build, "bin", "cost_probe"),
           "--modules", os.path.join(build, "modules"), batch_file]
    with open(out + ".log", "w+", encoding="utf-8") as log_file:
        p = subprocess.Popen(cmd, env=env, cwd=workdir, stdout=log_file, stderr=subprocess.STDOUT)
        # Waited for here rather than by Popen, for the child's CPU time.
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        log_file.seek(0)
        log = log_file.read()
    cpu = usage.ru_utime + usage.ru_stime
    if p.returncode != 0:
        return None, "\n".join(l for l in log.splitlines() if not l.startswith("==")), cpu
    answers = dict(line.split(" ", 1) for line in log.splitlines() if " " in line and not line.startswith("=="))
    figures = {}
    for dump in glob.glob(out + ".[0-9]*"):
        name = total = None
        with open(dump, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("desc: Trigger: Client Request: "):
                    name = line[len("desc: Trigger: Client Request: "):].strip()
                elif line.startswith("totals: ") or (total is None and line.startswith("summary: ")):
                    total = int(line.split()[1])
        if name in answers:
            figures[name] = (answers[name], total or 0)
    return figures, log, cpu


def write_record(figures):
    with open(RECORD, "w", encoding="utf-8") as f:
        f.write("# case\tfigure\tunit (bench/cost/check.py; COST_RECORD=1 rewrites it)\n")
        for name in sorted(figures):
            f.write(f"{name}\t{figures[name]}\t{UNIT}\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--only", help="cases whose name matches this regular expression")
    ap.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    recording = os.environ.get("COST_RECORD") == "1"
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing (Debian package valgrind; scripts/install-deps installs it)")
    workdir = tempfile.mkdtemp(prefix="cost.")
    cases = read_cases(build, workdir)
    names = [n for n in cases if not args.only or re.search(args.only, n)]
    wanted = {cases[n][0] for n in names}
    batches = {}
    for n in cases:
        if cases[n][0] in wanted:
            batches.setdefault(cases[n][0], []).append(n)

    measured, failures, cpu_total = {}, [], 0.0
    try:
        if any("work:photo_2560.jpg" in l for l in open(CASES, encoding="utf-8")):
            write_jpeg(build, workdir)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            jobs = {pool.submit(run_batch, build, b, cases, workdir): key for key, b in batches.items()}
            for job in concurrent.futures.as_completed(jobs):
                figures, log, cpu = job.result()
                cpu_total += cpu
                print(f"batch {jobs[job]}: {cpu:.0f} s of CPU", flush=True)
                if figures is None:
                    failures.append(f"batch {jobs[job]} did not run:\n{log.strip()}")
                    continue
                measured.update(figures)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    for n in names:
        if n not in measured:
            if not any(f.startswith(f"batch {cases[n][0]} ") for f in failures):
                failures.append(f"{n}: no count")
            continue
        answer, _ = measured[n]
        if answer != cases[n][1]:
            failures.append(f"{n}: answered {answer}, its case expects {cases[n][1]}: the figure means nothing")

    print(f"{len(batches)} batches, {cpu_total:.0f} s of CPU under valgrind")
    record = {row[0]: int(row[1]) for row in read_tsv(RECORD) if len(row) >= 2} if os.path.exists(RECORD) else {}
    lower = []
    print(f"{'case':<34} {'record':>15} {'now':>15}  now/record")
    for n in names:
        if n not in measured:
            continue
        now = measured[n][1]
        old = record.get(n)
        ratio = f"{now / old:10.3f}" if old else "       new"
        print(f"{n:<34} {old if old else '-':>15} {now:>15}  {ratio}")
        if recording:
            continue
        if old is None:
            failures.append(f"{n}: no figure in {RECORD} (record it with COST_RECORD=1)")
        elif now > old * (1 + TOLERANCE):
            failures.append(f"{n}: {now} {UNIT}, {now / old - 1:+.1%} over its record {old} in {RECORD} "
                            f"(tolerance {TOLERANCE:.0%}); a change worth it raises the record "
                            f"(COST_RECORD=1) and says why in its commit message")
        elif now < old * LOWER_BELOW:
            lower.append(f"{n}: {now} {UNIT}, {now / old - 1:+.1%} under its record {old}")
    if recording:
        if failures:
            print("\n".join(failures), file=sys.stderr)
            sys.exit("nothing recorded")
        # With --only the other cases keep their recorded figures.
        kept = {} if not args.only else {n: f for n, f in record.items() if n in cases and n not in names}
        write_record({**kept, **{n: measured[n][1] for n in names}})
        print(f"recorded {len(names)} figures in {RECORD}")
        return
    if lower:
        print("\nfar below the record, which may be lowered (COST_RECORD=1):\n  " + "\n  ".join(lower))
    if failures:
        print("\n" + "\n".join(failures), file=sys.stderr)
        sys.exit(1)
    print(f"\n{len(names)} figures within {TOLERANCE:.0%} of their record")


if __name__ == "__main__":
    main()

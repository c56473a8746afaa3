#!/usr/bin/python3
"""The cost record: instructions and answer of each hot path against bench/cost/record.tsv.

Every method of every module's catalogue has a case: cases.tsv names the
cases whose pictures or inputs are chosen by hand, and its default rows give
the remaining methods of a module their pictures (see its header). Each case
runs under callgrind at one thread, and only the measured call is counted
(see cost_probe.cpp). The count depends on the code and the picture, not on
the machine's load. Beside each figure the record keeps the answer and a
digest of what the case gave (outputs, frames, warnings, drawing). The check
fails on a figure more than 10 % above its record, on one more than 10 %
under it (lower the record in the same change, so that a later slowdown shows
at once), on a changed answer or digest, on a case without a record, and in
a build of another type than the record's. It fails too on a method whose
first run gave another answer than its second (a run's answer that rests on
what the instance ran before), unless the probe's table names the method as
one that learns by design.

The vector path of the Data Matrix finder's path scores runs only natively
(valgrind cannot run it): lanes_probe times it against the plain walk on the
same paths of a noise frame (where the lanes run: on sparse marks the finder
takes the walk), alternately in one process in CPU time, and the median of
81 rounds' ratios is held to its record within 4 %: repeated runs, four at
once on a loaded machine, spread by about 1.5 %, and counting the lanes' rows
a fifth more often moves it by 6 %. On a processor without the vector
instructions it says it skipped.

    bench/cost/check.py --build build [--only REGEX] [--jobs N]
    COST_RECORD=1 bench/cost/check.py --build build   # re-take the whole record
    COST_RECORD=1 bench/cost/check.py --build build --only REGEX   # re-take some
    bench/cost/check.py --build build --list          # the cases, run nothing

An inner case ("within=CASE collect=FUNCTION" in place of its inputs) runs
nothing of its own: its figure is what the calls of FUNCTION (a pattern with
* and ?, matched against callgrind's names) took with their callees in
CASE's counted run, and its answer and digest are CASE's. It holds a path
that other stages of every method using it outweigh, so that its slowdown
shows.

--only still runs the whole batch of each case it names: a case's count
depends on what ran before it in its process (the GL driver compiles and
caches shared code once), so a case is only comparable with its record when
its batch runs as the record's did.
"""
import argparse
import concurrent.futures
import fnmatch
import glob
import json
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
TOLERANCE = 0.10  # a figure above record x 1.10 fails, and one under record x 0.90
LANES_TOLERANCE = 0.04  # a timed ratio, not a count: repeated runs under load spread by about 1.5 %
LANES_CASE = "dunsel_datamatrix_lanes"
UNIT = "instructions"
SKIPPED = 77  # the exit status CTest reads as a skipped test


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                rows.append(line.split("\t"))
    return rows


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def catalogues(build):
    """module -> {method id: {input name: type name}} as the modules list them."""
    modhost = os.path.join(build, "bin", "modhost")
    mods = os.path.join(build, "modules")

    def listing(*words):
        out = subprocess.run([modhost, "list", *words, "--json", "--modules", mods], check=True, capture_output=True,
                             text=True).stdout
        return json.loads(out)

    found = {}
    for m in listing()["modules"]:
        if "error" in m:
            sys.exit(f"module {m['name']} does not load: {m['error']}")
        found[m["name"]] = {x["id"]: {i["name"]: i["typeName"] for i in x["inputs"]}
                            for x in listing(m["name"])["methods"]}
    return found


def case_name(module, method):
    return module + "." + re.sub(r"[^A-Za-z0-9_]+", "_", method)


def plan_cases(build):
    """name -> (batch, module, method, [cells]): the hand-made cases, then one
    for each method without one, from the first default row that matches it."""
    cases, defaults = {}, []
    for row in read_tsv(CASES)[1:]:
        name, batch, module, method, rest = row[0], row[1], row[2], row[3], row[4:]
        if name == "*":
            defaults.append((batch, module, re.compile(method), rest))
            continue
        if name in cases:
            sys.exit(f"{CASES}: case {name} twice")
        cases[name] = (batch, module, method, rest)
    for name, (batch, _, _, rest) in cases.items():
        within = (inner_cells(rest) or [None])[0]
        if within and (within not in cases or cases[within][0] != batch or inner_cells(cases[within][3])):
            sys.exit(f"{CASES}: inner case {name}: {within} is no case of its batch {batch}")
    covered = {(c[1], c[2]) for c in cases.values()}
    catalogue = catalogues(build)
    for module, methods in catalogue.items():
        for method in methods:
            if (module, method) in covered:
                continue
            row = next((d for d in defaults if d[1] == module and d[2].fullmatch(method)), None)
            if row is None:
                sys.exit(f"{CASES}: no case nor default row for {module} {method}")
            cases[case_name(module, method)] = (row[0], module, method, default_inputs(row[3], methods[method]))
    return cases, catalogue


def default_inputs(cells, inputs):
    """A default row's inputs that the method has; *frame=PICTURE for each of
    its frame inputs the row does not name."""
    named = {c.split("=", 1)[0] for c in cells}
    kept = []
    for cell in cells:
        name, _, value = cell.partition("=")
        if name == "*frame":
            kept += [f"{i}={value}" for i, t in inputs.items() if t == "frame" and i not in named]
        elif name in inputs:
            kept.append(cell)
    return kept


class Pictures:
    """Resolves a case's picture names to files: corpus:FILE (the quality
    corpus drawn into the build), corpus*F:FILE (the same scaled F times, for
    the large frames), samples:FILE (the tree's samples) and work:FILE (a
    picture this check writes from a corpus photograph, for the reads)."""

    PATTERN = re.compile(r"(corpus|samples|work)(?:\*([0-9.]+))?:([^\t:=]+\.(?:png|jpg|bmp|pgm|ppm|pbm|bff))")

    def __init__(self, build, workdir):
        self.build, self.workdir = build, workdir

    def resolve(self, cell):
        return self.PATTERN.sub(lambda m: self.path(m.group(1), m.group(2), m.group(3)), cell)

    def path(self, root, scale, name):
        if root == "samples":
            return os.path.join(SOURCE, "samples", name)
        if root == "work":
            if name.endswith(".bff"):  # a file a case writes for a later one
                return os.path.join(self.workdir, name)
            target = os.path.join(self.workdir, name)
            if not os.path.exists(target):
                self.write_work(name, target)
            return target
        source = os.path.join(self.build, "corpus", name)
        if not scale:
            return source
        target = os.path.join(self.workdir, f"x{scale}_" + name.replace("/", "_"))
        if not os.path.exists(target):
            import cv2  # the corpus's drawing needs it too

            picture = cv2.imread(source, cv2.IMREAD_UNCHANGED)
            if picture is None:
                sys.exit(f"{source} is missing: build the corpus first")
            f = float(scale)
            cv2.imwrite(target, cv2.resize(picture, None, fx=f, fy=f, interpolation=cv2.INTER_CUBIC))
        return target

    def write_work(self, name, target):
        """photo_W.EXT: a corpus photograph W pixels wide in that format;
        scene_W.png: the sample photograph stretched to W x W, as the barcode
        benchmark draws it."""
        import cv2

        scene = re.fullmatch(r"scene_(\d+)\.png", name)
        if scene:
            small = cv2.imread(os.path.join(SOURCE, "samples", "scene_grey.png"), cv2.IMREAD_GRAYSCALE)
            width = int(scene.group(1))
            cv2.imwrite(target, cv2.resize(small, (width, width), interpolation=cv2.INTER_LINEAR))
            return
        m = re.fullmatch(r"photo_(\d+)(_grey)?\.(jpg|png|bmp|pgm|ppm|pbm)", name)
        if not m:
            sys.exit(f"{CASES}: no such work picture {name}")
        photo = cv2.imread(os.path.join(self.build, "corpus", "kelmar_pattern", "colour_copy_022.png"),
                           cv2.IMREAD_COLOR)
        if photo is None:
            sys.exit("the corpus photograph for the work pictures is missing: build the corpus first")
        width = int(m.group(1))
        big = cv2.resize(photo, (width, width * 3 // 4), interpolation=cv2.INTER_CUBIC)
        if m.group(2) or m.group(3) in ("pgm", "pbm"):
            big = cv2.cvtColor(big, cv2.COLOR_BGR2GRAY)
        if m.group(3) == "pbm":
            big = cv2.adaptiveThreshold(big, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, 31, 5)
        cv2.imwrite(target, big, [cv2.IMWRITE_JPEG_QUALITY, 90] if m.group(3) == "jpg" else [])


def inner_cells(cells):
    """(CASE, FUNCTION) of an inner case's within= and collect= cells, or None."""
    found = dict(c.split("=", 1) for c in cells if c.startswith(("within=", "collect=")))
    return (found["within"], found["collect"]) if len(found) == 2 else None


def inclusive(dump, pattern):
    """Instructions the functions matching `pattern` took with their callees
    in a callgrind dump; a call from one of them to another counts once."""
    names, total, inside, callee = {}, 0, False, None

    def name_of(text):  # "(id) name" defines a compressed name, "(id)" refers to it
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), "")

    with open(dump, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                inside = fnmatch.fnmatchcase(name_of(line[3:]), pattern)
                callee = None
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pass
            elif inside and line[:1] in "0123456789+-*" and line:
                if callee is None or not fnmatch.fnmatchcase(callee, pattern):
                    total += int(line.split()[-1])
                callee = None
            elif line[:1] in "0123456789+-*" and line:
                callee = None
    return total


def run_batch(build, names, lines, workdir, inner=None):
    """Runs the cases in one process; returns {case: (answer, digest, instructions)}, log, CPU seconds.
    `inner` maps an inner case to (CASE, FUNCTION) (see the header)."""
    tag = re.sub(r"[^A-Za-z0-9_]", "_", names[0])
    batch_file = os.path.join(workdir, tag + ".tsv")
    with open(batch_file, "w", encoding="utf-8") as f:
        for n in names:
            f.write(lines[n] + "\n")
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
    answers = {}
    for line in log.splitlines():
        words = line.split(" ")
        if len(words) == 3 and words[0] in lines:
            answers[words[0]] = (words[1], words[2])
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
            figures[name] = (*answers[name], total or 0)
            for case, (within, pattern) in (inner or {}).items():
                if within == name:
                    figures[case] = (*answers[name], inclusive(dump, pattern))
    return figures, log, cpu


def run_lanes(build):
    """(ratio, log) of the lanes probe; ratio None when it skipped or failed."""
    probe = os.path.join(build, "bin", "lanes_probe")
    picture = os.path.join(build, "corpus", "datamatrix", "noise_00.png")
    p = subprocess.run([probe, picture], capture_output=True, text=True, env=dict(os.environ, OMP_NUM_THREADS="1"))
    log = (p.stdout + p.stderr).strip()
    if p.returncode == SKIPPED:
        return "skipped", log
    if p.returncode != 0:
        return None, log
    m = re.search(r"ratio ([0-9.]+)", p.stdout)
    return (float(m.group(1)) if m else None), log


def read_record():
    """(build type, {case: (figure, unit, answer, digest)})."""
    taken_in, record = "", {}
    if not os.path.exists(RECORD):
        return taken_in, record
    with open(RECORD, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"# build type: (\S+)", line)
            if m:
                taken_in = m.group(1)
    for row in read_tsv(RECORD):
        if len(row) >= 5:
            record[row[0]] = (float(row[1]) if row[2] == "ratio" else int(row[1]), row[2], row[3], row[4])
    return taken_in, record


def write_record(kind, rows):
    with open(RECORD, "w", encoding="utf-8") as f:
        f.write(f"# build type: {kind} (the check runs only in a build of this type)\n")
        f.write("# case\tfigure\tunit\tanswer\tdigest (bench/cost/check.py; COST_RECORD=1 rewrites it)\n")
        for name in sorted(rows):
            figure, unit, answer, digest = rows[name]
            f.write(f"{name}\t{figure}\t{unit}\t{answer}\t{digest}\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(SOURCE, "build"))
    ap.add_argument("--only", help="cases whose name matches this regular expression")
    ap.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    ap.add_argument("--list", action="store_true", help="print the cases and the coverage, run nothing")
    ap.add_argument("--no-lanes", action="store_true", help="leave the lanes' timing to its own test")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    recording = os.environ.get("COST_RECORD") == "1"
    taken_in, record = read_record()
    kind = build_type(build)
    if not recording and taken_in and kind != taken_in:
        sys.exit(f"{build} is a {kind or 'typeless'} build; the record was taken in a {taken_in} build, "
                 f"whose figures only it repeats: configure with -DCMAKE_BUILD_TYPE={taken_in}")
    if not shutil.which("valgrind"):
        sys.exit("valgrind is missing (Debian package valgrind; scripts/install-deps installs it)")
    cases, catalogue = plan_cases(build)
    methods = {(m, x) for m in catalogue for x in catalogue[m]}
    covered = methods & {(c[1], c[2]) for c in cases.values()}
    print(f"{len(cases)} cases; {len(covered)} of the catalogues' {len(methods)} methods have one")
    if args.list:
        for n, (batch, module, method, cells) in cases.items():
            print(f"{n}\t{batch}\t{module}\t{method}\t" + "\t".join(cells))
        return
    names = [n for n in cases if not args.only or re.search(args.only, n)]
    wanted = {cases[n][0] for n in names}
    batches = {}
    for n in cases:
        if cases[n][0] in wanted:
            batches.setdefault(cases[n][0], []).append(n)

    measured, failures, cpu_total = {}, [], 0.0
    lanes = not args.no_lanes and (args.only is None or re.search(args.only, LANES_CASE))
    workdir = tempfile.mkdtemp(prefix="cost.")
    try:
        pictures = Pictures(build, workdir)
        lines = {}
        for n in cases:
            _, module, method, cells = cases[n]
            lines[n] = "\t".join([n, module] + ([] if module == "decode" else [method]) +
                                 [pictures.resolve(c) for c in cells])
        if lanes:
            # Timed before the counted batches load the machine.
            ratio, log = run_lanes(build)
            print(log)
            if ratio is None:
                failures.append(f"{LANES_CASE}: the lanes probe failed:\n{log}")
            elif ratio == "skipped":
                if not names:
                    sys.exit(SKIPPED)
            else:
                measured[LANES_CASE] = ("true", "-", ratio)
        # The longest batches first, so that no long one starts last.
        order = sorted(batches, key=lambda b: -len(batches[b]))
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            inner = {n: inner_cells(cases[n][3]) for n in cases if inner_cells(cases[n][3])}
            jobs = {pool.submit(run_batch, build, [n for n in batches[b] if n not in inner], lines, workdir,
                                {n: inner[n] for n in batches[b] if n in inner}): b for b in order}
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
        if n not in measured and not any(f.startswith(f"batch {cases[n][0]} ") for f in failures):
            failures.append(f"{n}: no count")

    print(f"{len(batches)} batches, {cpu_total:.0f} s of CPU under valgrind")
    print(f"{'case':<48} {'record':>13} {'now':>13}  now/record")
    if lanes and LANES_CASE not in names:
        names.append(LANES_CASE)
    rows = {}
    for n in names:
        if n not in measured:
            continue
        answer, digest, now = measured[n]
        unit = "ratio" if n == LANES_CASE else UNIT
        rows[n] = (now, unit, answer, digest)
        old = record.get(n)
        ratio = f"{now / old[0]:10.3f}" if old else "       new"
        print(f"{n:<48} {old[0] if old else '-':>13} {now:>13}  {ratio}")
        if recording:
            continue
        if old is None:
            failures.append(f"{n}: no figure in {RECORD} (re-take the record with COST_RECORD=1)")
            continue
        tolerance = LANES_TOLERANCE if unit == "ratio" else TOLERANCE
        if now > old[0] * (1 + tolerance):
            failures.append(f"{n}: {now} {unit}, {now / old[0] - 1:+.1%} over its record {old[0]} in {RECORD} "
                            f"(tolerance {tolerance:.0%}); a change worth it raises the record "
                            f"(COST_RECORD=1) and says why in its commit message")
        elif unit != "ratio" and now < old[0] * (1 - tolerance):
            failures.append(f"{n}: {now} {unit}, {now / old[0] - 1:+.1%} under its record {old[0]}: lower the "
                            f"record in this change (COST_RECORD=1), so that a later slowdown shows at once")
        if answer != old[2]:
            failures.append(f"{n}: answered {answer}, its record {old[2]}: the method answers otherwise")
        elif digest != old[3]:
            failures.append(f"{n}: gave another answer (digest {digest}, its record {old[3]}): outputs, frames, "
                            f"warnings or drawing changed; a change meant to do so re-takes the record")
    if recording:
        if failures:
            print("\n".join(failures), file=sys.stderr)
            sys.exit("nothing recorded")
        # With --only (or --no-lanes, or no lanes on this processor) the other
        # cases keep their recorded figures.
        kept = {n: r for n, r in record.items() if n not in rows and (n in cases or n == LANES_CASE)}
        if not args.only and not args.no_lanes:
            kept = {n: r for n, r in kept.items() if n == LANES_CASE}
        write_record(kind, {**kept, **rows})
        print(f"recorded {len(rows)} figures in {RECORD}")
        return
    if failures:
        print("\n" + "\n".join(failures), file=sys.stderr)
        sys.exit(1)
    print(f"\n{len(names)} figures within {TOLERANCE:.0%} of their record, answers unchanged")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The README's read-rate table, made from the corpus's records.

  readme_table.py                    writes the table into README.md
  readme_table.py --check            fails when README.md's table is not it
  readme_table.py --peers BUILD_DIR  runs the peers on BUILD_DIR/corpus
                                     first and records their totals

This suite's column counts the verdicts recorded in each family's
verdicts.tsv; the peers' columns are corpus/peers/totals.tsv, which --peers
rewrites from build/bin/corpus_peers and the OpenCV peers' runs. The rows,
their order and each method's words are tools/readme_rows.tsv. The table
stands in README.md between the two marker lines below.
"""
import csv
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(HERE)
README = os.path.join(ROOT, "README.md")
TOTALS = os.path.join(HERE, "peers", "totals.tsv")
BEGIN = "<!-- corpus table: corpus/tools/readme_table.py writes it -->"
END = "<!-- end of the corpus table -->"
PEERS = ["zxing-cpp", "libdmtx", "OpenCV"]
VERDICTS = ("right", "wrong", "none")


def read_table(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader((line for line in f if not line.startswith("#")), delimiter="\t",
                                   quoting=csv.QUOTE_NONE))


def ours(family):
    totals = dict.fromkeys(VERDICTS, 0)
    for row in read_table(os.path.join(HERE, family, "verdicts.tsv")):
        totals[row["verdict"]] += 1
    return totals


def cell(totals):
    return " / ".join(str(totals[v]) for v in VERDICTS) if totals else ""


def table():
    peers = {}
    for row in read_table(TOTALS):
        peers[(row["family"], row["peer"])] = {v: int(row[v]) for v in VERDICTS}
    lines = ["| family | method | pictures (empty) | this suite | " + " | ".join(PEERS) + " |",
             "|---|---|---|---|" + "---|" * len(PEERS)]
    for row in read_table(os.path.join(HERE, "tools", "readme_rows.tsv")):
        family = row["family"]
        cases = read_table(os.path.join(HERE, family, "cases.tsv"))
        nothing = {"", "none"} | ({row["empty"]} if row["empty"] else set())
        empty = sum(1 for c in cases if c["truth"] in nothing)
        counted = ours(family)
        if sum(counted.values()) != len(cases):
            sys.exit(f"{family}: {sum(counted.values())} verdicts recorded for {len(cases)} cases")
        lines.append(f"| {family} | {row['method']} | {len(cases)} ({empty}) | {cell(counted)} | "
                     + " | ".join(cell(peers.get((family, p))) for p in PEERS) + " |")
    return "\n".join(lines) + "\n"


def run_peers(build):
    """Each peer's "all" line per family, from the peers' printed tables: a
    line at the margin names the family (and the peer), an indented "all"
    line gives its totals."""
    corpus = os.path.join(build, "corpus")
    runs = [([os.path.join(build, "bin", "corpus_peers"), ROOT, corpus], None),
            ([sys.executable, os.path.join(HERE, "peers", "pattern_peer.py"), corpus], "OpenCV"),
            ([sys.executable, os.path.join(HERE, "peers", "circle_peer.py"), corpus], "OpenCV")]
    rows = []
    for command, peer in runs:
        family = name = None
        out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            if line and not line[0].isspace():
                words = line.split()
                family, name = words[0], words[1] if len(words) > 1 else peer
            elif line.split()[:1] == ["all"]:
                rows.append((family, name, *line.split()[1:4]))
    with open(TOTALS, "w", encoding="utf-8") as f:
        f.write("# The peers' right / wrong / none over each family, written by\n"
                "# corpus/tools/readme_table.py --peers BUILD_DIR.\n")
        f.write("family\tpeer\tright\twrong\tnone\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


def main(argv):
    check = "--check" in argv
    if "--peers" in argv:
        run_peers(argv[argv.index("--peers") + 1])
    with open(README, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"README.md has no corpus table markers ({BEGIN})")
    head, rest = text.split(BEGIN + "\n", 1)
    old, tail = rest.split(END, 1)
    new = table()
    if check:
        if old != new:
            sys.exit("README.md's corpus table is not the record's: run corpus/tools/readme_table.py")
        return 0
    with open(README, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + new + END + tail)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

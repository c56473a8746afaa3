#!/usr/bin/python3
"""check.py's reading of an inner case's figure from a callgrind dump: the
calls of the matching functions with their callees, names given once and
referred to by number after, a function's calls to itself counted once."""
import importlib.util
import os
import sys
import tempfile

spec = importlib.util.spec_from_file_location("check", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                      "check.py"))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

DUMP = """# callgrind format
events: Ir
fn=(1) outer()
0 10
cfn=(2) dunsel::Walk(int)
calls=1 0
0 100
fn=(2)
16 60
cfn=(2)
calls=1 0
* 30
cfn=(3) helper
calls=2 0
+2 10
fn=(3)
0 10
fn=(2)
-1 5
totals: 125
"""

CASES = [  # pattern, instructions
    ("dunsel::Walk(*", 75),  # its own 65 and helper's 10, not the 30 of its call to itself
    ("outer()", 110),
    ("helper", 10),
    ("*::ReadProfile(*", 0),
]

with tempfile.NamedTemporaryFile("w", suffix=".cg", delete=False) as f:
    f.write(DUMP)
failed = 0
for pattern, want in CASES:
    got = check.inclusive(f.name, pattern)
    if got != want:
        print(f"{pattern}: {got} instructions, not {want}")
        failed += 1
os.unlink(f.name)
sys.exit(1 if failed else 0)

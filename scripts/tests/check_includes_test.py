#!/usr/bin/env python3
"""The include check on a small folder: it finds the units that build a JSON
value with only the forward declaration, use a component with only
juce_core, and write a test without the framework's header, and passes the
ones that include what they use (through a project header too) or only point
to a class they declare."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "check-includes.py")
FIXTURE = os.path.join(HERE, "include-check")

EXPECTED = {
    ("JsonBuiltWithoutHeader.cpp", "nlohmann/json"),
    ("ComponentWithCoreOnly.cpp", "juce_gui_basics"),
    ("TestWithoutFramework.cpp", "GoogleTest"),
}


def main():
    result = subprocess.run([sys.executable, CHECK, "--root", FIXTURE, "-I", os.path.join(FIXTURE, "include")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    found = set()
    for line in result.stdout.splitlines():
        if " without including " in line:
            found.add((line.split(":", 1)[0], line.rsplit(" without including ", 1)[1]))
    problems = []
    if result.returncode != 1:
        problems.append(f"exit status {result.returncode}, expected 1")
    for miss in sorted(EXPECTED - found):
        problems.append(f"not found: {miss}")
    for miss in sorted(found - EXPECTED):
        problems.append(f"found wrongly: {miss}")
    print("ok" if not problems else "FAILED:\n  " + "\n  ".join(problems))
    if problems:
        print(result.stdout)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The target-cycle check on a small project: it finds the pair of libraries
that link each other, names no other target, and passes once the pair is
one-way. Takes a scratch folder for the fixture's build folders."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "check-target-cycles.py")
FIXTURE = os.path.join(HERE, "cyclic-targets")


def run(build, *extra):
    result = subprocess.run([sys.executable, CHECK, "-S", FIXTURE, "-B", build, *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def main():
    scratch = sys.argv[1]
    failures = 0
    cases = [
        # (name, cmake options, exit status, text that must appear, text that must not)
        ("cyclic pair", ["-DONE_WAY=OFF"], 1, "2 targets depend on each other: first, second", "program"),
        ("one-way pair", ["-DONE_WAY=ON"], 0, "no cycle among", "depend on each other"),
    ]
    for name, options, status, wanted, unwanted in cases:
        build = os.path.join(scratch, name.replace(" ", "-"))
        # The option goes to the configure run that the check makes.
        subprocess.run(["cmake", "-S", FIXTURE, "-B", build, *options],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        code, output = run(build)
        problems = []
        if code != status:
            problems.append(f"exit status {code}, expected {status}")
        if wanted not in output:
            problems.append(f"no {wanted!r} in the output")
        if unwanted in output:
            problems.append(f"{unwanted!r} in the output")
        print(f"{'ok' if not problems else 'FAILED'}: {name}" + "".join(f"\n  {p}" for p in problems))
        if problems:
            print(output)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The editor's pages in the tree are the ones their generator writes: it
writes them into a folder of its own and each is compared with the tree's,
so a page edited by hand, or a description changed without writing the pages
again, shows here. For a page that differs it names the first element that
does (the pages' lines are long)."""
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "make-quirvel-gui.py")
PAGES = os.path.join(HERE, "..", "..", "quirvelv", "resources", "gui_xml")


def first_difference(ours, theirs):
    """The first element (or text between elements) where two pages part."""
    a = re.findall(r"<[^>]*>|[^<]+", ours)
    b = re.findall(r"<[^>]*>|[^<]+", theirs)
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "element %d\n    in the tree:   %s\n    generated:     %s" % (i, x[:300], y[:300])
    return "the %s page ends after element %d" % ("tree's" if len(a) < len(b) else "generated", min(len(a), len(b)))


def main():
    problems = []
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run([sys.executable, GENERATOR, "--out", out], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0:
            print("FAILED: the generator exits with status %d\n%s" % (result.returncode, result.stdout))
            return 1
        written = sorted(os.path.basename(f) for f in glob.glob(os.path.join(out, "*.xml")))
        if not written:
            problems.append("the generator wrote no page")
        for name in written:
            tree_page = os.path.join(PAGES, name)
            with open(os.path.join(out, name), encoding="utf-8") as f:
                generated = f.read()
            if not os.path.exists(tree_page):
                problems.append("%s: generated, not in the tree" % name)
                continue
            with open(tree_page, encoding="utf-8") as f:
                ours = f.read()
            if ours != generated:
                problems.append("%s differs at %s" % (name, first_difference(ours, generated)))
        for tree_page in sorted(glob.glob(os.path.join(PAGES, "page-*.xml"))):
            if os.path.basename(tree_page) not in written:
                problems.append("%s: in the tree, not generated" % os.path.basename(tree_page))
    if result.stdout:
        print(result.stdout, end="")
    print("ok" if not problems else "FAILED (run scripts/make-quirvel-gui.py, or teach it the change):\n  "
          + "\n  ".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Prints two carvers' counts of each type side by side, from the --by-type files of score-carving.py.

usage: side-by-side.py VELTA_TYPES PHOTOREC_TYPES

One line a type: "bytype EXT velta E/T C F photorec E/T C F MARK" (exact of the originals, complete, false), where
MARK is "-" when velta has fewer exact files than PhotoRec, "+" when more, "=" when as many. A last line names the
types where velta is behind PhotoRec."""
import sys


def read(path):
    counts = {}
    for line in open(path):
        ext, exact, total, complete, false_hits = line.rstrip("\n").split("\t")
        counts[ext] = (int(exact), int(total), int(complete), int(false_hits))
    return counts


def main():
    velta, photorec = read(sys.argv[1]), read(sys.argv[2])
    behind = []
    print("bytype\ttype\tvelta\texact\tcomplete\tfalse\tphotorec\texact\tcomplete\tfalse\tcompare")
    for ext in sorted(set(velta) | set(photorec)):
        v = velta.get(ext, (0, 0, 0, 0))
        p = photorec.get(ext, (0, 0, 0, 0))
        total = max(v[1], p[1])
        mark = "-" if v[0] < p[0] else "+" if v[0] > p[0] else "="
        if mark == "-":
            behind.append(ext)
        print(f"bytype\t{ext or '(none)'}\tvelta\t{v[0]}/{total}\t{v[2]}\t{v[3]}\tphotorec\t{p[0]}/{total}\t{p[2]}\t{p[3]}\t{mark}")
    print(f"bytype\tbehind\t{','.join(behind) if behind else 'none'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

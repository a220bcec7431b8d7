#!/usr/bin/env python3
"""Scores a carver's output folder against an image manifest.

usage: score-carving.py MANIFEST OUTDIR [--label NAME] [--by-type FILE]

exact: a carved file equal to an original (sha256); complete: an original is a prefix of a carved file that runs on
by less than 4096 bytes; false: carved files that are neither. Recall counts the contiguous originals that some
carved file gives exactly. Prints one line per measure, stable for scripts, then the exact count of each type (the
originals' extension) on lines "LABEL type EXT exact N/M". --by-type writes every type's counts as tab-separated
lines "EXT exact total complete false": exact and complete by the original's extension, false by the carved file's."""
import argparse
import hashlib
import os
import sys

OVERRUN = 4096


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("manifest")
    ap.add_argument("outdir")
    ap.add_argument("--label", default="carver")
    ap.add_argument("--by-type", help="file for the counts of each type")
    args = ap.parse_args()

    originals = []
    for line in open(args.manifest):
        name, offset, size, digest, kind = line.rstrip("\n").split("\t")
        originals.append({"name": name, "size": int(size), "sha": digest, "kind": kind})
    by_sha = {}
    for o in originals:
        by_sha.setdefault(o["sha"], []).append(o)
    # Copies of a sample are one candidate for the prefix test: the first in the manifest stands for them.
    distinct = [group[0] for group in by_sha.values()]

    def ext_of(name):
        return os.path.splitext(name)[1].lstrip(".").lower()

    complete_by_type, false_by_type = {}, {}

    exact_shas, complete, false_hits, carved = set(), 0, 0, 0
    for root, _, files in os.walk(args.outdir):
        for f in files:
            if f.endswith((".txt", ".ses", ".log")) and not f.startswith(("f", "FILE")):
                continue
            path = os.path.join(root, f)
            data = open(path, "rb").read()
            carved += 1
            sha = hashlib.sha256(data).hexdigest()
            if sha in by_sha:
                exact_shas.add(sha)
                continue
            # complete: some original is a prefix and the overrun is short
            match = None
            for o in distinct:
                if o["size"] <= len(data) < o["size"] + OVERRUN and hashlib.sha256(data[: o["size"]]).hexdigest() == o["sha"]:
                    match = o
                    break
            if match is not None:
                complete += 1
                key = ext_of(match["name"])
                complete_by_type[key] = complete_by_type.get(key, 0) + 1
            else:
                false_hits += 1
                key = ext_of(f)
                false_by_type[key] = false_by_type.get(key, 0) + 1
    contiguous = [o for o in originals if o["kind"] == "contiguous"]
    recalled = sum(1 for o in contiguous if o["sha"] in exact_shas)
    missed = sorted({o["name"] for o in contiguous if o["sha"] not in exact_shas})
    print(f"{args.label}\tcarved\t{carved}")
    print(f"{args.label}\texact\t{recalled}/{len(contiguous)}")
    print(f"{args.label}\tcomplete\t{complete}")
    print(f"{args.label}\tfalse\t{false_hits}")
    print(f"{args.label}\trecall\t{recalled / len(contiguous) if contiguous else 0:.4f}")
    if missed:
        print(f"{args.label}\tmissed\t{','.join(missed)}")
    by_type = {}
    for o in contiguous:
        entry = by_type.setdefault(ext_of(o["name"]), [0, 0])
        entry[0] += o["sha"] in exact_shas
        entry[1] += 1
    for ext, (found, total) in sorted(by_type.items()):
        print(f"{args.label}\ttype\t{ext}\texact\t{found}/{total}")
    if args.by_type:
        with open(args.by_type, "w") as out:
            for ext in sorted(set(by_type) | set(complete_by_type) | set(false_by_type)):
                found, total = by_type.get(ext, (0, 0))
                out.write(f"{ext}\t{found}\t{total}\t{complete_by_type.get(ext, 0)}\t{false_by_type.get(ext, 0)}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

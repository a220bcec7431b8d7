#!/usr/bin/env python3
"""Checks that every source folder includes only the layers below it, and that no engine code includes Qt."""
import pathlib
import re
import sys

BOTTOM_STORAGE = ["storage/codec/", "storage/device/", "storage/util/", "storage/image/"]
ENGINE_BASE = ["platform/"] + BOTTOM_STORAGE + ["engine/scanstate/", "engine/model/"]

# folder -> include prefixes it may use (besides its own folder and the C++/system headers). The longest folder
# prefix that matches a file decides.
RULES = {
    "platform/": ["platform/"],
    "platform/ui/": ["platform/", "res/StringTable.h"],
    "storage/codec/": ["platform/"] + BOTTOM_STORAGE,
    "storage/device/": ["platform/"] + BOTTOM_STORAGE,
    "storage/util/": ["platform/"] + BOTTOM_STORAGE,
    "storage/image/": ["platform/"] + BOTTOM_STORAGE,
    # Partition tables, dynamic disks and enumeration name volumes with the engine's boot-sector readers.
    "storage/partition/": ["platform/", "storage/", "engine/"],
    "storage/dynamic/": ["platform/", "storage/", "engine/"],
    "storage/enumeration/": ["platform/", "storage/", "engine/"],
    "engine/scanstate/": ["platform/"] + BOTTOM_STORAGE + ["engine/model/"],
    # The sections that make searchers and candidates by their stored type need every searcher.
    "engine/scanstate/searchers/": ENGINE_BASE + ["engine/search/", "engine/ntfs/", "engine/fat/", "engine/ext2/", "raw/"],
    "engine/model/": ["platform/"] + BOTTOM_STORAGE + ["engine/scanstate/IRSData.h", "engine/scanstate/CRSData.h"],
    "engine/search/": ENGINE_BASE,
    # Tree builders of a file system may add a "Raw Files" branch through raw/.
    # The found-partition tree marks used clusters in the same map as the FAT trees.
    "engine/ntfs/": ENGINE_BASE + ["engine/search/", "raw/"],
    "engine/fat/": ENGINE_BASE + ["engine/search/", "raw/"],
    "engine/ext2/": ENGINE_BASE + ["engine/search/", "raw/"],
    "engine/writer/": ENGINE_BASE + ["engine/ntfs/", "engine/fat/", "engine/ext2/"],
    # The opener table names every file system's probe and quick-tree builder.
    "engine/volume/": ENGINE_BASE + ["engine/ntfs/", "engine/fat/", "engine/ext2/"],
    "raw/": ENGINE_BASE + ["engine/search/IFileSystemSearchController.h", "engine/search/SearchStats.h"],
}
NO_QT = ("platform/", "storage/", "engine/", "raw/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def rule_for(rel):
    best = None
    for folder in RULES:
        if rel.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    top = pathlib.Path(sys.argv[1]).resolve()
    faults = []
    sources = [p for folder in ("platform", "storage", "engine", "raw") for p in (top / folder).rglob("*")]
    for path in sorted(sources):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(top).as_posix()
        folder = rule_for(rel)
        if folder is None:
            continue
        allowed = RULES[folder] + [folder]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            if kind == "<":
                if rel.startswith(NO_QT) and not rel.startswith("platform/ui/") and re.match(r"Q[A-Za-z]", name):
                    faults.append(f"{rel}:{number}: Qt header <{name}> outside the windows")
                continue
            if (path.parent / name).is_file():
                name = (path.parent / name).resolve().relative_to(top).as_posix()
            elif "/" not in name:
                continue  # a system header named with quotes
            if not any(name.startswith(prefix) for prefix in allowed):
                faults.append(f"{rel}:{number}: includes {name}, above its layer")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks that every source file includes only the layers below it, and that the plain C++ layers include no Qt.

usage: check-includes.py SOURCE_ROOT [--sources GROUP FOLDER A.cpp,B.cpp]...
           check the tree; each --sources names a build target's sources, which must all be in the group
       check-includes.py --self-test
           check the check: an include that runs up is caught in every part

The layers, bottom to top: platform/; the dialog template types (platform/ui/types/); the templates, strings and
bitmaps (res/); the adapter over Qt (platform/ui/); storage/'s devices, images and codecs; the engine's file model
and structure readers; raw/; storage/'s partition tables, dynamic disks and enumeration; the control kit (app/
without the shell); views/ (its filters and document readers plain C++ below its windows); wizard/ (its rules,
scan-state pieces and controller interfaces plain C++ below its pages); the application shell on top.
"""
import pathlib
import re
import sys

SCANNED = ("platform", "res", "storage", "engine", "raw", "app", "views", "wizard")

BOTTOM_STORAGE = ["storage/codec/", "storage/device/", "storage/util/", "storage/image/"]
ENGINE_BASE = ["platform/"] + BOTTOM_STORAGE + ["engine/scanstate/", "engine/model/"]
# Everything under the windows: what the control kit, views and the wizard build on.
BELOW_WINDOWS = ["platform/", "res/", "storage/", "engine/", "raw/"]

# Parts carved out of a folder that holds more than one layer: the files of each (by path without extension).
GROUPS = {
    # The application shell over the kit: start-up, crash handling, the main frame and its child view.
    "app shell": ["app/CChildView", "app/CMainFrame", "app/CWemApp", "app/CrashExceptionFilter",
                  "app/EnvironmentReport", "app/StartupRights", "app/main"],
    # What the preview reads of a file without a window.
    "views documents": ["views/preview/CompoundFile", "views/preview/DocumentProbes",
                        "views/preview/PreviewFileWindow", "views/preview/PreviewScroll", "views/preview/PreviewText",
                        "views/preview/RtfDocumentReader"],
    # The controller interface and its codes, header-only, below the scan-state glue that chains controllers.
    "wizard interfaces": ["wizard/IWizardPageController", "wizard/WizardCodes"],
}

# part (a folder, or a group above) -> include prefixes and groups it may use besides its own. The group of a file,
# else the longest folder that holds it, decides; an included file of a group is allowed only by that group's name.
RULES = {
    "platform/": ["platform/"],
    "platform/ui/types/": [],
    "res/": ["platform/ui/types/"],
    "platform/ui/": ["platform/", "platform/ui/types/", "res/StringTable.h"],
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
    # The control kit: skin buttons, common dialogs and progress dialogs over the engine; never the shell.
    "app/": BELOW_WINDOWS + ["platform/ui/", "app/"],
    "views/filters/": ["platform/", "engine/model/"],
    "views documents": ["platform/"],
    "views/": BELOW_WINDOWS + ["platform/ui/", "app/", "views/", "views documents"],
    "wizard interfaces": [],
    "wizard/state/": ["platform/", "storage/", "engine/scanstate/"],
    "wizard/scanstate/": ["platform/", "storage/", "engine/", "wizard interfaces", "wizard/state/"],
    "wizard/rules/": ["platform/", "storage/", "engine/", "raw/", "views/filters/"],
    "wizard/": BELOW_WINDOWS + ["platform/ui/", "app/", "views/", "views documents", "wizard/", "wizard interfaces"],
    "app shell": BELOW_WINDOWS + ["platform/ui/", "app/", "views/", "views documents", "wizard/", "wizard interfaces"],
}
# Parts that are plain C++, so that they build, test and fuzz without a display.
NO_QT = ["platform/", "storage/", "engine/", "raw/", "views/filters/", "views documents", "wizard interfaces",
         "wizard/state/", "wizard/scanstate/", "wizard/rules/"]
# Subfolders above their folder: a rule that allows the folder does not allow them.
ABOVE_THEIR_FOLDER = ["platform/ui/"]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
STEM_TO_GROUP = {stem: group for group, stems in GROUPS.items() for stem in stems}


def part_of(rel):
    """The group or the longest folder of RULES that holds rel (a path from the source root), or None."""
    group = STEM_TO_GROUP.get(rel.rsplit(".", 1)[0])
    if group is not None:
        return group
    best = None
    for folder in RULES:
        if folder.endswith("/") and rel.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def qt_allowed(part):
    if part in NO_QT:
        return False
    return part.startswith("platform/ui/") or not any(part.startswith(p) for p in NO_QT if p.endswith("/"))


def covers(prefix, name):
    if not name.startswith(prefix):
        return False
    return not any(name.startswith(s) and not prefix.startswith(s) for s in ABOVE_THEIR_FOLDER)


def judge(rel, kind, name):
    """A fault text for rel's include of name (a system header for "<", else a path from the source root), or None."""
    part = part_of(rel)
    if kind == "<":
        if re.match(r"Q[A-Za-z]", name) and not qt_allowed(part):
            return f"{rel}: Qt header <{name}> in plain C++"
        return None
    allowed = RULES[part]
    target = part_of(name)
    if target == part:
        return None
    if target in GROUPS:
        ok = target in allowed
    else:
        ok = any(p not in GROUPS and covers(p, name) for p in allowed)
    return None if ok else f"{rel}: includes {name}, above its layer"


def check_tree(top):
    faults = []
    sources = [p for folder in SCANNED for p in (top / folder).rglob("*")]
    for path in sorted(sources):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(top).as_posix()
        if part_of(rel) is None:
            faults.append(f"{rel}: in no layer of the check")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            if kind == '"':
                if (path.parent / name).is_file():
                    name = (path.parent / name).resolve().relative_to(top).as_posix()
                elif "/" not in name:
                    continue  # a system header named with quotes
            fault = judge(rel, kind, name)
            if fault:
                faults.append(fault.replace(f"{rel}:", f"{rel}:{number}:", 1))
    return faults


# (including file, include, caught): includes that run up, and includes the layers allow, which must pass.
CASES = [
    ("platform/Log.cpp", '"platform/ui/Window.h"', True),
    ("platform/Log.cpp", "<QString>", True),
    ("platform/ui/types/DlgTemplate.h", '"res/StringTable.h"', True),
    ("platform/ui/types/DlgTemplate.h", '"platform/ui/DialogTemplate.h"', True),
    ("res/dialogs/Dlg265Wait.h", '"platform/ui/DialogTemplate.h"', True),
    ("res/dialogs/Dlg265Wait.h", '"platform/ui/types/DlgTemplate.h"', False),
    ("platform/ui/Resources.cpp", '"res/StringTable.h"', False),
    ("platform/ui/Resources.cpp", '"res/Dialogs.h"', True),
    ("storage/device/CDiskDevice.cpp", '"storage/partition/PartitionTable.h"', True),
    ("storage/partition/CVolumeProbe.cpp", '"engine/fat/CFATDBR.h"', False),
    ("engine/model/CFileNode.cpp", '"engine/ntfs/CNTFSDBR.h"', True),
    ("engine/fat/FATQuickTree.cpp", '"storage/enumeration/DeviceEnumeration.h"', True),
    ("raw/RawAnalyserRegistry.cpp", '"engine/ntfs/CNTFSDBR.h"', True),
    ("raw/RawAnalyserRegistry.cpp", "<QImage>", True),
    ("app/UiHelpers.cpp", '"app/CMainFrame.h"', True),
    ("app/dialogs/CWaitingDlg.cpp", '"views/types/FileTypeMap.h"', True),
    ("app/controls/CXPMenu.cpp", '"wizard/CWizardSheet.h"', True),
    ("app/dialogs/CRecoveringDlg.cpp", '"engine/writer/RecoveredFileWriter.h"', False),
    ("views/browser/CFileListCtrl.cpp", '"app/UiHelpers.h"', False),
    ("views/browser/CFileListCtrl.cpp", '"app/CWemApp.h"', True),
    ("views/browser/CFileListCtrl.cpp", '"wizard/CFileSelectPage.h"', True),
    ("views/filters/CFileNameMatcher.cpp", '"views/browser/FileListModel.h"', True),
    ("views/filters/CFileNameMatcher.cpp", "<QRegularExpression>", True),
    ("views/preview/CompoundFile.cpp", '"views/preview/CImageWindow.h"', True),
    ("views/preview/CompoundFile.cpp", "<QByteArray>", True),
    ("views/preview/CFilePreViewDlg.cpp", '"views/preview/CompoundFile.h"', False),
    ("wizard/WizardCodes.h", '"wizard/CWizardSheet.h"', True),
    ("wizard/scanstate/StateRuns.cpp", '"wizard/IWizardPageController.h"', False),
    ("wizard/scanstate/StateRuns.cpp", '"wizard/CWizardSheetController.h"', True),
    ("wizard/state/DeviceMatching.cpp", '"wizard/rules/ChosenDevice.h"', True),
    ("wizard/rules/ChosenDevice.cpp", '"views/browser/FileListModel.h"', True),
    ("wizard/rules/ChosenDevice.cpp", '"views/filters/WildcardRegex.h"', False),
    ("wizard/rules/ChosenDevice.cpp", "<QWidget>", True),
    ("wizard/CFileSelectPage.cpp", '"app/CChildView.h"', True),
    ("wizard/CFileSelectPage.cpp", '"views/browser/CFileListCtrl.h"', False),
    ("app/CChildView.cpp", '"wizard/CWizardSheet.h"', False),
]


def self_test():
    faults = []
    for rel, include, caught in CASES:
        kind, name = include[0], include[1:-1]
        if (judge(rel, kind, name) is not None) != caught:
            faults.append(f"{rel} including {include}: {'not caught' if caught else 'caught'}")
    # Every part but the shell: an include of the shell runs up.
    for part in RULES:
        if part == "app shell":
            continue
        rel = GROUPS[part][0] + ".cpp" if part in GROUPS else part + "Planted.cpp"
        if judge(rel, '"', "app/CMainFrame.h") is None:
            faults.append(f"{rel} ({part}) may include the shell")
    return faults


def check_sources(group, folder, sources):
    """Faults for the sources of a build target (a list, relative to folder) that its group leaves out."""
    stems = [f"{folder}/{s}".rsplit(".", 1)[0] for s in sources.split(",") if s]
    return [f"{stem}: built in {group} but not in its group of the check" for stem in stems
            if STEM_TO_GROUP.get(stem) != group]


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        faults = self_test()
    else:
        faults = check_tree(pathlib.Path(args[0]).resolve())
        rest = args[1:]
        while rest[:1] == ["--sources"] and len(rest) >= 4:
            faults += check_sources(rest[1], rest[2], rest[3])
            rest = rest[4:]
        if rest:
            faults.append(f"arguments not understood: {rest}")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/bin/bash
# Builds a FAT32 volume of many files with mtools (cached) and times velta-probe tree (the deleted-file tree)
# against fls -r -p on the same image.
# usage: bench/fat-tree-vs-fls.sh BUILD_DIR [FILES]   (mkfs.fat, mtools and sleuthkit's fls needed)
set -euo pipefail
build=${1:?build folder}
files=${2:-100000}
probe=$build/tools/velta-probe/velta-probe
img=$build/bench/fat32-$files.img
for tool in mkfs.fat mcopy mdel fls /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$(dirname "$img")"
tmp=$(mktemp -d)
mnt=""
cleanup() {
    if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; fi
    rm -rf "$tmp" "$img.tmp"
}
trap cleanup EXIT
export MTOOLS_SKIP_CHECK=1 SOURCE_DATE_EPOCH=1600000000
if [ ! -f "$img" ]; then
    src=$tmp/src
    mkdir "$src"
    # 100 folders of small files with long names; every tenth file is deleted afterwards.
    python3 - "$src" "$files" <<'PY'
import os, sys
src, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(src, 'folder %03d' % (i % 100))
    if i < 100:
        os.mkdir(d)
    with open(os.path.join(d, 'file number %06d.txt' % i), 'wb') as f:
        f.write(b'x' * (i % 700 + 1))
PY
    truncate -s 512M "$img.tmp"
    mkfs.fat -F32 -s 8 --invariant -i 0BE4C432 "$img.tmp" >/dev/null
    for d in "$src"/*; do mcopy -s -i "$img.tmp" "$d" ::/; done
    # Names, not wildcards: mtools also matches a pattern against the short names (FILENU~10.TXT).
    python3 - "$files" <<'PY' | xargs -0 -n 200 mdel -i "$img.tmp"
import sys
n = int(sys.argv[1])
sys.stdout.write(''.join('::/folder %03d/file number %06d.txt\0' % (i % 100, i) for i in range(0, n, 10)))
PY
    mv "$img.tmp" "$img"
fi
cat "$img" >/dev/null
measure() {  # prints "seconds peak-kB"
    /usr/bin/time -f '%e %M' -o "$tmp/time" "$@" >"$tmp/out" 2>/dev/null
    cat "$tmp/time"
}
read -r ours ourKb <<<"$(measure "$probe" tree "$img")"
nodes=$(wc -l <"$tmp/out")
read -r theirs theirKb <<<"$(measure fls -r -p "$img")"
python3 - "$ours" "$ourKb" "$theirs" "$theirKb" "$nodes" <<'PY'
import sys
ours, ourKb, theirs, theirKb, nodes = float(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print('nodes listed %d' % nodes)
print('velta-probe tree %.2f s, peak %d KiB' % (ours, ourKb))
print('fls -r -p        %.2f s, peak %d KiB' % (theirs, theirKb))
print('time ratio (ours / fls) %.2f' % (ours / theirs if theirs > 0 else float('inf')))
PY

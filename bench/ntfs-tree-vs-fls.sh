#!/bin/bash
# Builds an NTFS volume of many files through ntfs-3g (cached) and times velta-probe tree against fls -r -p.
# usage: bench/ntfs-tree-vs-fls.sh BUILD_DIR [FILES]   (root, FUSE, mkntfs and sleuthkit's fls needed)
set -euo pipefail
build=${1:?build folder}
files=${2:-100000}
probe=$build/tools/velta-probe/velta-probe
img=$build/bench/ntfs-$files.img
for tool in mkntfs ntfs-3g fls /usr/bin/time python3; do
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
if [ ! -f "$img" ]; then
    mnt=$(mktemp -d)
    truncate -s 1G "$img.tmp"
    mkntfs -F -Q -q -L Bench -c 4096 "$img.tmp" 2>/dev/null
    ntfs-3g -o big_writes "$img.tmp" "$mnt"
    # 100 folders of small files; every tenth file is deleted afterwards.
    python3 - "$mnt" "$files" <<'PY'
import os, sys
mnt, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(mnt, 'd%03d' % (i % 100))
    if i < 100:
        os.mkdir(d)
    with open(os.path.join(d, 'file_%06d.txt' % i), 'wb') as f:
        f.write(b'x' * (i % 700 + 1))
for i in range(0, n, 10):
    os.remove(os.path.join(mnt, 'd%03d' % (i % 100), 'file_%06d.txt' % i))
PY
    umount "$mnt"
    rmdir "$mnt"
    mnt=""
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
print('nodes %d' % nodes)
print('velta-probe tree %.2f s, peak %d KiB' % (ours, ourKb))
print('fls -r -p        %.2f s, peak %d KiB' % (theirs, theirKb))
print('time ratio (ours / fls) %.2f' % (ours / theirs if theirs > 0 else float('inf')))
print('peak memory per node %.0f bytes' % (ourKb * 1024.0 / max(nodes, 1)))
PY

#!/bin/bash
# Times the NTFS deep-scan searcher on a 2 GiB NTFS volume filled through ntfs-3g (cached), alone and as part of a
# whole deep scan (NTFS and RAW searchers), and prints its share of the scan's time. The target is a share under
# 10%; this is a figure, not a test. Run it on a Release build.
# usage: bench/ntfs-deepscan.sh BUILD_DIR   (root, FUSE and mkntfs needed)
set -euo pipefail
build=${1:?build folder}
build=$(cd "$build" && pwd)
probe=$build/tools/velta-probe/velta-probe
search=$build/bench/bench_ntfs_search
img=$build/bench/ntfs-deepscan-2g.img
for tool in mkntfs ntfs-3g python3; do
    command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$(dirname "$img")"
mnt=""
cleanup() {
    if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; fi
    rm -f "$img.tmp"
}
trap cleanup EXIT
if [ ! -f "$img" ]; then
    mnt=$(mktemp -d)
    truncate -s 2G "$img.tmp"
    mkntfs -F -Q -q -L Bench -c 4096 "$img.tmp" 2>/dev/null
    ntfs-3g -o big_writes "$img.tmp" "$mnt"
    # 20000 small files in 100 folders and 1.2 GiB of larger random files; a tenth of each deleted.
    python3 - "$mnt" <<'PY'
import os, random, sys
mnt = sys.argv[1]
rng = random.Random(7)
for i in range(20000):
    d = os.path.join(mnt, 'd%03d' % (i % 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'file%05d.txt' % i), 'wb') as f:
        f.write(b'x' * rng.randrange(100, 6000))
big = os.path.join(mnt, 'big')
os.makedirs(big)
for i in range(150):
    with open(os.path.join(big, 'blob%03d.bin' % i), 'wb') as f:
        f.write(os.urandom(8 << 20))
for i in range(0, 20000, 10):
    os.remove(os.path.join(mnt, 'd%03d' % (i % 100), 'file%05d.txt' % i))
for i in range(0, 150, 10):
    os.remove(os.path.join(big, 'blob%03d.bin' % i))
PY
    umount "$mnt"
    rmdir "$mnt"
    mnt=""
    mv "$img.tmp" "$img"
fi
cat "$img" > /dev/null  # warm the page cache

"$search" "$img" | tee "$build/bench/ntfs-search.txt"
start=$(date +%s.%N)
"$probe" deepscan "$img" > "$build/bench/ntfs-deepscan.txt" 2>/dev/null
end=$(date +%s.%N)
grep '^candidate' "$build/bench/ntfs-deepscan.txt" | head -3
python3 - "$end" "$start" "$build/bench/ntfs-search.txt" <<'PY'
import sys
scan = float(sys.argv[1]) - float(sys.argv[2])
ntfs = float([l.split('\t')[2] for l in open(sys.argv[3]) if l.startswith('ntfs-search\tseconds')][0])
print('deepscan\tseconds\t%.3f' % scan)
print('ntfs-search\tshare of the scan\t%.1f%%\t(target under 10%%)' % (100 * ntfs / scan))
PY

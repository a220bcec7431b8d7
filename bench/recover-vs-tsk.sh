#!/bin/bash
# Recovers every file of a 1 GiB NTFS volume (mixed sizes, some fragmented; built once through ntfs-3g) with
# velta-probe recover and with The Sleuth Kit's tsk_recover -a, and prints the wall-time ratio.
# usage: bench/recover-vs-tsk.sh BUILD_DIR   (root, FUSE, mkntfs; installs Debian's sleuthkit when missing)
set -euo pipefail
build=${1:?build folder}
probe=$build/tools/velta-probe/velta-probe
img=$build/bench/ntfs-recover-1g-v2.img
if ! command -v tsk_recover >/dev/null; then
    [ "$(id -u)" = 0 ] || { echo "tsk_recover missing: apt-get install sleuthkit" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sleuthkit >/dev/null
fi
for tool in mkntfs ntfs-3g tsk_recover python3; do
    command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$(dirname "$img")"
mnt=""
work=""
cleanup() {
    if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; fi
    rm -rf "$img.tmp" ${work:+"$work"}
}
trap cleanup EXIT
if [ ! -f "$img" ]; then
    mnt=$(mktemp -d)
    truncate -s 1G "$img.tmp"
    mkntfs -F -Q -q -L Bench -c 4096 "$img.tmp" 2>/dev/null
    ntfs-3g -o big_writes "$img.tmp" "$mnt"
    python3 - "$mnt" <<'PY'
import os, random, sys
mnt = sys.argv[1]
rng = random.Random(7)
def write(path, n):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(rng.randbytes(n))
for i in range(3000):
    write(os.path.join(mnt, 'small/d%02d/s%05d.bin' % (i % 30, i)), rng.randint(1, 64 << 10))
# Files written side by side in turns come out fragmented; nothing is deleted, so both tools copy the same set.
os.makedirs(os.path.join(mnt, 'frag'))
handles = [open(os.path.join(mnt, 'frag/f%02d.bin' % i), 'wb') for i in range(8)]
for _ in range(40):
    for f in handles:
        f.write(rng.randbytes(64 << 10))
        f.flush()
for f in handles:
    f.close()
for i in range(120):
    write(os.path.join(mnt, 'medium/m%03d.bin' % i), rng.randint(1 << 20, 4 << 20))
for i in range(5):
    write(os.path.join(mnt, 'large/l%d.bin' % i), 48 << 20)
PY
    umount "$mnt"
    rmdir "$mnt"
    mnt=""
    mv "$img.tmp" "$img"
fi
cat "$img" >/dev/null
work=$(mktemp -d -p "$build/bench")
seconds() {  # wall time of the command and the sync that puts its files on disk
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    sync
    end=$(date +%s.%N)
    python3 -c "print('%.3f' % ($end - $start))"
}
best() {  # best of three runs, each into an empty folder
    local b="" t
    for _ in 1 2 3; do
        rm -rf "$work/out"
        t=$(seconds "$@")
        if [ -z "$b" ] || python3 -c "import sys; sys.exit(0 if $t < $b else 1)"; then b=$t; fi
    done
    echo "$b"
}
ours=$(best "$probe" recover "$img" "$work/out")
ourFiles=$( (rm -rf "$work/out"; "$probe" recover "$img" "$work/out" 2>/dev/null; find "$work/out" -type f | wc -l) | tail -1)
theirs=$(best tsk_recover -a "$img" "$work/out")
theirFiles=$( (rm -rf "$work/out"; tsk_recover -a "$img" "$work/out" >/dev/null 2>&1; find "$work/out" -type f | wc -l) | tail -1)
bytes=$(du -sb "$work/out" | cut -f1)
python3 - "$ours" "$theirs" "$ourFiles" "$theirFiles" "$bytes" <<'PY'
import sys
ours, theirs, ourFiles, theirFiles, nbytes = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print('files: velta-probe recover %d, tsk_recover -a %d (%.0f MiB)' % (ourFiles, theirFiles, nbytes / 2**20))
print('velta-probe recover %.2f s (%.0f MiB/s)' % (ours, nbytes / 2**20 / ours))
print('tsk_recover -a      %.2f s (%.0f MiB/s)' % (theirs, nbytes / 2**20 / theirs))
print('time ratio (ours / tsk_recover) %.2f' % (ours / theirs if theirs > 0 else float('inf')))
PY

#!/usr/bin/env bash
# How many reads each command asks of a failing disk, against those of a clean copy of it. The disk (sfdisk) holds a
# FAT32 volume (mkfs.fat, mtools) and an NTFS volume (mkntfs, ntfscp) with a few hundred files, some deleted, and 11
# bad ranges: in the FAT, a directory, the MFT, files' data and deleted pictures in free space. Both copies are served
# by faultfs with a zero-delay slow range over the whole disk, so every read is counted, and each command runs on
# them as a file and as read-only loop devices of 512-byte and of 4096-byte logical blocks. The goal a row is held
# to: reads <= 1.25 x the clean copy's + one a sector of each failed multi-sector read (its one salvage) + 4 a bad
# sector the command read, and no bad sector read more than twice. Needs root, /dev/fuse and loop devices; faultfs
# is found beside the checkout or where VELTA_FAULTFS names its source.
#   bench/failing-device-reads.sh OLD_BUILD   (the release build folder of the build to compare with)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
samples=${VELTA_SAMPLES:-$top/../shared/samples}
faultfs_src=${VELTA_FAULTFS:-$top/../shared/tools/faultfs/faultfs.c}
new="$top/build/release"
old=$(cd "${1:?usage: bench/failing-device-reads.sh OLD_BUILD}" && pwd)
cmake -S "$top" -B "$new" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_TESTS=OFF >/dev/null
cmake --build "$new" --target velta-probe -j3 >/dev/null
work="$new/bench/failing-device-reads"
mkdir -p "$work/mnt"
fs="$work/faultfs"
gcc -O2 -o "$fs" "$faultfs_src" $(pkg-config --cflags --libs fuse3)
export MTOOLS_SKIP_CHECK=1 SOURCE_DATE_EPOCH=1600000000 TZ=UTC LC_ALL=C.UTF-8

fat_start=2048 fat_sectors=262144 ntfs_start=264192 ntfs_sectors=131072
disk="$work/disk.img"
if [ ! -f "$disk" ]; then
  fill="$work/fill"
  rm -rf "$fill" "$work/deleted-pictures.txt"
  mkdir -p "$fill/DCIM" "$fill/Docs" "$fill/ntfs"
  n=0
  find "$samples/carve-card" "$samples/carve-real" -type f ! -name '*.md' ! -name '*.tsv' -size -3M | sort |
    while read -r f; do
      n=$((n + 1))
      cp "$f" "$fill/DCIM/$(printf 'S%03d' "$n").$(echo "${f##*.}" | tr -c 'A-Za-z0-9\n' _)"
    done
  # Text and binary files of mixed size, each starting with its own name at a sector's start.
  python3 - "$fill" <<'PY'
import os, random, sys
fill = sys.argv[1]
rng = random.Random(55)
for i in range(160):
    size = rng.choice([700, 3000, 9000, 40000, 150000])
    name = 'DOC%03d.%s' % (i, 'TXT' if i % 2 == 0 else 'BIN')
    body = ('VELTA-FILE %s\n' % name).encode() + bytes(rng.getrandbits(8) for _ in range(size))
    open(os.path.join(fill, 'Docs', name), 'wb').write(body)
for i in range(120):
    size = rng.choice([300, 1500, 6000, 30000, 90000])
    name = 'NT%03d.BIN' % i
    body = ('VELTA-FILE %s\n' % name).encode() + bytes(rng.getrandbits(8) for _ in range(size))
    open(os.path.join(fill, 'ntfs', name), 'wb').write(body)
PY
  truncate -s $(((ntfs_start + ntfs_sectors + 2048) * 512)) "$disk.tmp"
  printf 'label: dos\nlabel-id: 0x0bad0055\nstart=%s, size=%s, type=c\nstart=%s, size=%s, type=7\n' \
    "$fat_start" "$fat_sectors" "$ntfs_start" "$ntfs_sectors" | sfdisk --quiet "$disk.tmp"
  mkfs.fat -F32 -s 1 --offset "$fat_start" -h "$fat_start" --invariant -i 0BAD0055 -n FAILING "$disk.tmp" \
    $((fat_sectors / 2)) >/dev/null
  mcopy -s -m -i "$disk.tmp@@$((fat_start * 512))" "$fill/DCIM" "$fill/Docs" ::/
  # Every seventh picture and every ninth document deleted: their data stays in free space for the carving.
  { ls "$fill/DCIM" | awk 'NR % 7 == 3 { print "DCIM/" $0 }'; ls "$fill/Docs" | awk 'NR % 9 == 4 { print "Docs/" $0 }'; } |
    while read -r f; do
      # Where each deleted picture starts, for the bad ranges in free space.
      case $f in DCIM/*.jpg) python3 - "$disk.tmp" "$fill/$f" >> "$work/deleted-pictures.txt" <<'PY'
import sys
data, head = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(512)
at = data.find(head)
while at >= 0 and at % 512 != 0:
    at = data.find(head, at + 1)
print(at // 512)
PY
      esac
      mdel -i "$disk.tmp@@$((fat_start * 512))" "::/$f"
    done
  dd if=/dev/zero of="$fill/ntfs.img" bs=512 count=0 seek="$ntfs_sectors" 2>/dev/null
  mkntfs -F -Q -q -L FAILNTFS -c 4096 -p "$ntfs_start" -H 255 -S 63 "$fill/ntfs.img" >/dev/null 2>&1
  for f in "$fill"/ntfs/*; do ntfscp -q "$fill/ntfs.img" "$f" "$(basename "$f")" >/dev/null 2>&1; done
  dd if="$fill/ntfs.img" of="$disk.tmp" bs=512 seek="$ntfs_start" conv=notrunc 2>/dev/null
  rm -rf "$fill"
  mv "$disk.tmp" "$disk"
fi

# The bad ranges, found in the disk itself; the deleted pictures by the first sectors noted before their deletion.
python3 - "$disk" "$fat_start" "$ntfs_start" "$work/deleted-pictures.txt" > "$work/bad.txt" <<'PY'
import struct, sys
path, fat_start, ntfs_start = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
data = open(path, 'rb').read()
def sector_of(needle, start=0):
    at = data.find(needle, start * 512)
    while at >= 0 and at % 512 != 0:
        at = data.find(needle, at + 1)
    assert at >= 0, needle
    return at // 512
boot = data[fat_start * 512:fat_start * 512 + 512]
reserved = struct.unpack_from('<H', boot, 14)[0]
fat_size = struct.unpack_from('<I', boot, 36)[0]
fat1 = fat_start + reserved
ranges = [('fat', fat1 + 3, 1), ('fat-far', fat1 + fat_size // 2, 2)]
# A sector of the Docs folder: the one holding DOC020.TXT's entry.
entry = data.find(b'DOC020  TXT', fat_start * 512)
ranges.append(('directory', entry // 512, 1))
for name, off, n in (('DOC011.BIN', 3, 1), ('DOC033.BIN', 20, 16), ('DOC057.BIN', 40, 64)):
    ranges.append(('file', sector_of(('VELTA-FILE %s\n' % name).encode(), fat_start) + off, n))
# Deleted pictures, whose data free space still holds.
pictures = [int(line) for line in open(sys.argv[4]) if int(line) > 0]
ranges.append(('free', pictures[len(pictures) // 3] + 30, 1))
ranges.append(('free', pictures[2 * len(pictures) // 3] + 12, 8))
nb = data[ntfs_start * 512:ntfs_start * 512 + 512]
spc = nb[13]
mft = ntfs_start + struct.unpack_from('<Q', nb, 0x30)[0] * spc
ranges.append(('mft', mft + 100, 2))
ranges.append(('mft', mft + 260, 4))
ranges.append(('ntfs-file', sector_of(b'VELTA-FILE NT077.BIN\n', ntfs_start) + 10, 8))
for label, first, n in ranges:
    print(label, first, n)
PY
total=$(( $(stat -c %s "$disk") / 512 ))
bad_sectors=$(awk '{ n += $3 } END { print n }' "$work/bad.txt")
{
  echo "file failing.img $disk"
  echo "file clean.img $disk"
  while read -r label first n; do echo "bad failing.img $first $n $label"; done < "$work/bad.txt"
  echo "slow failing.img 0 $total 0 all"
  echo "slow clean.img 0 $total 0 all"
  echo "trace $work/trace.txt"
} > "$work/faults.conf"

cleanup() {
  for l in ${loops:-}; do losetup -d "$l" 2>/dev/null || true; done
  mountpoint -q "$work/mnt" && fusermount3 -u "$work/mnt"
  rm -rf "$work/out" "$work"/*.edi "$work"/*.edp "$work"/*.edf
}
trap cleanup EXIT
"$fs" "$work/faults.conf" "$work/mnt"
for _ in $(seq 1 50); do [ -e "$work/mnt/clean.img" ] && break; sleep 0.1; done
loops=""
clean_loop=$(losetup -r -f --show "$work/mnt/clean.img"); loops="$clean_loop"
failing_loop=$(losetup -r -f --show "$work/mnt/failing.img"); loops="$loops $failing_loop"
# The same disk as a device of 4096-byte logical blocks, as many USB disks are: a read reaches it a block at a time.
clean_loop4k=$(losetup -r -b 4096 -f --show "$work/mnt/clean.img"); loops="$loops $clean_loop4k"
failing_loop4k=$(losetup -r -b 4096 -f --show "$work/mnt/failing.img"); loops="$loops $failing_loop4k"

# run NAME SOURCE PROBE: runs the command NAME on SOURCE; prints "reads salvage max touched" of the file served
# behind SOURCE: its reads, the sectors of its failed multi-sector reads (each salvaged once, a read a sector), the
# most reads of one bad sector, and how many bad sectors were read.
run() {
  local name=$1 source=$2 probe=$3 served=clean.img
  case $source in */failing.img|"$failing_loop"|"$failing_loop4k") served=failing.img ;; esac
  rm -rf "$work/out" "$work"/*.edi "$work"/*.edp "$work"/*.edf
  mkdir -p "$work/out"
  if [ -b "$source" ]; then blockdev --flushbufs "$source"; fi
  cat "$work/mnt/.reset" >/dev/null
  : > "$work/trace.txt"
  case $name in
    carve) "$probe" carve "$source" "$work/out" ;;
    fat-tree) "$probe" tree "$source@$fat_start" --deleted ;;
    fat-recover) "$probe" recover "$source@$fat_start" "$work/out" --deleted ;;
    deepscan) "$probe" deepscan "$source" ;;
    ntfs-tree) "$probe" tree "$source@$ntfs_start" ;;
    image-create) "$probe" image-create "$source" "$work/out.edi" ;;
  esac >/dev/null 2>&1 || true
  awk -v f="$served" '
    FILENAME ~ /bad.txt$/ { for (s = $2; s < $2 + $3; s++) bad[s] = 1; next }
    $1 == f { split($2, at, "[=+]"); n = at[3]; reads++
              if ($3 == "EIO" && n > 1) salvage += n
              for (s = at[2]; s < at[2] + n; s++) if (s in bad) { hits[s]++; if (hits[s] > max) max = hits[s] } }
    END { for (s in hits) touched++; printf "%d %d %d %d\n", reads, salvage, max, touched }' "$work/bad.txt" "$work/trace.txt"
}

echo "disk: $total sectors, $(wc -l < "$work/bad.txt") bad ranges, $bad_sectors bad sectors"
echo "budget: 1.25 x clean + one read a sector of each failed multi-sector read + 4 a bad sector read"
printf '%-13s %-6s %-5s %9s %9s %7s %9s %7s %8s\n' command as build failing clean ratio budget within max-bad
for command in carve fat-tree fat-recover deepscan ntfs-tree image-create; do
  for as in file loop loop4k; do
    for build in old new; do
      probe="$old/tools/velta-probe/velta-probe"
      [ "$build" = new ] && probe="$new/tools/velta-probe/velta-probe"
      case $as in
        file) fsrc="$work/mnt/failing.img" csrc="$work/mnt/clean.img" ;;
        loop) fsrc=$failing_loop csrc=$clean_loop ;;
        loop4k) fsrc=$failing_loop4k csrc=$clean_loop4k ;;
      esac
      read -r clean _ _ _ < <(run "$command" "$csrc" "$probe")
      read -r failing salvage max touched < <(run "$command" "$fsrc" "$probe")
      # A loop device hands a read on in pieces and only the failed piece shows, so its salvage is taken from the
      # same command's run as a file, whose reads reach faultfs whole.
      key="salvage_${command//-/_}_$build"
      if [ "$as" = file ]; then printf -v "$key" %s "$salvage"; else salvage=${!key}; fi
      budget=$(awk -v c="$clean" -v s="$salvage" -v b="$touched" 'BEGIN { printf "%d", 1.25 * c + s + 4 * b }')
      within=no
      if [ "$failing" -le "$budget" ] && [ "$max" -le 2 ]; then within=yes; fi
      ratio=$(awk -v a="$failing" -v b="$clean" 'BEGIN { printf "%.1f", b ? a / b : 0 }')
      printf '%-13s %-6s %-5s %9s %9s %7s %9s %7s %8s\n' "$command" "$as" "$build" "$failing" "$clean" "$ratio" \
        "$budget" "$within" "$max"
    done
  done
done

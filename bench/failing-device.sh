#!/usr/bin/env bash
# Deep scan and disk image of a 1 GiB FAT32 card, healthy and failing, each as an image file and as a read-only loop
# device, with the old build and this one side by side. The failing card is served by the tests' FUSE file system
# (bad sectors in file data, a 64-sector run, a FAT sector and the backup boot sector; one slow MiB), and the reads
# that reached each bad sector are printed. Needs root, /dev/fuse and loop devices.
#   bench/failing-device.sh OLD_BUILD   (the release build folder of the build to compare with)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The shared samples beside the checkout, or where VELTA_SAMPLES says.
samples=${VELTA_SAMPLES:-$top/../shared/samples}
new="$top/build/release"
old=$(cd "${1:?usage: bench/failing-device.sh OLD_BUILD}" && pwd)
cmake -S "$top" -B "$new" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTA_TESTS=OFF >/dev/null
cmake --build "$new" --target velta-probe -j3 >/dev/null
work="$new/bench/failing-device"
mkdir -p "$work/mnt"
fs="$work/failing-device-fs"
g++ -O2 -std=c++20 -o "$fs" "$top/tests/support/FailingDeviceFs.cpp" $(pkg-config --cflags --libs fuse3)

card="$work/card-1g.img"
if [ ! -f "$card" ]; then
  export MTOOLS_SKIP_CHECK=1
  fill="$work/fill"
  rm -rf "$fill"
  mkdir -p "$fill/DCIM" "$fill/Noise"
  # The samples' photos, music and videos a few times over, and incompressible noise to fill most of the card.
  for round in 1 2 3 4; do
    find "$samples/carve-card" "$samples/carve-real" -type f ! -name '*.md' ! -name '*.tsv' |
      sort | while read -r f; do cp "$f" "$fill/DCIM/r${round}_$(basename "$f" | tr -c 'A-Za-z0-9._\n' _)"; done
  done
  for i in $(seq 1 12); do head -c 50M /dev/urandom > "$fill/Noise/noise$i.bin"; done
  truncate -s 1G "$card.tmp"
  mkfs.fat -F32 -s 8 --invariant -i 0BADCA4D -n FAILING "$card.tmp" >/dev/null
  mcopy -s -i "$card.tmp" "$fill/DCIM" "$fill/Noise" ::/
  rm -rf "$fill"
  mv "$card.tmp" "$card"
fi

# The failing places: sectors of files' data found by their offsets on the card, the FAT and the backup boot sector.
reserved=$(od -An -tu2 -j14 -N2 "$card" | tr -d ' ')
backup=$(od -An -tu2 -j50 -N2 "$card" | tr -d ' ')
total=$(( $(stat -c %s "$card") / 512 ))
{
  echo "image $card"
  echo "bad $backup 1"
  echo "bad $((reserved + 3)) 1"
  for s in 300000 700001 1200007 1500000; do echo "bad $s 1"; done
  echo "bad 900000 64"
  echo "slow 1100000 2048 2000"
} > "$work/faults.conf"
bad_count=$(awk '$1 == "bad" { n += $3 } END { print n }' "$work/faults.conf")

cleanup() {
  for l in ${loops:-}; do losetup -d "$l" 2>/dev/null || true; done
  mountpoint -q "$work/mnt" && fusermount3 -u "$work/mnt"
  rm -rf "$work"/*.edi "$work"/*.edp "$work"/*.edf
}
trap cleanup EXIT
"$fs" "$work/faults.conf" "$work/mnt"
loops=""
healthy_loop=$(losetup -r -f --show "$card"); loops="$healthy_loop"
failing_loop=$(losetup -r -f --show "$work/mnt/disk.img"); loops="$loops $failing_loop"
cat "$card" >/dev/null

seconds() {  # seconds PROBE ARGS...: wall time of one run, output kept in $work/last.out
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/last.out" 2>/dev/null || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
best() {  # best RUNS PROBE ARGS...: the fastest of RUNS runs
  local runs=$1 t b=""
  shift
  for _ in $(seq 1 "$runs"); do
    t=$(seconds "$@")
    b=$(awk -v a="$b" -v t="$t" 'BEGIN { print (a == "" || t < a) ? t : a }')
  done
  echo "$b"
}
reads_line() {  # the reads that reached the bad sectors since the last reset
  awk -v want="$bad_count" '{ n++; if ($2 > max) max = $2; sum += $2; if ($2 > 2) over++ }
    END { printf "bad sectors %d/%d, reads max %d, total %d, over two %d", n, want, max, sum, over + 0 }' "$work/mnt/reads"
}

# The two ways to read a block device sector-exact, on the healthy loop device: through the page cache (salvaging
# failures through a second, direct descriptor) or always direct. Blocks of 1000 sectors, as the deep scan reads.
for flag in "" "iflag=direct"; do
  line=$(dd if="$healthy_loop" of=/dev/null bs=512000 $flag 2>&1 | tail -n 1)
  echo "raw reads of the healthy loop device ${flag:-buffered}: $(echo "$line" | awk -F, '{print $NF}')"
done
printf '%-9s %-14s %-8s %9s %9s %7s  %s\n' command source build seconds healthy ratio "reads of the bad sectors"
for command in deepscan image-create; do
  for build in old new; do
    probe="$old/tools/velta-probe/velta-probe"
    [ "$build" = new ] && probe="$new/tools/velta-probe/velta-probe"
    args() { if [ "$command" = deepscan ]; then echo deepscan "$1"; else echo image-create "$1" "$work/out.edi"; fi; }
    file=$(best 2 "$probe" $(args "$card"))
    [ "$command" = deepscan ] && cp "$work/last.out" "$work/deepscan-file-$build.out"
    loop=$(best 2 "$probe" $(args "$healthy_loop"))
    [ "$command" = deepscan ] && cp "$work/last.out" "$work/deepscan-loop-$build.out"
    printf '%-9s %-14s %-8s %9s %9s %7s\n' "$command" "healthy file" "$build" "$file" "" ""
    printf '%-9s %-14s %-8s %9s %9s %7s\n' "$command" "healthy loop" "$build" "$loop" "" ""
    for failing in "failing file:$work/mnt/disk.img:$file" "failing loop:$failing_loop:$loop"; do
      IFS=: read -r name source healthy <<<"$failing"
      cat "$work/mnt/reset"
      t=$(seconds "$probe" $(args "$source"))
      ratio=$(awk -v a="$t" -v b="$healthy" 'BEGIN { printf "%.2f", a / b }')
      printf '%-9s %-14s %-8s %9s %9s %7s  %s\n' "$command" "$name" "$build" "$t" "$healthy" "$ratio" "$(reads_line)"
    done
  done
done
for source in file loop; do
  if cmp -s "$work/deepscan-$source-old.out" "$work/deepscan-$source-new.out"; then
    echo "deep scan of the healthy $source: the same output in both builds"
  else
    echo "deep scan of the healthy $source: the outputs differ"
  fi
done

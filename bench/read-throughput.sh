#!/usr/bin/env bash
# Raw image reads in 1000-sector blocks against dd bs=512K on the same cached 2 GiB file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_read_image >/dev/null
image="$build/bench/read-2g.img"
trap 'rm -f "$image.tmp"' EXIT
if [ ! -f "$image" ] || [ "$(stat -c %s "$image")" -ne 2147483648 ]; then
  head -c 2147483648 /dev/urandom > "$image.tmp"
  mv "$image.tmp" "$image"
fi
cat "$image" > /dev/null   # warm the page cache for both readers
# Best of three runs each, so that a busy machine disturbs the ratio less.
ours=0
theirs=0
for _ in 1 2 3; do
  run=$("$build/bench/bench_read_image" "$image")
  ours=$(awk -v a="$ours" -v b="$run" 'BEGIN { print (b > a) ? b : a }')
  dd_line=$(dd if="$image" of=/dev/null bs=512K 2>&1 | tail -n 1)
  dd_bytes=$(echo "$dd_line" | awk '{print $1}')
  dd_secs=$(echo "$dd_line" | sed -E 's/.* copied, ([0-9.]+) s.*/\1/')
  run=$(awk -v b="$dd_bytes" -v s="$dd_secs" 'BEGIN { printf "%.1f", b / s / 1e6 }')
  theirs=$(awk -v a="$theirs" -v b="$run" 'BEGIN { print (b > a) ? b : a }')
done
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
echo "velta raw image device: $ours MB/s"
echo "dd bs=512K:             $theirs MB/s"
echo "ratio:                  $ratio (goal: at least 0.90)"

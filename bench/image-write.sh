#!/usr/bin/env bash
# zlib disk images of a 2 GiB volume at levels 1, 5 and 9, on one core and on all, against gzip of the same bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF -DVELTA_GUI=OFF >/dev/null
cmake --build "$build" --target bench_image_write >/dev/null
work="$build/bench/image-write"
mkdir -p "$work"
trap 'rm -f "$volume.tmp" "$work"/out.*' EXIT
volume="$work/volume-2g.img"
size=2147483648
if [ ! -f "$volume" ] || [ "$(stat -c %s "$volume")" -ne "$size" ]; then
  # What a used volume holds: programs and text, then free space (zeros), then data that does not compress.
  { tar cf - /usr/lib /usr/share 2>/dev/null | head -c 1468006400 || true
    head -c 419430400 /dev/zero
    head -c 260046848 /dev/urandom; } > "$volume.tmp"
  truncate -s "$size" "$volume.tmp"
  mv "$volume.tmp" "$volume"
fi
cat "$volume" > /dev/null   # the page cache serves both sides
cores=$(nproc)
printf "%-6s %12s %12s %12s %9s %9s %9s\n" level "gzip MB/s" "1-core MB/s" "${cores}-core MB/s" "gzip %" "image %" "img/gzip"
for level in 1 5 9; do
  start=$(date +%s.%N)
  gzip_bytes=$(gzip -"$level" -c "$volume" | wc -c)
  end=$(date +%s.%N)
  gzip_rate=$(awk -v b="$size" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", b / (e - s) / 1e6 }')
  read -r one image_bytes < <("$build/bench/bench_image_write" "$volume" "$work/out.edi" "$level" 1)
  read -r all _ < <("$build/bench/bench_image_write" "$volume" "$work/out.edi" "$level" "$cores")
  rm -f "$work"/out.*
  awk -v l="$level" -v g="$gzip_rate" -v o="$one" -v a="$all" -v gb="$gzip_bytes" -v ib="$image_bytes" -v s="$size" \
    'BEGIN { printf "%-6s %12s %12s %12s %8.1f%% %8.1f%% %9.3f\n", l, g, o, a, 100 * gb / s, 100 * ib / s, ib / gb }'
done
echo "goal: 1-core image rate at least the gzip rate of the same level; faster on all cores"

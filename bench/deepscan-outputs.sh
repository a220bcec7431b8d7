#!/usr/bin/env bash
# Records every output of the deep scan over the deep-scan fixtures and the benchmark images, so that a change to
# how the scan runs can be checked to find the same: `deepscan` lines (timing line left out) and the sha256 of its
# `--save` file, the same for `--raw-only`, `tree --candidate N` of every candidate, and the sha256 of every file
# `carve` writes. One section an image; compare two runs with diff.
# usage: bench/deepscan-outputs.sh BUILD_DIR OUT.txt [IMAGE...]
#   Without images: the fixtures (built once into BUILD_DIR/bench/outputs) and every image the deep-scan and
#   carving benchmarks left in BUILD_DIR/bench. VELTA_SCAN_THREADS, when set, is passed on to the probe.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output file}
shift 2
src=$(cd "$(dirname "$0")/.." && pwd)
probe=$build/tools/velta-probe/velta-probe
fixtures=$build/bench/outputs
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

images=("$@")
if [ ${#images[@]} -eq 0 ]; then
  mkdir -p "$fixtures"
  f=$src/tests/fixtures
  [ -f "$fixtures/multi/multi.img" ] || "$f/make-deepscan-multi-disk.sh" "$fixtures/multi" >/dev/null
  [ -f "$fixtures/fat-deep.img" ] || "$f/make-fat-deep-disk.sh" "$fixtures/fat-deep.img" >/dev/null
  [ -f "$fixtures/ntfs-deepscan.img" ] || "$f/make-ntfs-deepscan-disk.sh" "$fixtures/ntfs-deepscan.img" >/dev/null
  [ -d "$fixtures/wizard" ] || "$f/make-deepscan-wizard-images.sh" "$fixtures/wizard" >/dev/null
  [ -f "$fixtures/demo.img" ] || "$f/make-demo-disk.sh" "$fixtures/demo.img" >/dev/null
  [ -f "$fixtures/ext3.img" ] || "$f/make-ext2-image.sh" "$fixtures/ext3.img" ext3 1024 128 >/dev/null
  images+=("$fixtures/multi/multi.img" "$fixtures/fat-deep.img" "$fixtures/ntfs-deepscan.img" "$fixtures/demo.img"
           "$fixtures/ext3.img")
  for i in "$fixtures"/wizard/*.img; do images+=("$i"); done
  for i in "$build"/bench/ntfs-deepscan-2g.img "$build"/bench-carving/*/image.img "$build"/bench/deepscan-mixed/*.img; do
    [ -f "$i" ] && images+=("$i")
  done
fi

# The files under a folder, one line each: path, size, sha256.
hash_tree() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sed 's|^\([0-9a-f]*\)  \./[^/]*/\(.*\)$|\2\t\1|')
}

: > "$out"
for img in "${images[@]}"; do
  echo "== $img" >> "$out"
  for mode in full raw; do
    opt=()
    [ $mode = raw ] && opt=(--raw-only)
    "$probe" deepscan "$img" "${opt[@]}" --save "$tmp/scan.rdf" > "$tmp/scan.txt" 2> "$tmp/scan.err" || echo "exit $?" >> "$out"
    echo "-- deepscan $mode" >> "$out"
    cat "$tmp/scan.txt" >> "$out"
    grep -v '^deepscan: [0-9.]* s$' "$tmp/scan.err" >> "$out" || true
    echo "rdf	$(sha256sum < "$tmp/scan.rdf" | cut -d' ' -f1)" >> "$out"
    cp "$tmp/scan.txt" "$tmp/scan-$mode.txt"
  done
  awk -F'\t' '$1 == "candidate" {print $2}' "$tmp/scan-full.txt" | while read -r n; do
    echo "-- tree --candidate $n" >> "$out"
    "$probe" tree "$img" --candidate "$n" >> "$out" 2>/dev/null || echo "exit $?" >> "$out"
  done
  echo "-- carve" >> "$out"
  rm -rf "$tmp/carve"
  # The dated folder of the recovery is left out of the paths.
  "$probe" carve "$img" "$tmp/carve" 2>/dev/null | grep -v '^folder' | sed "s|^file\t$tmp/carve/[^/]*/|file\t|" >> "$out" ||
    echo "exit $?" >> "$out"
  hash_tree "$tmp/carve" >> "$out"
  rm -rf "$tmp/carve"
done
echo "$(grep -c '^== ' "$out") images, $(wc -l < "$out") lines in $out"

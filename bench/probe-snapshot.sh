#!/usr/bin/env bash
# Records what every probe command answers over the fixtures, so that a change meant to alter no behaviour can be
# checked to alter none: volume and deleted trees, recoveries with the sha256 of every file written, lost
# partitions, disk images (each method) and their read-back, saved scan states through rdf-dump and load, and the
# deep-scan record of deepscan-outputs.sh. The fixtures are built once into FIXDIR and reused, so two builds are
# compared over the same bytes; compare two runs with diff.
# usage: bench/probe-snapshot.sh BUILD_DIR OUT.txt [FIXDIR]   (FIXDIR defaults to BUILD_DIR/bench/snapshot)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
out=${2:?output file}
src=$(cd "$(dirname "$0")/.." && pwd)
fix=${3:-$build/bench/snapshot}
probe=$build/tools/velta-probe/velta-probe
f=$src/tests/fixtures
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$fix"
fix=$(cd "$fix" && pwd)

# Each fixture once; one that needs root or FUSE and cannot be made here is left out.
make_once() {
  local target=$1; shift
  [ -e "$target" ] && return 0
  "$@" >/dev/null 2>&1 || { echo "left out: $target" >&2; rm -rf "$target"; return 0; }
}
make_once "$fix/demo.img" "$f/make-demo-disk.sh" "$fix/demo.img"
make_once "$fix/fat-deep.img" "$f/make-fat-deep-disk.sh" "$fix/fat-deep.img"
make_once "$fix/ntfs-deepscan.img" "$f/make-ntfs-deepscan-disk.sh" "$fix/ntfs-deepscan.img"
make_once "$fix/ntfs-4k.img" "$f/make-ntfs-volume.sh" "$fix/ntfs-4k.img" 4096
make_once "$fix/ntfs-large-file.img" "$f/make-ntfs-large-file.sh" "$fix/ntfs-large-file.img"
make_once "$fix/ext3.img" "$f/make-ext2-image.sh" "$fix/ext3.img" ext3 1024 128
make_once "$fix/ext2-4k.img" "$f/make-ext2-image.sh" "$fix/ext2-4k.img" ext2 4096 256
make_once "$fix/lost.img" "$f/make-lost-partitions-disk.sh" "$fix/lost.img"
make_once "$fix/thumbs.img" "$f/make-thumbnail-fat.sh" "$fix/thumbs.img"
for kind in fat12 fat16 fat32; do make_once "$fix/$kind" "$f/make-fat-image.sh" "$fix/$kind" "$kind"; done
for kind in fat32 ntfs; do make_once "$fix/deleted-$kind" "$f/make-deleted-files-disks.sh" "$fix/deleted-$kind" "$kind"; done
make_once "$fix/partitioned" "$f/make-partitioned-disks.sh" "$fix/partitioned"
make_once "$fix/multi" "$f/make-deepscan-multi-disk.sh" "$fix/multi"
make_once "$fix/wizard" "$f/make-deepscan-wizard-images.sh" "$fix/wizard"

images=()
while IFS= read -r -d '' i; do images+=("$i"); done < <(find "$fix" -name '*.img' -size -300M -print0 | sort -z)

# The files under a folder, one line each: path below the dated folder, sha256.
hash_tree() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum | sed 's|^\([0-9a-f]*\)  \./\(.*\)$|\2\t\1|')
}
# The volumes of an image: itself, and SOURCE@START for each partition its table lists.
volumes() {
  echo "$1"
  sfdisk --json "$1" 2>/dev/null | python3 -c '
import json, sys
try:
    table = json.load(sys.stdin)["partitiontable"]
except Exception:
    sys.exit(0)
for p in table.get("partitions", []):
    print(p["start"])' | while read -r start; do echo "$1@$start"; done
}
# A command's output with the scratch folder's name and timing lines taken out.
run() {
  "$probe" "$@" 2>&1 | sed -e "s|$tmp|TMP|g" -e '/^[a-z-]*: [0-9.]* s$/d' -e 's|Recovered data [0-9-]*|Recovered data DATE|' || true
}

: > "$out"
for img in "${images[@]}"; do
  echo "== ${img#$fix/}" >> "$out"
  for vol in $(volumes "$img"); do
    at=${vol#"$img"}
    { echo "-- tree $at"; run tree "$vol"; echo "-- tree $at --deleted"; run tree "$vol" --deleted; } >> "$out"
    for opt in "" --deleted; do
      rm -rf "$tmp/rec"
      echo "-- recover $at $opt" >> "$out"
      run recover "$vol" "$tmp/rec" $opt | grep -v '^folder' >> "$out"
      [ -d "$tmp/rec" ] && hash_tree "$tmp/rec" | sed 's|^[^/]*/||' >> "$out"
    done
  done
  { echo "-- lost-partitions"; run lost-partitions "$img"; } >> "$out"
  for method in stored zlib bzip2 lzma; do
    rm -f "$tmp"/img.ed?
    echo "-- image-create $method" >> "$out"
    run image-create "$img" "$tmp/img.edi" --method "$method" --slice-sectors 4096 >> "$out"
    # The .edp file holds the time the image was made: its size only.
    for part in "$tmp"/img.ed?; do
      [ -f "$part" ] || continue
      case $part in
        *.edp) echo "${part##*/}	$(stat -c %s "$part") bytes" >> "$out" ;;
        *) echo "${part##*/}	$(sha256sum < "$part" | cut -d' ' -f1)" >> "$out" ;;
      esac
    done
    echo "-- image-read $method	$("$probe" image-read "$tmp/img.edi" 2>&1 | sha256sum | cut -d' ' -f1)" >> "$out"
  done
  rm -f "$tmp/scan.rdf"
  run deepscan "$img" --save "$tmp/scan.rdf" > /dev/null
  if [ -f "$tmp/scan.rdf" ]; then
    { echo "-- rdf-dump"; run rdf-dump "$tmp/scan.rdf"; echo "-- load"; run load "$tmp/scan.rdf" "$img"; } >> "$out"
  fi
done
"$src/bench/deepscan-outputs.sh" "$build" "$tmp/deep.txt" "${images[@]}" > /dev/null
sed "s|$fix/||" "$tmp/deep.txt" >> "$out"
echo "$(grep -c '^== ' "$out") sections, $(wc -l < "$out") lines in $out"

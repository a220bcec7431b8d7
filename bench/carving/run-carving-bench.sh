#!/usr/bin/env bash
# Carving benchmark: builds an image of one family's sample files between gaps of zeros and random bytes, carves it
# with velta-probe and with PhotoRec restricted to the same types, and prints recall and throughput of both and their
# ratio. A family is a file in bench/carving/families/ naming its sample builder and its types. Run by hand; nothing
# here is a test.
# usage: run-carving-bench.sh BUILD_DIR [COPIES] [WORK_DIR] [FAMILY]   (FAMILY defaults to camera-video)
set -euo pipefail
build=$(cd "$1" && pwd)
copies=${2:-20}
family=${4:-camera-video}
work=${3:-$build/bench-carving}/$family
src=$(cd "$(dirname "$0")/../.." && pwd)
probe=$build/tools/velta-probe/velta-probe

samples_args="" fragment=""
# shellcheck source=/dev/null
. "$src/bench/carving/families/$family.sh"

mkdir -p "$work"
# shellcheck disable=SC2086
[ -d "$work/samples" ] || "$src/tests/fixtures/$samples_script" "$work/samples" $samples_args >/dev/null
python3 "$src/tests/fixtures/make-carving-image.py" "$work/samples" "$work/image.img" "$work/manifest.tsv" \
  --copies "$copies" ${fragment:+--fragment "$fragment"}
size=$(stat -c %s "$work/image.img")
mib=$(python3 -c "print($size / 1048576)")
echo "image	$work/image.img	$mib MiB	$(wc -l < "$work/manifest.tsv") files"
cat "$work/image.img" > /dev/null  # warm the page cache

seconds() { /usr/bin/time -f "%e" "$@" 2>&1 >/dev/null | tail -1; }

rm -rf "$work/velta"
velta_s=$(seconds "$probe" carve "$work/image.img" "$work/velta" --types "$velta_types")
python3 "$src/bench/carving/score-carving.py" "$work/manifest.tsv" "$work/velta" --label velta
echo "velta	seconds	$velta_s"

if command -v photorec >/dev/null; then
  rm -rf "$work/photorec" && mkdir -p "$work/photorec"
  rm -f "$work/photorec.ses" photorec.ses
  opts="partition_none,options,paranoid,fileopt,everything,disable,$(echo "$photorec_types" | sed 's/\([^,]*\)/\1,enable/g'),search"
  photorec_s=$( (cd "$work" && seconds photorec /log /d "$work/photorec/recup" /cmd "$work/image.img" "$opts") )
  python3 "$src/bench/carving/score-carving.py" "$work/manifest.tsv" "$work/photorec" --label photorec
  echo "photorec	seconds	$photorec_s"
  python3 - "$mib" "$velta_s" "$photorec_s" <<'PY'
import sys
mib, v, p = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
tv = mib / v if v > 0 else float("inf")
tp = mib / p if p > 0 else float("inf")
print(f"throughput\tvelta\t{tv:.1f} MiB/s")
print(f"throughput\tphotorec\t{tp:.1f} MiB/s")
print(f"throughput\tratio\t{tv / tp if tp else 0:.2f}")
PY
else
  echo "photorec	not installed (Debian package testdisk)"
fi

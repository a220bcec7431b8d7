#!/usr/bin/env bash
# Carving benchmark: builds an image of one family's sample files between gaps of zeros and random bytes, carves it
# with velta-probe and with PhotoRec restricted to the same types, and prints recall and throughput of both and their
# ratio. A family is a file in bench/carving/families/ naming its sample builder and its types. The family "all"
# lays the samples of every family file on one image, carves every type with velta-probe and every type of the
# families with PhotoRec. Run by hand; nothing here is a test.
# usage: run-carving-bench.sh BUILD_DIR [COPIES] [WORK_DIR] [FAMILY] [RUNS]
#   FAMILY defaults to camera-video; RUNS (default 1) carves that many times and keeps the best times.
set -euo pipefail
build=$(cd "$1" && pwd)
copies=${2:-20}
family=${4:-camera-video}
runs=${5:-1}
base=${3:-$build/bench-carving}
work=$base/$family
src=$(cd "$(dirname "$0")/../.." && pwd)
families=$src/bench/carving/families
probe=$build/tools/velta-probe/velta-probe

# A family's samples, built once into its own work folder.
build_samples() {  # family-file samples-dir
  (
    samples_args=""
    # shellcheck source=/dev/null
    . "$1"
    # shellcheck disable=SC2086,SC2154
    [ -d "$2" ] || "$src/tests/fixtures/$samples_script" "$2" $samples_args >/dev/null
  )
}

# Comma lists joined without repeats, in first-seen order.
join_unique() { tr ',' '\n' | sed '/^$/d' | awk '!seen[$0]++' | paste -sd, -; }

mkdir -p "$work"
if [ "$family" = all ]; then
  # Every family's samples under "<family>-<name>", so equal names of two families stay apart.
  rm -rf "$work/samples" && mkdir -p "$work/samples"
  velta_types="" photorec_types="" fragment=""
  for file in "$families"/*.sh; do
    name=$(basename "$file" .sh)
    build_samples "$file" "$base/$name/samples"
    for sample in "$base/$name/samples"/*; do
      [ -f "$sample" ] && cp "$sample" "$work/samples/$name-$(basename "$sample")"
    done
    # shellcheck source=/dev/null disable=SC2030,SC2031
    photorec_types+=,$(photorec_types="" && . "$file" && echo "$photorec_types")
    # shellcheck source=/dev/null disable=SC2030,SC2031
    fragment+=,$(fragment="" && . "$file" && echo "$fragment" | tr ',' '\n' | sed "/^$/d;s/^/$name-/" | paste -sd, -)
  done
  photorec_types=$(echo "$photorec_types" | join_unique)
  fragment=$(echo "$fragment" | join_unique)
  echo "families	$(find "$families" -name '*.sh' -printf '%f\n' | sed 's/\.sh$//' | sort | paste -sd, -)"
else
  samples_args="" fragment=""
  # shellcheck source=/dev/null
  . "$families/$family.sh"
  build_samples "$families/$family.sh" "$work/samples"
fi

python3 "$src/tests/fixtures/make-carving-image.py" "$work/samples" "$work/image.img" "$work/manifest.tsv" \
  --copies "$copies" ${fragment:+--fragment "$fragment"}
size=$(stat -c %s "$work/image.img")
mib=$(python3 -c "print($size / 1048576)")
echo "image	$work/image.img	$mib MiB	$(wc -l < "$work/manifest.tsv") files"
cat "$work/image.img" > /dev/null  # warm the page cache

# Runs a command RUNS times (prepare, a shell command, before each) and prints the best elapsed seconds and the
# best user+system seconds.
best_times() {  # prepare command...
  local prepare=$1
  shift
  : > "$work/times.txt"
  for _ in $(seq "$runs"); do
    eval "$prepare"
    /usr/bin/time -a -o "$work/times.txt" -f "times %e %U %S" "$@" >/dev/null 2>&1 || {
      echo "failed: $*" >&2
      return 1
    }
  done
  python3 - "$work/times.txt" <<'PY'
import sys
runs = [[float(x) for x in line.split()[1:]] for line in open(sys.argv[1]) if line.startswith("times ")]
print(min(r[0] for r in runs), f"{min(r[1] + r[2] for r in runs):.2f}")
PY
}

score() { python3 "$src/bench/carving/score-carving.py" "$work/manifest.tsv" "$@"; }

types_option=()
[ "$family" = all ] || types_option=(--types "$velta_types")
# shellcheck disable=SC2016
measured=$(best_times 'rm -rf "$work/velta"' "$probe" carve "$work/image.img" "$work/velta" "${types_option[@]}")
read -r velta_s velta_cpu <<< "$measured"
score "$work/velta" --label velta --by-type "$work/velta-types.tsv"
echo "velta	seconds	$velta_s"
echo "velta	cpu-seconds	$velta_cpu"

if command -v photorec >/dev/null; then
  # shellcheck disable=SC2001
  opts="partition_none,options,paranoid,fileopt,everything,disable,$(echo "$photorec_types" | sed 's/\([^,]*\)/\1,enable/g'),search"
  # shellcheck disable=SC2016
  measured=$(cd "$work" && best_times 'rm -rf "$work/photorec" && mkdir -p "$work/photorec" && rm -f photorec.ses' \
    photorec /log /d "$work/photorec/recup" /cmd "$work/image.img" "$opts")
  read -r photorec_s photorec_cpu <<< "$measured"
  score "$work/photorec" --label photorec --by-type "$work/photorec-types.tsv"
  echo "photorec	seconds	$photorec_s"
  echo "photorec	cpu-seconds	$photorec_cpu"
  python3 - "$mib" "$velta_s" "$photorec_s" "$velta_cpu" "$photorec_cpu" <<'PY'
import sys
mib, v, p, vc, pc = (float(a) for a in sys.argv[1:])
rate = lambda s: mib / s if s > 0 else float("inf")
tv, tp = rate(v), rate(p)
print(f"throughput\tvelta\t{tv:.1f} MiB/s")
print(f"throughput\tphotorec\t{tp:.1f} MiB/s")
print(f"throughput\tratio\t{tv / tp if tp else 0:.2f}")
cv, cp = rate(vc), rate(pc)
print(f"throughput\tvelta-cpu\t{cv:.1f} MiB/s")
print(f"throughput\tphotorec-cpu\t{cp:.1f} MiB/s")
print(f"throughput\tratio-cpu\t{cv / cp if cp else 0:.2f}")
PY
  python3 "$src/bench/carving/side-by-side.py" "$work/velta-types.tsv" "$work/photorec-types.tsv"
else
  echo "photorec	not installed (Debian package testdisk)"
fi

#!/usr/bin/env bash
# Carving benchmark on hostile and ordinary archives: a tar of 100,000 empty files, a tar of 20,000 folders, a ZIP
# written to a pipe by zip from 8 GiB of zeros, and 50 of those ZIPs in a row, each laid between random bytes on an
# image of its own, beside an image of random bytes of the same size. `velta-probe carve --types tar,zip` runs RUNS
# times on each (best kept; with OTHER_BUILD that build's probe too on the ZIP images: a build that carves every tar
# member as an archive writes terabytes for these tars) and the carved archives are checked: each one file, at its real length (a tar to its end-of-archive blocks), no member carved as an archive.
# Prints the seconds, MiB/s and the ratio to the random image. The archives are kept in BUILD_DIR/bench/archives
# (the zeros deflate to a few MB); the images are made for the run and removed after it. A figure, not a test.
# usage: bench/archive-carving.sh BUILD_DIR [RUNS] [OTHER_BUILD]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-3}
other=${3:+$(cd "$3" && pwd)}
work=$build/bench/archives
for tool in tar zip python3; do
  command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$work/made"
cleanup() { rm -rf "$work/stage" "$work/out" "$work/time.txt" "$work"/*.img; }
trap cleanup EXIT
export TZ=UTC LC_ALL=C

# The archives, made once.
if [ ! -f "$work/made/empty-files.tar" ]; then
  rm -rf "$work/stage" && mkdir -p "$work/stage/files"
  python3 -c "import os, sys; [open(os.path.join(sys.argv[1], 'f%06d' % i), 'w').close() for i in range(100000)]" "$work/stage/files"
  tar -C "$work/stage" --mtime=@1600000000 --owner=0 --group=0 --sort=name -cf "$work/made/empty-files.tar" files
  rm -rf "$work/stage"
fi
if [ ! -f "$work/made/folders.tar" ]; then
  rm -rf "$work/stage" && mkdir -p "$work/stage/tree"
  python3 -c "import os, sys; [os.makedirs(os.path.join(sys.argv[1], 'd%03d' % (i // 100), 'e%05d' % i)) for i in range(19800)]" "$work/stage/tree"
  tar -C "$work/stage" --mtime=@1600000000 --owner=0 --group=0 --sort=name -cf "$work/made/folders.tar" tree
  rm -rf "$work/stage"
fi
if [ ! -f "$work/made/zeros.zip" ]; then
  # Through a pipe zip cannot go back to the header: the entry has a data descriptor and ZIP64 sizes.
  head -c 8G /dev/zero | zip -q - - | cat > "$work/made/zeros.zip.tmp"
  mv "$work/made/zeros.zip.tmp" "$work/made/zeros.zip"
fi

# Lays the archives (count copies of one) on NAME.img, each after random bytes, and NAME-random.img of the same
# size; writes NAME.expected with the start sector and real length of each copy.
lay() {  # name archive copies
  python3 - "$work/$1" "$2" "$3" <<'PY'
import os, random, sys, tarfile
base, archive, copies = sys.argv[1], sys.argv[2], int(sys.argv[3])
size = os.path.getsize(archive)
if archive.endswith('.tar'):
    with tarfile.open(archive) as t:
        for _ in t:
            pass
        length = t.offset + 1024  # the members, then the two end-of-archive blocks
else:
    length = size
rng = random.Random(49)
gap = 1 << 20
data = open(archive, 'rb').read()
expected = []
with open(base + '.img', 'wb') as img:
    for _ in range(copies):
        img.write(rng.randbytes(gap))
        expected.append('%d\t%d' % (img.tell() // 512, length))
        img.write(data)
        img.write(bytes(-img.tell() % 512))
    img.write(rng.randbytes(gap))
    total = img.tell()
with open(base + '-random.img', 'wb') as img:
    left = total
    while left:
        n = min(left, 64 << 20)
        img.write(os.urandom(n))
        left -= n
open(base + '.expected', 'w').write(''.join(e + '\n' for e in expected))
PY
}

# The best of RUNS elapsed seconds of one carve; the carve's listing of the last run in NAME.PROBE.files.
best_carve() {  # probe image listing
  local best="" t
  for _ in $(seq "$runs"); do
    rm -rf "$work/out"
    /usr/bin/time -o "$work/time.txt" -f "%e" "$1" carve "$2" "$work/out" --types tar,zip > "$3" 2>/dev/null
    t=$(tail -1 "$work/time.txt")
    best=$(python3 -c "import sys; print(min(float(a) for a in sys.argv[1:] if a))" "$t" ${best:+"$best"})
  done
  rm -rf "$work/out"
  echo "$best"
}

builds=("new:$build")
[ -n "$other" ] && builds+=("old:$other")
for case in "empty-files empty-files.tar 1" "folders folders.tar 1" "zip-zeros zeros.zip 1" "zip-zeros-50 zeros.zip 50"; do
  read -r name archive copies <<< "$case"
  lay "$name" "$work/made/$archive" "$copies"
  mib=$(python3 -c "import os, sys; print(os.path.getsize(sys.argv[1]) / 1048576)" "$work/$name.img")
  cat "$work/$name.img" "$work/$name-random.img" > /dev/null  # warm the page cache
  for b in "${builds[@]}"; do
    label=${b%%:*}
    [ "$label" = old ] && [ "${archive%.tar}" != "$archive" ] && continue
    probe=${b#*:}/tools/velta-probe/velta-probe
    archive_s=$(best_carve "$probe" "$work/$name.img" "$work/$name.$label.files")
    random_s=$(best_carve "$probe" "$work/$name-random.img" "$work/$name-random.$label.files")
    python3 - "$name" "$label" "$mib" "$archive_s" "$random_s" "$work/$name.expected" "$work/$name.$label.files" <<'PY'
import sys
name, label, mib, a, r, expected, files = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6], sys.argv[7]
want = {}
for line in open(expected):
    start, length = line.split()
    want[int(start)] = int(length)
carved = {}
for line in open(files):
    f = line.rstrip('\n').split('\t')
    if f[0] == 'file':
        carved[int(f[3])] = int(f[2])
exact = sum(1 for s, n in want.items() if carved.get(s) == n)
extra = sum(1 for s in carved if s not in want)
print('%s\t%s\t%.0f MiB\t%.2f s\t%.0f MiB/s\trandom %.2f s\tratio %.2f\tarchives %d/%d exact\tother files %d'
      % (name, label, mib, a, mib / a if a else 0, r, a / r if r else 0, exact, len(want), extra))
PY
  done
  rm -f "$work/$name.img" "$work/$name-random.img"
done

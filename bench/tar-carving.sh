#!/usr/bin/env bash
# Carving disks full of tar: a GNU tar of 20,000 folders (some 30,000 blocks of headers and long-name records,
# 15 MB) and a pax tar of 5,000 small files with long names (17 MB), each laid on an image after 1 MiB of random
# bytes and before 2 MiB more, beside an image of random bytes of the same size. `velta-probe carve` (every type) runs
# RUNS times on each (best kept), with OTHER_BUILD that build's probe too, and PhotoRec (every type) where it is
# installed. Each build must list the archive once, at the length tar gives it. Prints milliseconds and the ratio
# to the random image. The archives are kept in BUILD_DIR/bench/tars; a figure, not a test.
# usage: bench/tar-carving.sh BUILD_DIR [RUNS] [OTHER_BUILD]
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
runs=${2:-5}
other=${3:+$(cd "$3" && pwd)}
work=$build/bench/tars
for tool in tar python3; do
  command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$work/made"
cleanup() { rm -rf "$work/stage" "$work/out" "$work/photorec" "$work"/*.img; }
trap cleanup EXIT
export TZ=UTC LC_ALL=C
common=(--mtime=@1600000000 --owner=0 --group=0 --numeric-owner --sort=name)

# The archives, made once.
if [ ! -f "$work/made/folders-gnu.tar" ]; then
  rm -rf "$work/stage" && mkdir -p "$work/stage/tree"
  # 15,000 folders of short paths (a header each) and 5,000 whose paths need a long-name record.
  python3 - "$work/stage/tree" <<'PY'
import os, sys
top = sys.argv[1]
for i in range(15000):
    os.makedirs(os.path.join(top, 's%03d' % (i // 100), 'f%05d' % i))
for i in range(5000):
    os.makedirs(os.path.join(top, 'long-' + 'x' * 60 + '-%02d' % (i // 100), 'folder-' + 'y' * 40 + '-%05d' % i))
PY
  tar -C "$work/stage" "${common[@]}" --format=gnu -cf "$work/made/folders-gnu.tar" tree
  rm -rf "$work/stage"
fi
if [ ! -f "$work/made/files-pax.tar" ]; then
  rm -rf "$work/stage" && mkdir -p "$work/stage/files"
  # Names past 100 characters: every member has its pax extended header.
  python3 - "$work/stage/files" <<'PY'
import os, random, sys
top = sys.argv[1]
r = random.Random(5000)
for i in range(5000):
    d = os.path.join(top, 'd%02d' % (i // 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'file-' + 'z' * 100 + '-%05d.bin' % i), 'wb') as f:
        f.write(r.randbytes(r.randrange(700, 2500)))
PY
  tar -C "$work/stage" "${common[@]}" --format=pax --pax-option=delete=atime,delete=ctime -cf "$work/made/files-pax.tar" files
  rm -rf "$work/stage"
fi

# NAME.img: 1 MiB of random bytes, the archive, 2 MiB more; NAME-random.img of the same size; NAME.expected holds
# the archive's start sector and its length to the end-of-archive blocks.
lay() {  # name archive
  python3 - "$work/$1" "$2" <<'PY'
import os, random, sys, tarfile
base, archive = sys.argv[1], sys.argv[2]
with tarfile.open(archive) as t:
    for _ in t:
        pass
    length = t.offset + 1024
rng = random.Random(49)
with open(base + '.img', 'wb') as img:
    img.write(rng.randbytes(1 << 20))
    img.write(open(archive, 'rb').read())
    img.write(bytes(-img.tell() % 512))
    img.write(rng.randbytes(2 << 20))
    total = img.tell()
with open(base + '-random.img', 'wb') as img:
    img.write(os.urandom(total))
open(base + '.expected', 'w').write('%d\t%d\n' % (2048, length))
PY
}

# The best of RUNS elapsed milliseconds of a command and the best of its CPU milliseconds (user and system, less
# touched by a busy machine); the last run's standard output in LISTING.
best_ms() {  # listing command...
  local listing=$1
  shift
  python3 - "$runs" "$listing" "$@" <<'PY'
import os, resource, shutil, subprocess, sys, time
runs, listing, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
best = cpu = None
for _ in range(runs):
    shutil.rmtree(os.environ['OUT'], ignore_errors=True)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(listing, 'w') as out:
        subprocess.run(cmd, stdout=out, stderr=subprocess.DEVNULL, cwd=os.environ['WORK'])
    ms = (time.perf_counter() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    c = (after.ru_utime - used.ru_utime + after.ru_stime - used.ru_stime) * 1000
    best = ms if best is None else min(best, ms)
    cpu = c if cpu is None else min(cpu, c)
print('%.0f %.0f' % (best, cpu))
PY
}

builds=("new:$build")
[ -n "$other" ] && builds+=("old:$other")
export WORK=$work
for case in "folders-gnu folders-gnu.tar" "files-pax files-pax.tar"; do
  read -r name archive <<< "$case"
  lay "$name" "$work/made/$archive"
  mib=$(python3 -c "import os, sys; print('%.0f' % (os.path.getsize(sys.argv[1]) / 1048576))" "$work/$name.img")
  cat "$work/$name.img" "$work/$name-random.img" > /dev/null  # warm the page cache
  for b in "${builds[@]}"; do
    label=${b%%:*}
    probe=${b#*:}/tools/velta-probe/velta-probe
    export OUT=$work/out
    archive_ms=$(best_ms "$work/$name.$label.files" "$probe" carve "$work/$name.img" "$OUT")
    random_ms=$(best_ms "$work/$name-random.$label.files" "$probe" carve "$work/$name-random.img" "$OUT")
    python3 - "$name" "$label" "$mib" "$archive_ms" "$random_ms" "$work/$name.expected" "$work/$name.$label.files" <<'PY'
import sys
name, label, mib, a, r, expected, files = sys.argv[1:8]
(a, ac), (r, rc) = map(float, a.split()), map(float, r.split())
start, length = map(int, open(expected).read().split())
tars = [f for f in (l.rstrip('\n').split('\t') for l in open(files)) if f[0] == 'file' and f[1].endswith('.TAR')]
exact = [f for f in tars if int(f[3]) == start and int(f[2]) == length]
print('%s\t%s\t%s MiB\t%.0f ms (cpu %.0f)\trandom %.0f ms (cpu %.0f)\tratio %.2f (cpu %.2f)\ttar files %d, at its length %d'
      % (name, label, mib, a, ac, r, rc, a / r if r else 0, ac / rc if rc else 0, len(tars), len(exact)))
PY
  done
  if command -v photorec >/dev/null; then
    export OUT=$work/photorec
    opts=partition_none,options,paranoid,fileopt,everything,enable,search
    for img in "$name" "$name-random"; do
      read -r ms cpu <<< "$(best_ms /dev/null sh -c "mkdir -p '$work/photorec' && rm -f photorec.ses && photorec /log /d '$work/photorec/recup' /cmd '$work/$img.img' $opts")"
      printf '%s\tphotorec\t%s ms (cpu %s)\n' "$img" "$ms" "$cpu"
    done
  fi
  rm -f "$work/$name.img" "$work/$name-random.img"
done

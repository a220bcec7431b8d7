#!/usr/bin/env bash
# Deep-scan benchmark on a mixed disk: an MBR disk of SIZE (default 4G) with an NTFS volume (mkntfs, filled through
# ntfs-3g) and a FAT32 volume (mkfs.fat, mcopy) holding real files of the system (documentation, manual pages,
# icons, libraries, fonts, every JAR of the installed Java packages, gzip files and PNGs) plus pictures and archives
# made from them, a fifth of them deleted, and an unpartitioned tail of real files between random runs and zeros.
# The disk is built once into BUILD_DIR/bench/deepscan-mixed, warmed into the page cache, then `deepscan`,
# `deepscan --raw-only` and `carve` run RUNS times in turn (best kept) and PhotoRec once with every type. With
# OTHER_BUILD the same commands of that build run beside them in each round, so both are timed on the same machine
# state. Prints MiB/s, peak RSS and cores used. Run on Release builds, as root (FUSE); a figure, not a test.
# usage: bench/deepscan-mixed.sh BUILD_DIR [SIZE] [RUNS] [OTHER_BUILD]   (SIZE in MiB or with a G suffix)
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
size=${2:-4G}
runs=${3:-3}
other=${4:+$(cd "$4" && pwd)}
case $size in
  *G) total=$(( ${size%G} * 1024 )) ;;
  *M) total=${size%M} ;;
  *) total=$size ;;
esac
probe=$build/tools/velta-probe/velta-probe
work=$build/bench/deepscan-mixed
img=$work/mixed-jars-${total}m.img
for tool in mkntfs ntfs-3g mkfs.fat mcopy mdel sfdisk python3 convert zip tar; do
  command -v "$tool" >/dev/null || { echo "$tool not installed" >&2; exit 1; }
done
mkdir -p "$work"

# Volume sizes in MiB, in the proportions of the 4 GiB disk: 1800 NTFS, 1600 FAT32, the rest a raw tail.
ntfs_mib=$(( total * 1800 / 4096 ))
fat_mib=$(( total * 1600 / 4096 ))
files=$(( 30000 * total / 4096 ))

mnt=""
cleanup() {
  if [ -n "$mnt" ]; then umount "$mnt" 2>/dev/null || true; rmdir "$mnt" 2>/dev/null || true; fi
  rm -rf "$work/stage" "$work/ntfs.part" "$work/fat.part" "$img.tmp" "$work/photorec" "$work/carve" "$work"/*.out
}
trap cleanup EXIT

build_disk() {
  rm -rf "$work/stage"
  mkdir -p "$work/stage"
  # The files: a seeded pick of the system's own, split between the volumes and the tail, plus JPEGs converted from
  # icons and ZIP and tar archives of documentation folders. Writes stage/ntfs, stage/fat (trees), stage/tail.list
  # and stage/*.deleted (paths to delete, every fifth file).
  python3 - "$work/stage" "$files" "$ntfs_mib" "$fat_mib" <<'PY'
import os, random, subprocess, sys
stage, count, ntfs_mib, fat_mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(38)
pool = []
for top in ('/usr/share/doc', '/usr/share/man', '/usr/share/icons', '/usr/share/fonts', '/usr/share/locale',
            '/usr/share/zoneinfo', '/usr/share/perl', '/usr/share/X11', '/usr/lib/python3', '/usr/share/mime',
            '/usr/lib/x86_64-linux-gnu', '/usr/share/javascript', '/usr/share/misc', '/usr/share/vim'):
    for root, dirs, names in os.walk(top):
        dirs.sort()
        for n in sorted(names):
            p = os.path.join(root, n)
            if os.path.isfile(p) and not os.path.islink(p) and 0 < os.path.getsize(p) < (64 << 20):
                pool.append(p)
rng.shuffle(pool)
# Archives and compressed files real systems are full of: every JAR installed, gzip files and PNGs.
jars = []
for root, dirs, names in os.walk('/usr'):
    dirs.sort()
    for n in sorted(names):
        p = os.path.join(root, n)
        if n.endswith('.jar') and os.path.isfile(p) and not os.path.islink(p) and os.path.getsize(p) < (64 << 20):
            jars.append(p)
gzips = [p for p in pool if p.endswith('.gz')][:count * 16 // 30]
png_files = [p for p in pool if p.endswith('.png')][:count // 15]
chosen = set(jars) | set(gzips) | set(png_files)
pool = jars + gzips + png_files + [p for p in pool if p not in chosen]
print('system files\tjars %d\tgzip %d\tpng %d' % (len(jars), len(gzips), len(png_files)))
extra = os.path.join(stage, 'made')
os.makedirs(extra)
pngs = [p for p in pool if p.endswith('.png')][:count // 60]
for i, p in enumerate(pngs):
    out = os.path.join(extra, 'picture%04d.jpg' % i)
    subprocess.run(['convert', p, '-resize', '640x480!', '-quality', '85', out], stderr=subprocess.DEVNULL)
docs = sorted({os.path.dirname(p) for p in pool if p.startswith('/usr/share/doc/')})[:count // 100]
for i, d in enumerate(docs):
    if i % 2:
        subprocess.run(['zip', '-q', '-r', os.path.join(extra, 'docs%04d.zip' % i), d], stderr=subprocess.DEVNULL)
    else:
        subprocess.run(['tar', '-cf', os.path.join(extra, 'docs%04d.tar' % i), d], stderr=subprocess.DEVNULL)
made = sorted(os.path.join(extra, n) for n in os.listdir(extra) if os.path.getsize(os.path.join(extra, n)) > 0)
picked = made + pool[:max(len(jars) + len(gzips) + len(png_files), count - len(made))]
rng.shuffle(picked)
budget = {'ntfs': ntfs_mib * 0.7 * (1 << 20), 'fat': fat_mib * 0.7 * (1 << 20)}
used = {'ntfs': 0, 'fat': 0}
lists = {'ntfs': [], 'fat': [], 'tail': []}
for i, p in enumerate(picked):
    where = ('ntfs', 'fat', 'tail')[i % 5 % 3] if i % 5 < 4 else ('ntfs', 'fat')[i % 2]
    s = os.path.getsize(p)
    if where != 'tail' and used[where] + s > budget[where]:
        where = 'tail'
    if where != 'tail':
        used[where] += s
    lists[where].append(p)
for where in ('ntfs', 'fat'):
    deleted = []
    for i, p in enumerate(lists[where]):
        rel = 'd%03d/%s' % (i % 200, os.path.basename(p))
        dst = os.path.join(stage, where, rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if os.path.exists(dst):
            continue
        try:
            os.link(p, dst)
        except OSError:
            subprocess.run(['cp', p, dst], check=True)
        if i % 5 == 2:
            deleted.append(rel)
    with open(os.path.join(stage, where + '.deleted'), 'w') as f:
        f.write(''.join(r + '\n' for r in deleted))
with open(os.path.join(stage, 'tail.list'), 'w') as f:
    f.write(''.join(p + '\n' for p in lists['tail']))
print('files\tntfs %d\tfat %d\ttail %d' % (len(lists['ntfs']), len(lists['fat']), len(lists['tail'])))
PY

  # NTFS: filled through ntfs-3g, a fifth removed.
  truncate -s "${ntfs_mib}M" "$work/ntfs.part"
  mkntfs -F -Q -q -L Mixed -c 4096 "$work/ntfs.part" >/dev/null 2>&1
  mnt=$(mktemp -d)
  ntfs-3g -o big_writes "$work/ntfs.part" "$mnt"
  cp -r "$work/stage/ntfs/." "$mnt/"
  (cd "$mnt" && xargs -d '\n' rm -f < "$work/stage/ntfs.deleted")
  umount "$mnt"
  rmdir "$mnt"
  mnt=""

  # FAT32: mcopy of the tree, a fifth removed with mdel.
  truncate -s "${fat_mib}M" "$work/fat.part"
  mkfs.fat -F 32 -n MIXEDFAT -i 38383838 "$work/fat.part" >/dev/null
  export MTOOLS_SKIP_CHECK=1
  # A name that clashes with an earlier one after the short-name mapping is skipped (mcopy then exits 1).
  mcopy -s -Q -D s -i "$work/fat.part" "$work/stage/fat/"* :: < /dev/null || true
  sed 's|^|::/|' "$work/stage/fat.deleted" | xargs -d '\n' mdel -i "$work/fat.part" 2>/dev/null || true

  # The disk: the two volumes at 1 MiB, back to back, and the tail after them.
  truncate -s "${total}M" "$img.tmp"
  ntfs_start=2048
  fat_start=$(( ntfs_start + ntfs_mib * 2048 ))
  tail_start=$(( fat_start + fat_mib * 2048 ))
  printf 'label: dos\n%d,%d,7\n%d,%d,c\n' "$ntfs_start" $(( ntfs_mib * 2048 )) "$fat_start" $(( fat_mib * 2048 )) |
    sfdisk -q "$img.tmp" >/dev/null
  dd if="$work/ntfs.part" of="$img.tmp" bs=1M seek=1 conv=notrunc,sparse status=none
  dd if="$work/fat.part" of="$img.tmp" bs=1M seek=$(( 1 + ntfs_mib )) conv=notrunc,sparse status=none
  # The tail: real files, each after a run of zeros or random bytes, until the disk ends.
  python3 - "$img.tmp" "$(( tail_start * 512 ))" "$work/stage/tail.list" <<'PY'
import os, random, sys
path, start, listing = sys.argv[1], int(sys.argv[2]), sys.argv[3]
end = os.path.getsize(path)
rng = random.Random(3838)
with open(path, 'r+b') as disk:
    at = start
    for p in open(listing).read().split('\n'):
        if not p:
            continue
        gap = rng.choice((0, 4096, 65536, 1 << 20)) + 512 * rng.randrange(8)
        data = open(p, 'rb').read()
        if at + gap + len(data) > end:
            break
        disk.seek(at)
        disk.write(rng.randbytes(gap) if rng.random() < 0.5 else bytes(gap))
        disk.write(data)
        at = (at + gap + len(data) + 511) // 512 * 512
PY
  mv "$img.tmp" "$img"
  rm -rf "$work/stage" "$work/ntfs.part" "$work/fat.part"
}

[ -f "$img" ] || build_disk
mib=$total
echo "image	$img	$mib MiB"
cat "$img" > /dev/null  # warm the page cache

# One timed run: elapsed, user+system and peak RSS of a command, appended to a file per name.
timed() {  # name command...
  local name=$1
  shift
  /usr/bin/time -a -o "$work/$name.times" -f "%e %U %S %M" "$@" >"$work/$name.out" 2>/dev/null || { echo "failed: $*" >&2; exit 1; }
}
builds=("new:$build")
[ -n "$other" ] && builds+=("old:$other")
names=()
for b in "${builds[@]}"; do
  for command in deepscan raw-only carve; do names+=("${b%%:*}-$command"); done
done
for name in "${names[@]}" photorec; do : > "$work/$name.times"; done
for _ in $(seq "$runs"); do
  for b in "${builds[@]}"; do
    label=${b%%:*}
    probe=${b#*:}/tools/velta-probe/velta-probe
    timed "$label-deepscan" "$probe" deepscan "$img"
    timed "$label-raw-only" "$probe" deepscan "$img" --raw-only
    rm -rf "$work/carve"
    timed "$label-carve" "$probe" carve "$img" "$work/carve"
    rm -rf "$work/carve"
  done
done
if command -v photorec >/dev/null; then
  rm -rf "$work/photorec" && mkdir -p "$work/photorec"
  (cd "$work" && rm -f photorec.ses &&
    timed photorec photorec /log /d "$work/photorec/recup" /cmd "$img" partition_none,options,paranoid,fileopt,everything,enable,search)
  rm -rf "$work/photorec"
fi
python3 - "$work" "$mib" "${names[@]}" <<'PY'
import os, sys
work, mib = sys.argv[1], float(sys.argv[2])
best = {}
for name in sys.argv[3:] + ['photorec']:
    path = os.path.join(work, name + '.times')
    runs = [[float(x) for x in l.split()] for l in open(path) if l.strip()] if os.path.exists(path) else []
    if not runs:
        continue
    e, u, s, rss = min(runs, key=lambda r: r[0])
    best[name] = e
    print('%s\t%.0f MiB/s\t%.2f s\tpeak %.0f MiB\tcores %.1f' % (name, mib / e, e, rss / 1024, (u + s) / e))
if 'photorec' in best:
    for name in sys.argv[3:]:
        if name.startswith('new-') and name in best:
            print('ratio\t%s/photorec\t%.2f' % (name[4:], best['photorec'] / best[name]))
for name in sys.argv[3:]:
    if name.endswith('-carve') and os.path.exists(os.path.join(work, name + '.out')):
        files = sum(1 for l in open(os.path.join(work, name + '.out')) if l.startswith('file\t'))
        print('files\t%s\t%d carved' % (name, files))
for name in sys.argv[3:]:
    if name.startswith('new-') and 'old-' + name[4:] in best:
        print('ratio\t%s new/old time\t%.2f' % (name[4:], best[name] / best['old-' + name[4:]]))
PY

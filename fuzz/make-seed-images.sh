#!/bin/sh
# Builds seed images with the real tools into OUT/<target>/: FAT16 and FAT32 volumes with live, deleted and
# nested files (the FAT16/32 tables, the FAT32 start-cluster search) and a small NTFS volume with a fragmented
# file and many records, Ext2 and Ext3 volumes, compound documents, and the first 32 KiB of every carving sample. Kept small, since
# every mutation of them is read whole.
set -eu
out=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/fuzz_fat_image" "$out/fuzz_fat_boot_sector" "$out/fuzz_ntfs_volume"

yes "seed text" | head -c 1500 >"$work/note.txt"
printf '\377\330\377\340\000\020JFIF\000\001\001\000\000\001\000\001\000\000' >"$work/photo.jpg"
head -c 3000 /dev/zero | tr '\0' 'j' >>"$work/photo.jpg"
printf '\377\331' >>"$work/photo.jpg"
yes "nested" | head -c 700 >"$work/inner.txt"

# mtools takes the FAT type from the cluster count, so FAT32 needs 65525 clusters (33 MiB); the seed keeps the
# first KEEP KiB, where the tables and every file lie (a truncated image, as a damaged copy would be).
fat() {  # fat BITS KIB NAME KEEP
  img=$work/$3.img
  mkfs.fat -F "$1" -s 1 -S 512 -i 5EED00$1 -n "SEED$1" -C "$img" "$2" >/dev/null 2>&1
  export MTOOLS_SKIP_CHECK=1
  mmd -i "$img" ::/Folder ::/Folder/Deeper
  mcopy -i "$img" "$work/note.txt" ::/note.txt
  mcopy -i "$img" "$work/photo.jpg" ::/photo.jpg
  mcopy -i "$img" "$work/photo.jpg" ::/Folder/gone.jpg
  mcopy -i "$img" "$work/inner.txt" ::/Folder/Deeper/inner.txt
  mcopy -i "$img" "$work/inner.txt" "::/Folder/A long deleted name.txt"
  mdel -i "$img" ::/Folder/gone.jpg "::/Folder/A long deleted name.txt"
  mdeltree -i "$img" ::/Folder/Deeper
  truncate -s "$4"K "$img"
  cp "$img" "$out/fuzz_fat_image/$3.img"
  head -c 512 "$img" >"$out/fuzz_fat_boot_sector/$3.bs"
}
fat 16 2200 fat16 2200
fat 32 33800 fat32 1100

img=$work/ntfs.img
truncate -s 2M "$img"
mkntfs -F -Q -q -c 512 -s 512 -H 1 -S 1 -L SEED "$img" >/dev/null 2>&1
ntfscp -q "$img" "$work/note.txt" /frag.txt
ntfscp -q "$img" "$work/photo.jpg" /blocker.jpg
yes "the longer second version" | head -c 9000 >"$work/big.txt"
ntfscp -q "$img" "$work/big.txt" /frag.txt
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  printf 'small %s' "$i" >"$work/s$i.txt"
  ntfscp -q "$img" "$work/s$i.txt" "/s$i.txt"
done
cp "$img" "$out/fuzz_ntfs_volume/ntfs-fragmented.img"

# The NTFS searcher reads a block size (less one) and a cluster size before the device: the image as mkntfs
# and ntfscp left it, and a copy whose $LogFile opens with two restart pages and record pages, as a volume that was
# mounted holds (mkntfs leaves the log empty). One-sector clusters, so the log's cluster is its sector.
mkdir -p "$out/fuzz_ntfs_search" "$out/fuzz_lost_partitions"
{ printf '\007\001'; cat "$img"; } >"$out/fuzz_ntfs_search/ntfs-mkntfs.bin"
log=$(( $(ntfsinfo -i 2 -v "$img" 2>/dev/null | awk '$1 == "0x0" && NF == 3 { print $2; exit }') ))
cp "$img" "$work/ntfs-log.img"
python3 - "$work/ntfs-log.img" "$log" <<'PY'
import struct, sys
path, sector = sys.argv[1], int(sys.argv[2])
def page(signature, usa_offset, usa_count, extra):
    p = bytearray(4096)
    p[0:4] = signature
    struct.pack_into("<HH", p, 4, usa_offset, usa_count)
    extra(p)
    for i in range(8):
        p[i * 512 + 510:i * 512 + 512] = b"\x01\x00"
    return p
def restart(p):
    struct.pack_into("<H", p, 30, 1)  # the update sequence number closing every sector
    p[144:152] = "NTFS".encode("utf-16-le")
def record(p):
    struct.pack_into("<H", p, 40, 1)
with open(path, "r+b") as f:
    f.seek(sector * 512)
    f.write(page(b"RSTR", 30, 9, restart) + page(b"RSTR", 30, 9, restart))
    for _ in range(4):
        f.write(page(b"RCRD", 40, 9, record))
PY
{ printf '\077\001'; cat "$work/ntfs-log.img"; } >"$out/fuzz_ntfs_search/ntfs-logfile.bin"
# The lost-partition walk probes cylinder starts and 63 sectors after them: the NTFS volume where a partition made
# on a track boundary starts.
{ head -c $((63 * 512)) /dev/zero; cat "$img"; } >"$out/fuzz_lost_partitions/ntfs-at-63.img"

# Ext2 and Ext3: live, hard-linked, indirect-block and deleted files (the inode walk, the directory window, the
# searcher's superblock and descriptor checks).
mkdir -p "$out/fuzz_ext2_volume" "$out/fuzz_ext2_search" "$work/ext2/sub"
cp "$work/note.txt" "$work/ext2/note.txt"
cp "$work/photo.jpg" "$work/ext2/sub/gone.jpg"
yes "indirect" | head -c 14000 >"$work/ext2/sub/long.txt"
ln "$work/ext2/note.txt" "$work/ext2/sub/link.txt"
ext2() {  # ext2 KIND KIB INODE_BYTES NAME
  img=$work/$4.img
  truncate -s "$2"K "$img"
  E2FSPROGS_FAKE_TIME=1600000000 mke2fs -q -F -t "$1" -b 1024 -I "$3" -N 32 -L seed \
    -U 5eed0000-0000-4000-8000-000000000002 -d "$work/ext2" "$img" >/dev/null 2>&1
  debugfs -w -R "rm /sub/gone.jpg" "$img" >/dev/null 2>&1
  cp "$img" "$out/fuzz_ext2_volume/$4.img"
  cp "$img" "$out/fuzz_ext2_search/$4.img"
}
# Symbolic links (a fast one, whose target lies where block numbers would, and one in a block) and a FIFO: inodes
# that hold no file data.
ln -s note.txt "$work/ext2/short-link"
ln -s "$(printf 'long/%.0s' $(seq 1 20))target" "$work/ext2/sub/long-link"
mkfifo "$work/ext2/fifo"
ext2 ext2 256 128 ext2
ext2 ext3 1280 256 ext3
{ head -c $((2048 * 512)) /dev/zero; cat "$work/ext2.img"; } >"$out/fuzz_lost_partitions/ext2-at-2048.img"

# GIFs as ImageMagick writes them: an animation of three frames with a comment, and a still picture.
mkdir -p "$out/fuzz_gif_blocks"
convert -size 6x4 -delay 5 xc:red xc:lime xc:blue -loop 0 -set comment seed "$out/fuzz_gif_blocks/anim.gif"
convert -size 3x3 xc:white "$out/fuzz_gif_blocks/still.gif"

# Compound documents written by gsf: Word and Excel streams at the root, one inside a storage, a stream past the
# mini-stream cutoff and enough entries for a directory of several sectors.
ole=$work/ole
mkdir -p "$out/fuzz_compound_file" "$ole/src"
yes "workbook seed" | head -c 5000 >"$ole/WorkBook"
printf 'word' >"$ole/WordDocument"
cp "$ole/WorkBook" "$ole/src/WorkBook"
for i in 1 2 3 4 5 6 7 8 9; do printf '%s' "$i" >"$ole/S$i"; done
(cd "$ole" && gsf createole "$out/fuzz_compound_file/workbook.xls" WorkBook >/dev/null 2>&1 &&
  gsf createole "$out/fuzz_compound_file/word.doc" WordDocument S1 S2 >/dev/null 2>&1 &&
  gsf createole "$out/fuzz_compound_file/nested.ole" src S1 >/dev/null 2>&1 &&
  gsf createole "$out/fuzz_compound_file/many.ole" WorkBook S1 S2 S3 S4 S5 S6 S7 S8 S9 >/dev/null 2>&1)

# The carving samples made by real tools, one folder a family target and all of them for the target of every
# analyser. The targets read at most 64 sectors, so each seed keeps the first 32 KiB of its sample: headers, tables
# and the first records of the walks.
fixtures=$(cd "$(dirname "$0")/../tests/fixtures" && pwd)
for family in audio-video containers documents drawings pictures; do
  target=fuzz_raw_$(echo "$family" | tr - _)
  bash "$fixtures/make-carving-$family-samples.sh" "$work/$family" >/dev/null
  mkdir -p "$out/$target" "$out/fuzz_raw_analysers"
  find "$work/$family" -type f | LC_ALL=C sort | while read -r sample; do
    head -c 32768 "$sample" >"$out/$target/$(basename "$sample")"
    cp "$out/$target/$(basename "$sample")" "$out/fuzz_raw_analysers/"
  done
done

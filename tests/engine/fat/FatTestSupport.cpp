// Fixture images for the FAT tests, built by the scripts under tests/fixtures and shared by every case.
#include "FatTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/fat/CFATDBR.h"
#include "support/FixtureCache.h"
#include "support/TestSupport.h"

namespace velta::test {

std::string FatFixtureDir(const std::string& kind) {
    // The tools are checked before the script runs, so a missing one fails the test with its own
    // message. ADD_FAILURE is used because the fatal ASSERT macros need a void function; the empty
    // path tells the caller to stop.
    const ::testing::AssertionResult tools =
        ToolsInstalled({"mkfs.fat", "mcopy", "mmd", "mdel", "mdeltree", "mlabel", "convert", "python3"});
    if (!tools) {
        ADD_FAILURE() << tools.message();
        return {};
    }
    std::string why;
    return CachedFixture("make-fat-image.sh", kind, "fat-" + kind, why);
}

std::string CopyFatFixture(const std::string& kind, const std::string& name) {
    const std::string dir = FatFixtureDir(kind);
    if (dir.empty()) return {};
    const std::string to = ScratchDir(name) + "/" + kind + ".img";
    std::filesystem::copy_file(dir + "/" + kind + ".img", to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

bool MakeExFatImage(const std::string& path, uint64_t bytes, const std::string& clusterSize, const std::string& label) {
    // Removing the old file first makes truncate start from a new, zero-filled one; at an
    // unchanged size it would keep the old content.
    return RunShell("rm -f " + path + " && truncate -s " + std::to_string(bytes) + " " + path + " && mkfs.exfat -c " +
                    clusterSize + " -L " + label + " " + path + " >/dev/null 2>&1") == 0;
}

std::string ReadBytesAt(const std::string& path, uint64_t offset, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string out(count, '\0');
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out.data(), static_cast<std::streamsize>(count));
    // A read that runs past the end, or a file that did not open, gives a shorter or empty string
    // rather than padding zeros.
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

void WriteBytesAt(const std::string& path, uint64_t offset, const std::string& bytes) {
    // Opening with in and out together keeps the rest of the image; out alone would truncate it.
    // The file must already exist.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> CraftedBootSector(const CraftedVolume& v) {
    std::vector<uint8_t> s(512, 0);
    auto text = [&](size_t at, const char* t) { std::memcpy(&s[at], t, std::strlen(t)); };
    s[0] = 0xEB, s[1] = 0x3C, s[2] = 0x90;
    s[510] = 0x55, s[511] = 0xAA;
    if (v.type == kFsExFat) {
        text(3, "EXFAT   ");
        PutLe32(&s[72], static_cast<uint32_t>(v.totalSectors));
        PutLe32(&s[76], static_cast<uint32_t>(v.totalSectors >> 32));
        PutLe32(&s[80], v.firstFatSector);
        PutLe32(&s[84], v.fatSectors);
        // The cluster heap starts where the single FAT ends: 24 + 256 gives sector 280.
        PutLe32(&s[88], v.firstFatSector + v.fatSectors);
        PutLe32(&s[96], v.rootCluster);
        s[108] = 9;
        // exFAT stores sizes as powers of two: 9 above stands for 512-byte sectors, and 65536
        // sectors a cluster become 16. The cluster size must therefore be a nonzero power of two.
        s[109] = static_cast<uint8_t>(__builtin_ctz(v.sectorsPerCluster));
        s[110] = 1;
        return s;
    }
    PutLe16(&s[11], 512);
    s[13] = static_cast<uint8_t>(v.sectorsPerCluster);
    PutLe16(&s[14], static_cast<uint16_t>(v.firstFatSector));
    s[16] = 2;
    // Only one of the two total fields is filled, the other stays 0. A FAT16 volume of 3127
    // sectors uses the 16-bit one; FAT32, or a total from 65536 up, uses the 32-bit one.
    if (v.totalSectors < 0x10000 && v.type != kFsFat32) PutLe16(&s[19], static_cast<uint16_t>(v.totalSectors));
    else PutLe32(&s[32], static_cast<uint32_t>(v.totalSectors));
    if (v.type == kFsFat32) {
        PutLe32(&s[36], v.fatSectors);
        PutLe32(&s[44], v.rootCluster);
        text(82, "FAT32   ");
    } else {
        PutLe16(&s[17], v.rootEntries);
        PutLe16(&s[22], static_cast<uint16_t>(v.fatSectors));
        text(54, v.type == kFsFat12 ? "FAT12   " : "FAT16   ");
    }
    return s;
}

velta::Result<FatLayout> CraftedLayout(const CraftedVolume& volume, uint64_t partitionStart) {
    // The sector is kept in a local so that the pointer given to CFATDBR stays valid until the
    // layout has been read.
    const std::vector<uint8_t> boot = CraftedBootSector(volume);
    return ReadFatLayout(CFATDBR(boot.data()), partitionStart);
}

}  // namespace velta::test

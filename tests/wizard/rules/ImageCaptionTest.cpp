// The file-system guess from an image caption.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/model/FileSystemType.h"
#include "wizard/rules/ImageCaption.h"

namespace {

// Runs GuessFileSystemFromCaption over captions and checks that a recognised ending gives its type
// and anything else returns the current type unchanged. Matching is case-sensitive and needs the
// character after the name: "32)" is enough for FAT32, while "FAT32" and "2)" are not.
TEST(ImageCaption, TheCaptionTailNamesTheFileSystem) {
    const struct {
        const char* caption;
        uint32_t current;
        uint32_t guessed;
    } rows[] = {
        {"CARD (F:\\ FAT16)", kFsNtfs, kFsFat16},
        {"FLOPPY (A:\\ FAT12)", kFsNtfs, kFsFat12},
        {"STICK (E:\\ FAT32)", kFsFat12, kFsFat32},
        {"DATA (D:\\ NTFS)", kFsFat12, kFsNtfs},
        {"CAM (G:\\ EXFAT)", kFsFat12, kFsExFat},
        {"EXFAT)", kFsFat12, kFsExFat},
        {"LINUX (*:\\ EXT2)", kFsFat32, kFsFat32},
        {"odd (H:\\ UNKNOWN)", kFsNtfs, kFsNtfs},
        {"DATA (D:\\ ntfs)", kFsFat16, kFsFat16},
        {"FAT32", kFsNtfs, kFsNtfs},  // no closing character after the number
        {"32)", kFsNtfs, kFsFat32},
        {"2)", kFsNtfs, kFsNtfs},
        {"", kFsFat16, kFsFat16},
    };
    // Recognised rows start from a different current type, so simply returning it would fail them.
    for (const auto& row : rows) EXPECT_EQ(GuessFileSystemFromCaption(row.caption, row.current), row.guessed) << row.caption;
}

}  // namespace

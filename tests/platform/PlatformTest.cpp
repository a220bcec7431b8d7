// The platform layer: bounded reads, the mount table, disk backends, memory figures and the log.
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/ByteReader.h"
#include "platform/DiskBackend.h"
#include "platform/DriveLetters.h"
#include "platform/Log.h"
#include "platform/MemoryStatus.h"
#include "platform/MountTable.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf16.h"
#include <sys/stat.h>
#include "support/TestSupport.h"

using velta::test::ReadFileBytes;
using velta::test::ScratchDir;
using velta::test::WriteFileBytes;

// Feeds the platform layer small literal inputs and scratch folders, so that byte offsets, mount
// text, sysfs trees and log files are known exactly; only the memory figures and the mount point
// of "/" come from the running machine. Drive letters, the log and the place of the program's own
// files are state shared by the whole process and changed through free functions. Tests that set
// them therefore put them back before they end, or a later test would start from a leftover.
// Expected values sit mostly on edges: one byte too many, one letter past Z, a name that is only a
// prefix.
TEST(ByteReader, ReadsPastTheEndGiveZeroAndFail) {
    const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0xAA};
    velta::ByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.le16(0), 0x1234);
    // Low byte first: 34 12 78 56 reads as 0x56781234, while be16 takes the same first two bytes
    // as 0x3412.
    EXPECT_EQ(r.le32(0), 0x56781234u);
    EXPECT_EQ(r.be16(0), 0x3412);
    EXPECT_TRUE(r.ok());
    // Four bytes from offset 2 would end at 6, one past the array. The three bytes that do exist
    // are not returned as a partial value.
    EXPECT_EQ(r.le32(2), 0u);
    EXPECT_FALSE(r.ok());
    // A new reader, because the first has already failed and its ok() could no longer show
    // anything about this read.
    velta::ByteReader huge(bytes, sizeof bytes);
    // SIZE_MAX - 2 + 8 wraps round to 5, exactly the array's size, so a bounds check that simply
    // added the two would let this read through.
    EXPECT_EQ(huge.le64(SIZE_MAX - 2), 0u);  // offset + length overflows
    EXPECT_FALSE(huge.ok());
}

TEST(ByteWriter, TextFieldsAlwaysEndWithZero) {
    uint8_t field[6];
    velta::ByteWriter w(field, sizeof field);
    // Six bytes hold five characters and the zero, so the text is cut at "abcde" and the field can
    // still be read as a C string.
    w.text(0, "abcdefgh", 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field)), "abcde");
    // Four bytes at offset 4 would end at 8 in a field of 6.
    w.le32(4, 1);
    EXPECT_FALSE(w.ok());
}

TEST(Utf16, DiskUnitsBecomeUtf8AndLoneSurrogatesTheReplacement) {
    // "A", U+00E9, U+20AC, U+1F600 as a pair, a lone high surrogate, then a 0 unit and "B".
    const uint8_t bytes[] = {'A', 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 0, 0, 'B', 0};
    // The length counts 16-bit units, not bytes: 8 units are the whole 16-byte array, and the 0
    // unit is kept as an ordinary one.
    const std::u16string all = velta::Utf16FromBytes(bytes, 8);
    EXPECT_EQ(all.size(), 8u);
    // With the third argument true the text stops before the first 0 unit, at index 6, so "B" is
    // lost.
    EXPECT_EQ(velta::Utf16FromBytes(bytes, 8, true).size(), 6u);
    // D83D DE00 joins into one character of four UTF-8 bytes. The D83D after it has no partner and
    // becomes the default replacement "_".
    EXPECT_EQ(velta::Utf16ToNarrow(velta::Utf16FromBytes(bytes, 6, true)), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80_");
    // A low surrogate with nothing before it is just as alone; here the caller names the
    // replacement.
    EXPECT_EQ(velta::Utf16ToNarrow(u"\xDC00x", "?"), "?x");
}

TEST(MountTable, ParsesMountInfoWithEscapes) {
    // The doubled backslashes put the text \040 and \054 into the string, the octal escapes mount
    // tables use for a blank and, here, a comma.
    const std::string text =
        "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        "35 22 8:17 / /media/usb\\040stick rw,nosuid master:2 - vfat /dev/sdb1 rw,fmask=0022\n"
        "garbage line\n"
        "47 22 8:17 /photos /srv/b rw - vfat /dev/sdb1 rw\n"
        "54 22 0:47 / /srv/o rw - overlay overlay rw,lowerdir=/l,upperdir=/mnt/up\\054per\\040dir,workdir=/mnt/w\n";
    const auto entries = velta::ParseMountInfo(text);
    // The garbage line is skipped without ending the parse, so index 2 is the bind mount and index
    // 3 the overlay. ASSERT stops here on a wrong count, before the indexes below run past the
    // end.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 22u);
    EXPECT_EQ(entries[2].root, "/photos") << "a bind mount of a folder";
    // Options have to be split at commas while \054 is still escaped; decoding first would cut
    // this value at "/mnt/up".
    EXPECT_EQ(velta::MountOptionValue(entries[3], "upperdir"), "/mnt/up,per dir") << "a comma inside a value";
    EXPECT_EQ(velta::MountOptionValue(entries[3], "workdir"), "/mnt/w");
    // A key must match up to its "=": "upper" is only the beginning of "upperdir" and finds
    // nothing. A missing option gives an empty string, as on the next line.
    EXPECT_EQ(velta::MountOptionValue(entries[3], "upper"), "");
    EXPECT_EQ(velta::MountOptionValue(entries[2], "upperdir"), "");
    EXPECT_EQ(entries[1].major, 8u);
    EXPECT_EQ(entries[1].minor, 17u);
    EXPECT_EQ(entries[1].mountPoint, "/media/usb stick");
    EXPECT_EQ(entries[1].fsType, "vfat");
    EXPECT_EQ(entries[1].source, "/dev/sdb1");
    // This one asks the machine's real mount table, and "/" is the one path whose answer is the
    // same everywhere.
    EXPECT_EQ(velta::MountPointOfPath("/"), "/");
}

TEST(ImageDiskBackend, ParsesImagesAndTheirOptions) {
    // Colons separate the images and commas attach options to the image before them. The two
    // trailing colons leave empty items, which must not count as disks.
    velta::ImageDiskBackend backend("/x/a.img:/y/b.img,bus=7,vendor=Acme,product=Stick,serial=42::");
    const auto disks = backend.ListDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].path, "/x/a.img");
    // Options belong to one image only: bus=7 on the second leaves the first with an unknown bus.
    EXPECT_EQ(disks[0].busType, velta::kBusUnknown);
    EXPECT_EQ(disks[1].name, "b.img");
    EXPECT_EQ(disks[1].busType, velta::kBusUsb);
    EXPECT_EQ(disks[1].vendor, "Acme");
    EXPECT_EQ(disks[1].product, "Stick");
    EXPECT_EQ(disks[1].serial, "42");
}

// Without it the windows would name the disk by two blanks.
TEST(ImageDiskBackend, ImageWithoutVendorOrProductIsNamedByItsFile) {
    // The file name steps in as the product only when both vendor and product are missing. One of
    // them alone is enough to keep it out, while bus and serial name nothing and so do not.
    velta::ImageDiskBackend backend("/x/plain.img:/y/v.img,vendor=Acme:/z/p.img,product=Stick:/w/bus.img,bus=7,serial=9");
    const auto disks = backend.ListDisks();
    ASSERT_EQ(disks.size(), 4u);
    // Expected vendor and product, in the order of the images above.
    const std::pair<std::string, std::string> identities[] = {{"", "plain.img"}, {"Acme", ""}, {"", "Stick"}, {"", "bus.img"}};
    for (size_t i = 0; i < disks.size(); ++i) {
        EXPECT_EQ(disks[i].vendor, identities[i].first) << disks[i].path;
        EXPECT_EQ(disks[i].product, identities[i].second) << disks[i].path;
    }
}

TEST(ImageDiskBackend, FloppyItemsAreNotDisks) {
    // The floppy items stand between two disks, so the test also shows that the disk after them is
    // still found.
    velta::ImageDiskBackend backend("/x/a.img:A=/f/a.img:B=/f/b.img:/y/b.img");
    const auto disks = backend.ListDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[1].path, "/y/b.img");
}

TEST(DriveLetters, VolumesGetLettersByDiskThenStartUpToZ) {
    // Disk number, start and device path, given out of order on purpose so that the letters can
    // only come from sorting.
    std::vector<velta::VolumeLocation> volumes = {{1, 2048, ""}, {0, 4096, "/dev/sda2"}, {0, 2048, "/dev/sda1"}};
    // The three volumes above take C, D and E, so disk 2 begins at F with start 0. Start 20 is
    // then Z, and starts 21 to 29 are left without a letter.
    for (int i = 0; i < 30; ++i) volumes.push_back({2, static_cast<uint64_t>(i), ""});
    velta::SetVolumeLetterLayout(volumes);
    EXPECT_EQ(velta::DriveLetterOfVolume(0, 2048), 'C');
    EXPECT_EQ(velta::DriveLetterOfVolume(0, 4096), 'D');
    EXPECT_EQ(velta::DriveLetterOfVolume(1, 2048), 'E');
    EXPECT_EQ(velta::DriveLetterOfVolume(2, 20), 'Z');
    EXPECT_EQ(velta::DriveLetterOfVolume(2, 21), 0);  // past Z a volume has none
    EXPECT_EQ(velta::DriveLetterOfVolume(3, 0), 0);
    // The letter is accepted in lower case. D is the volume at 4096 on disk 0, although it was
    // listed before the one at 2048.
    EXPECT_EQ(velta::DevicePathOfLetter('d'), "/dev/sda2");
    // An empty layout replaces the old one whole; nothing of it stays behind for later tests.
    velta::SetVolumeLetterLayout({});
    EXPECT_EQ(velta::DriveLetterOfVolume(0, 2048), 0);
    EXPECT_EQ(velta::DevicePathOfLetter('D'), "");
}

TEST(DriveLetters, PartitionDevicesComeFromSysfsStarts) {
    const std::string sys = velta::test::ScratchDir("sysclass");
    // Only the start files matter here. The partitions are numbered 1 and 5, so the name cannot be
    // worked out by counting and has to come from the folder whose start matches.
    ASSERT_EQ(velta::test::RunShell("mkdir -p " + sys + "/sdb/sdb1 " + sys + "/sdb/sdb5 && echo 2048 > " + sys +
                                    "/sdb/sdb1/start && echo 69632 > " + sys + "/sdb/sdb5/start"), 0);
    EXPECT_EQ(velta::PartitionDevicePath("/dev/sdb", 69632, sys), "/dev/sdb5");
    EXPECT_EQ(velta::PartitionDevicePath("/dev/sdb", 2048, sys), "/dev/sdb1");
    EXPECT_EQ(velta::PartitionDevicePath("/dev/sdb", 4096, sys), "");
    // The last part of the path is "sdb", which does exist in the scratch tree, so only its place
    // outside /dev can tell the image from the disk.
    EXPECT_EQ(velta::PartitionDevicePath("/images/sdb", 2048, sys), "");  // an image file has no partition devices
}

TEST(LinuxBlockBackend, ListsWholeDisksInNaturalOrderFromSysfs) {
    namespace fs = std::filesystem;
    const std::string root = ScratchDir("sysfs");
    const std::string devices = root + "/devices";
    // Builds one disk as sysfs shows it: the real folder lies under its bus and block/ holds only
    // a link to it. For sdb the real path is the only place where "usb" appears, so the link has
    // to be followed to find the bus.
    auto disk = [&](const std::string& name, const std::string& bus, const std::string& vendor) {
        const std::string real = devices + "/" + bus + "/" + name;
        fs::create_directories(real + "/device");
        WriteFileBytes(real + "/device/vendor", vendor + "\n");
        WriteFileBytes(real + "/device/model", "Model " + name + "\n");
        WriteFileBytes(real + "/removable", "0\n");
        fs::create_directories(root + "/block");
        fs::create_symlink(real, root + "/block/" + name);
    };
    disk("sdb", "pci0000:00/usb1/1-1", "Kingston");
    // The vendor is padded with blanks up to eight characters. The listing drops the line end but
    // must keep the padding.
    disk("sda", "pci0000:00/ata1", "ATA     ");
    disk("sdaa", "pci0000:00/ata2", "ATA");
    disk("nvme0n1", "pci0000:00/nvme", "");
    // loop0 and zram0 are virtual devices and must not be listed, which leaves four of the six.
    disk("loop0", "virtual", "");
    disk("zram0", "virtual", "");
    // udev's short serial wins over what sysfs says; without a udev record the sysfs serial is taken.
    WriteFileBytes(devices + "/pci0000:00/ata1/sda/dev", "8:0\n");
    WriteFileBytes(devices + "/pci0000:00/ata1/sda/device/serial", "sysfs-serial\n");
    // sdb gets a device number but no record b8:16 under udev, so its serial has to come from
    // sysfs.
    WriteFileBytes(devices + "/pci0000:00/usb1/1-1/sdb/dev", "8:16\n");
    WriteFileBytes(devices + "/pci0000:00/usb1/1-1/sdb/device/serial", "USB123\n");
    fs::create_directories(root + "/udev");
    // The record's name is built from the disk's dev file, 8:0 giving b8:0. ID_SERIAL comes first
    // and is a prefix of ID_SERIAL_SHORT, so a loose match on the key would return the long form.
    WriteFileBytes(root + "/udev/b8:0", "S:disk/by-id/ata-X\nE:ID_SERIAL=Model_sda_S3Z9NB0K\nE:ID_SERIAL_SHORT=S3Z9NB0K\n");
    // The folder of the disks, the prefix for device paths and the udev records are all passed in;
    // only the prefix is a real one, and it is used just to form names such as /dev/sdb.
    velta::LinuxBlockBackend backend(root + "/block", "/dev", root + "/udev");
    const auto disks = backend.ListDisks();
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(disks[0].name, "nvme0n1");
    EXPECT_EQ(disks[0].busType, velta::kBusNvme);
    EXPECT_EQ(disks[1].name, "sda");
    EXPECT_EQ(disks[1].busType, velta::kBusSata);
    EXPECT_EQ(disks[1].vendor, "ATA     ");
    EXPECT_EQ(disks[1].serial, "S3Z9NB0K");
    EXPECT_EQ(disks[2].name, "sdb");
    EXPECT_EQ(disks[2].busType, velta::kBusUsb);
    EXPECT_EQ(disks[2].path, "/dev/sdb");
    EXPECT_EQ(disks[2].serial, "USB123");
    // Plain text order would put sdaa before sdb. Here it follows, as in the order in which the
    // kernel hands out these names.
    EXPECT_EQ(disks[3].name, "sdaa");
}

TEST(NaturalNameLess, NumbersCompareByValue) {
    EXPECT_TRUE(velta::NaturalNameLess("nvme0n1", "nvme0n10"));
    // As text "nvme0n10" sorts before "nvme0n2"; read as numbers, 2 comes before 10.
    EXPECT_TRUE(velta::NaturalNameLess("nvme0n2", "nvme0n10"));
    EXPECT_TRUE(velta::NaturalNameLess("mmcblk0", "nvme0n1"));
    EXPECT_FALSE(velta::NaturalNameLess("sdb", "sda"));
}

TEST(MemoryStatus, ReadsThisMachine) {
    velta::MemoryStatus status;
    // The real figures differ between machines, so only what holds on each of them is checked:
    // some memory exists, and no more is available than there is.
    ASSERT_TRUE(velta::QueryMemoryStatus(status));
    EXPECT_GT(status.totalPhysicalBytes, 0u);
    EXPECT_LE(status.availablePhysicalBytes, status.totalPhysicalBytes);
}

TEST(Log, AppendsPrintfStyleLines) {
    const std::string path = ScratchDir("log") + "/ZarnLog.log";
    ASSERT_TRUE(InitLog(path.c_str(), 2, 0));
    // The messages are given without a line end and looked for with one, so the log has to add it.
    // What stands before the message on its line is left open.
    LogInfo("%d File are to be recovered, recovered %d", 5, 4);
    ReleaseTrace("Files are saved in %s", "/tmp/out");
    DebugTrace("no newline");
    velta::LogRawLine("raw line");
    CloseLog();
    // Logging with no file open must do nothing, neither fail nor open the file again.
    LogInfo("after close");
    const std::string text = ReadFileBytes(path);
    EXPECT_NE(text.find("5 File are to be recovered, recovered 4\n"), std::string::npos);
    EXPECT_NE(text.find("Files are saved in /tmp/out\n"), std::string::npos);
    EXPECT_NE(text.find("no newline\n"), std::string::npos);
    EXPECT_NE(text.find("raw line\n"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
    EXPECT_FALSE(InitLog("", 2, 0));
}

// Lines logged under a capture are kept, nested captures keep their own, the out-of-memory line is never kept, and
// the kept text comes out later as it was.
TEST(Log, CapturedLinesAreWrittenLaterInTheOrderGiven) {
    const std::string path = ScratchDir("log-capture") + "/capture.log";
    // Starts without a file, so that no position found below can come from an earlier run.
    std::remove(path.c_str());
    ASSERT_TRUE(InitLog(path.c_str(), 2, 0));
    std::string outer, inner;
    {
        // The capture lasts as long as this object: lines go into the string instead of the file
        // until the scope ends.
        const velta::LogCapture keep(outer);
        LogInfo("first");
        {
            // The innermost capture takes the line alone; when it ends, the outer one goes on and
            // receives "third".
            const velta::LogCapture nested(inner);
            ReleaseTrace("second");
        }
        // Raw lines pass by the capture straight into the file. Keeping one would mean growing a
        // string, which may fail just when memory has run out.
        velta::LogRawLine("at once");
        LogInfo("third");
    }
    LogInfo("direct");
    EXPECT_NE(outer.find("first\n"), std::string::npos);
    EXPECT_NE(outer.find("third\n"), std::string::npos);
    EXPECT_EQ(outer.find("second"), std::string::npos);
    EXPECT_NE(inner.find("second\n"), std::string::npos);
    // The inner text is written first although "first" was logged before "second", so the file
    // shows that the order of these calls decides, not the time of logging.
    velta::WriteLogText(inner);
    velta::WriteLogText(outer);
    CloseLog();
    const std::string text = ReadFileBytes(path);
    const size_t atOnce = text.find("at once\n"), direct = text.find("direct\n"), second = text.find("second\n"),
                 first = text.find("first\n"), third = text.find("third\n");
    // One check is enough for all five: npos is the largest value, so any other line that is
    // missing breaks the chain of comparisons below.
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(atOnce, direct);
    EXPECT_LT(direct, second);
    EXPECT_LT(second, first);
    EXPECT_LT(first, third);
}

// Held lines reach no file until InitLog names one, and then come first; the log open before the hold gets none.
TEST(Log, HeldLinesGoFirstIntoTheFileNamedLater) {
    const std::string dir = ScratchDir("log-held");
    const std::string early = dir + "/early.log", placed = dir + "/placed.log", dropped = dir + "/dropped.log";
    ASSERT_TRUE(InitLog(early.c_str(), 2, 0));
    LogInfo("before the hold");
    velta::HoldLog();
    LogInfo("held one");
    // This text contains "held" too, so the check on the early file covers raw lines as well.
    velta::LogRawLine("out of memory while held");
    ReleaseTrace("held two");
    // Naming a file ends the hold: the held lines are written first and later ones follow
    // directly.
    ASSERT_TRUE(InitLog(placed.c_str(), 2, 0));
    LogInfo("after the place");
    velta::HoldLog();
    LogInfo("held, then dropped");
    // An empty name opens nothing and returns false, yet it also ends the hold and throws the held
    // lines away. That is why the file opened next stays empty.
    EXPECT_FALSE(InitLog("", 2, 0));
    LogInfo("nowhere");
    ASSERT_TRUE(InitLog(dropped.c_str(), 2, 0));
    CloseLog();
    const std::string first = ReadFileBytes(early), second = ReadFileBytes(placed);
    EXPECT_NE(first.find("before the hold\n"), std::string::npos);
    EXPECT_EQ(first.find("held"), std::string::npos);
    const size_t one = second.find("held one\n"), two = second.find("held two\n"), after = second.find("after the place\n");
    ASSERT_NE(after, std::string::npos) << second;
    EXPECT_LT(one, two);
    EXPECT_LT(two, after);
    EXPECT_EQ(second.find("dropped"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dropped), "") << "dropped lines never come back";
}

// The program folder, the runtime folder and the temporary folder, each taken only when it does not lie on the
// source and made only once taken.
struct OwnFilesRow {
    // Used three ways: for the scratch folder, as the test's suffix, and to pick out the row that
    // needs a link prepared.
    const char* name;
    std::vector<std::string> onSource;  // folders under the scratch folder ("" itself) that lie on the source
    std::string expected;               // the folder taken, under the scratch folder; empty for none
    velta::OwnFilesState state;
};

// Points the three places the program may choose from into one scratch folder, through the
// environment variables it reads, so that no real home or temporary folder is touched.
class OwnFilesPlaces : public ::testing::TestWithParam<OwnFilesRow> {
protected:
    void SetUp() override {
        dir = ScratchDir(std::string("own-files-") + GetParam().name);
        // A folder left by an earlier run would spoil the checks that only the chosen one gets
        // made.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/run");
        std::filesystem::create_directories(dir + "/tmp");
        // home/program is deliberately not created, so the program folder has to be judged by its
        // nearest existing parent, the scratch folder itself.
        setenv("VELTA_PROGRAM_FOLDER", (dir + "/home/program").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    }
    void TearDown() override {
        // The placement outlives a test, so it is cleared before the next row starts.
        velta::ForgetOwnFilesForTests();
        unsetenv("VELTA_PROGRAM_FOLDER");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("TMPDIR");
    }
    std::string dir;
};

TEST_P(OwnFilesPlaces, TheFirstFolderOffTheSourceIsTakenAndNothingIsMadeOnIt) {
    const OwnFilesRow& row = GetParam();
    // The user's number in the name keeps people who share a temporary folder apart.
    const std::string tmpFolder = "tmp/velta-recovery-" + std::to_string(::getuid());
    // The name is already taken by a link to another folder. The temporary folder is off the
    // source, but following the link could lead anywhere, so the candidate is refused and none is
    // left.
    if (std::string(row.name) == "LinkedTemporaryFolder") {
        std::filesystem::create_directories(dir + "/elsewhere");
        std::filesystem::create_directory_symlink(dir + "/elsewhere", dir + "/" + tmpFolder);
    }
    std::vector<velta::OwnFilesPlace> told;
    velta::SetOwnFilesPlacedHook([&](const velta::OwnFilesPlace& p) { told.push_back(p); });
    // While held there is no folder at all: the answer is empty until the source is known and a
    // place is chosen.
    velta::HoldOwnFiles();
    EXPECT_TRUE(velta::OwnFilesHeld());
    EXPECT_EQ(velta::OwnFilesFolder(), "");
    std::vector<std::string> asked;
    // The callback answers whether a folder lies on the source, and notes what it was asked.
    const velta::OwnFilesPlace place = velta::PlaceOwnFiles([&](const std::string& folder) {
        asked.push_back(folder);
        // Folders are compared exactly, with no thought for what lies inside them. A row that
        // lists only "" therefore leaves run and tmp off the source.
        for (const std::string& on : row.onSource)
            if (folder == (on.empty() ? dir : dir + "/" + on)) return true;
        return false;
    });
    EXPECT_EQ(place.state, row.state);
    EXPECT_EQ(place.folder, row.expected.empty() ? "" : dir + "/" + row.expected);
    EXPECT_EQ(velta::OwnFilesFolder(), place.folder);
    // The hook is told once, with the final place, and not once for each candidate.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].folder, place.folder);
    EXPECT_EQ(asked.front(), dir) << "a folder yet to be made is judged by the one that holds it";
    // Folders that were passed over must not exist afterwards: making one would already write to
    // the source.
    EXPECT_EQ(std::filesystem::exists(dir + "/home/program"), row.expected == "home/program");
    EXPECT_EQ(std::filesystem::exists(dir + "/run/velta-recovery"), row.expected == "run/velta-recovery");
    if (row.expected == tmpFolder) {
        struct stat st {};
        // lstat looks at the entry itself, so a link could not pass with the mode of its target.
        ASSERT_EQ(::lstat((dir + "/" + tmpFolder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder others can write beside is private";
    }
}

// Each of the first four rows puts one more candidate on the source and so moves the choice one
// step on, until nothing is left.
const OwnFilesRow kOwnFilesRows[] = {
    {"NoneOnTheSource", {}, "home/program", velta::OwnFilesState::kProgramFolder},
    {"ProgramFolderOnTheSource", {""}, "run/velta-recovery", velta::OwnFilesState::kElsewhere},
    {"RuntimeFolderToo", {"", "run"}, "tmp/velta-recovery-" + std::to_string(::getuid()), velta::OwnFilesState::kElsewhere},
    {"EveryFolder", {"", "run", "tmp"}, "", velta::OwnFilesState::kNowhere},
    {"LinkedTemporaryFolder", {"", "run"}, "", velta::OwnFilesState::kNowhere},
};
// The row names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Candidates, OwnFilesPlaces, ::testing::ValuesIn(kOwnFilesRows),
                         [](const ::testing::TestParamInfo<OwnFilesRow>& i) { return std::string(i.param.name); });

// A program that never held its files keeps the program folder; one that ends while held goes where the last job
// placed them, or into the program folder when no job read a source.
TEST(OwnFiles, TheEndPlacesHeldFilesWhereTheLastJobDid) {
    const std::string dir = ScratchDir("own-files-end");
    setenv("VELTA_PROGRAM_FOLDER", (dir + "/program").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    // Relies on earlier tests having cleared the shared placement.
    EXPECT_FALSE(velta::OwnFilesHeld());
    EXPECT_EQ(velta::OwnFilesFolder(), dir + "/program");
    velta::HoldOwnFilesForNewSource();
    EXPECT_FALSE(velta::OwnFilesHeld()) << "never held: left alone";
    velta::HoldOwnFiles();
    // No job has placed anything yet, so the end falls back to the program folder and makes it.
    EXPECT_EQ(velta::PlaceOwnFilesAtEnd().folder, dir + "/program");
    velta::HoldOwnFilesForNewSource();
    // The program folder exists since the step above, so it is asked about under its own name and
    // this exact comparison matches. The runtime folder is then next in line.
    velta::PlaceOwnFiles([&](const std::string& folder) { return folder == dir + "/program"; });
    velta::HoldOwnFilesForNewSource();
    EXPECT_TRUE(velta::OwnFilesHeld());
    // No callback is given here: the end repeats the last job's choice, though the files were held
    // again after it.
    const velta::OwnFilesPlace end = velta::PlaceOwnFilesAtEnd();
    EXPECT_EQ(end.state, velta::OwnFilesState::kElsewhere);
    EXPECT_EQ(end.folder, dir + "/velta-recovery");
    velta::ForgetOwnFilesForTests();
    unsetenv("VELTA_PROGRAM_FOLDER");
    unsetenv("XDG_RUNTIME_DIR");
}

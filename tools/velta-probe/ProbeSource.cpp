// Sources the probe reads (disk numbers of the disk backend, block devices and image files), and how it runs a job.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "ProbeCommands.h"
#include "platform/AsciiCase.h"
#include "platform/DiskBackend.h"
#include "platform/ProgramFolder.h"
#include "storage/device/CDiskDevice.h"
#include "storage/device/CImageFileDevice.h"
#include "storage/device/DeviceGone.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "wizard/rules/OwnFolderOnSource.h"

// Opens what the probe reads from and tells on standard error what is wrong with it.
// OpenProbeSource picks a device by the form of the string ("disk:N", a name ending in .edi, else
// a plain image file), checks that it opened, then finds a place off that source for the probe's
// own files. An .edi image is also checked for damage, and a finding sets a flag that main reads
// after the command. The folder check resolves the same string to a path and start sector and
// refuses an output folder lying on it. Jobs run at once in the calling thread.
const velta::JobRunner& ProbeJobRunner() {
    static const velta::JobRunner inPlace = [](const std::function<void()>& job) { job(); };
    return inPlace;
}

// A null device counts as still there, so a command may ask before it has opened one. The sector
// where the device fell silent is turned into megabytes for the message.
bool ReportProbeDeviceGone(IStorageDevice* device) {
    const std::optional<uint64_t> gone = device != nullptr ? device->GoneAtSector() : std::nullopt;
    if (!gone) return false;
    std::fprintf(stderr, "The device stopped answering after %llu MB. Was it removed?\n",
                 static_cast<unsigned long long>(MegabytesBeforeSector(*gone)));
    return true;
}

namespace {

// Only ReportProbeUnfinishedImage sets this and nothing clears it, so one bad image marks the
// whole run.
bool g_unfinishedImage = false;

// The probe's own files (the Ext2 reader's error log) never go on the source it reads; where they go instead is told.
void PlaceProbeOwnFiles(const std::string& sourcePath) {
    velta::HoldOwnFiles();
    const velta::OwnFilesPlace place = velta::PlaceOwnFiles(
        [&sourcePath](const std::string& folder) { return OwnFolderLiesOnSourcePath(folder, sourcePath); });
    const std::string program = velta::ProgramFolderPath();
    if (place.state == velta::OwnFilesState::kElsewhere) {
        std::fprintf(stderr, "velta-probe: the program folder %s lies on the source: its own files go to %s\n", program.c_str(),
                     place.folder.c_str());
    } else if (place.state == velta::OwnFilesState::kNowhere) {
        std::fprintf(stderr, "velta-probe: the program folder %s lies on the source and no other folder can take its own "
                     "files: none are kept\n", program.c_str());
    }
}

}  // namespace

// Each kind of damage is tested on its own, so one image can print several lines. The result is
// true when anything at all was found.
bool ReportProbeUnfinishedImage(const char* path, CImageFileDeviceWithDecompress& image) {
    const ImageDamage& d = image.GetDamage();
    if (d.indexShort) {
        std::fprintf(stderr, "velta-probe: %s is damaged: the index holds %llu of the %llu blocks the header counts\n",
                     path, static_cast<unsigned long long>(d.indexHolds), static_cast<unsigned long long>(d.headerCounts));
    }
    if (d.tooManySlices) {
        std::fprintf(stderr, "velta-probe: %s is damaged: the header counts %u slices, at most 59 fit; its blocks read as "
                     "zeros\n", path, d.slicesCounted);
    }
    if (d.tableOff) {
        std::fprintf(stderr, "velta-probe: %s is damaged: the slice table counts %llu blocks, the header's total %llu\n",
                     path, static_cast<unsigned long long>(d.tableCounts), static_cast<unsigned long long>(d.totalCounts));
    }
    // With too many slices the message above has already said that the blocks read as zeros, so
    // the count is not repeated.
    if (d.misplacedBlocks != 0 && !d.tooManySlices) {
        std::fprintf(stderr, "velta-probe: %s is damaged: the slice table and the index disagree on where %llu blocks "
                     "lie; they read as zeros\n", path, static_cast<unsigned long long>(d.misplacedBlocks));
    }
    if (image.IsUnfinished()) {
        const ImageAmount given = ImageAmountOf(image.GetTotalSectors());
        std::fprintf(stderr, "velta-probe: %s was not finished: it gives the first %llu %s of its source, written "
                     "before it was cut off\n", path, static_cast<unsigned long long>(given.value),
                     given.kilobytes ? "KB" : "MB");
    }
    if (!d.Any() && !image.IsUnfinished()) return false;
    g_unfinishedImage = true;
    return true;
}

bool ProbeOpenedUnfinishedImage() { return g_unfinishedImage; }

bool ParseProbeNumber(const char* text, const char* what, uint64_t& out) {
    // strtoull skips leading blanks and takes a sign, so "-1" would come back as a huge number.
    // Asking for a digit first shuts both out, and the empty string too.
    if (text == nullptr || *text < '0' || *text > '9') {
        std::fprintf(stderr, "velta-probe: %s must be a number\n", what);
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success: an older error would make
    // a good number fail.
    errno = 0;
    out = std::strtoull(text, &end, 10);
    // "12x" stops at the x and fails on *end; 18446744073709551616, one above the 64-bit maximum,
    // fails on errno.
    if (errno != 0 || *end != 0) {
        std::fprintf(stderr, "velta-probe: %s must be a number\n", what);
        return false;
    }
    return true;
}

// The "disk:" prefix is tested first, so an image file whose name starts that way is taken as a
// disk number. A null result has already been explained on standard error.
std::unique_ptr<IStorageDevice> OpenProbeSource(const std::string& source) {
    if (source.rfind("disk:", 0) == 0) {
        uint64_t n = 0;
        if (!ParseProbeNumber(source.c_str() + 5, "the disk number", n)) return nullptr;
        // The number is capped before it narrows to int: 4294967297 would otherwise wrap to 1 and
        // open another disk. The message below still shows the number as typed.
        auto disk = std::make_unique<CDiskDevice>(static_cast<int>(n > 1000 ? 1000 : n));
        // A disk that opens but has no sectors is refused like one that does not open.
        if (!disk->IsOpen() || disk->GetTotalSectors() == 0) {
            std::fprintf(stderr, "velta-probe: cannot open disk %llu\n", static_cast<unsigned long long>(n));
            return nullptr;
        }
        // "disk:2" is no path, so the folders are compared with the device path of the opened
        // disk.
        PlaceProbeOwnFiles(disk->GetDevicePath());
        return disk;
    }
    // More than four characters keeps substr in range and asks for a name before the extension:
    // "a.EDI" is taken, ".edi" alone is not.
    if (source.size() > 4 && velta::EqualsIgnoringAsciiCase(std::string_view(source).substr(source.size() - 4), ".edi")) {
        auto compressed = std::make_unique<CImageFileDeviceWithDecompress>(source.c_str());
        if (!compressed->IsOpen()) {
            std::fprintf(stderr, "velta-probe: cannot open %s\n", source.c_str());
            return nullptr;
        }
        // The result is left aside on purpose: a damaged or cut-off image is still read, and the
        // flag set here turns the exit code to 1 later.
        ReportProbeUnfinishedImage(source.c_str(), *compressed);
        PlaceProbeOwnFiles(source);
        return compressed;
    }
    auto image = std::make_unique<CImageFileDevice>(source.c_str());
    if (!image->IsOpen()) {
        std::fprintf(stderr, "velta-probe: cannot open %s\n", source.c_str());
        return nullptr;
    }
    PlaceProbeOwnFiles(source);
    return image;
}

SourcePlace ProbeSourcePlace(const std::string& source) {
    std::string base;
    uint64_t start = 0;
    // "disk:2@2048" gives base "disk:2" and start 2048. Without "@" and digits at the end, base is
    // the whole string and start 0, so the result needs no test.
    SplitProbeWindow(source, base, start);
    if (base.rfind("disk:", 0) == 0) {
        velta::DiskSource disk;
        const int n = std::atoi(base.c_str() + 5);
        base = velta::DescribeDisk(n, disk) ? disk.path : std::string();
    }
    SourcePlace place;
    AddSourcePath(place, base, start);
    return place;
}

void PrintProbeSourceCaution() {
    // The windows' caution, without its question: the probe refuses where the windows ask.
    std::fprintf(stderr, "velta-probe: CAUTION! Please do not save found files to the same drive where files get lost.\n");
}

// True means the folder is refused and the reason printed, so the caller has only to stop.
bool RefuseProbeFolderOnSource(const std::string& source, const std::string& folder) {
    const SourcePlace place = ProbeSourcePlace(source);
    if (!IsPathOnSource(folder, place)) return false;
    PrintProbeSourceCaution();
    // The target can be a file the source itself is made of, not just a folder on the same volume;
    // the wording tells the two apart.
    const char* how = IsFileOfSource(folder, place) ? "is a file that" : "lies on what";
    std::fprintf(stderr, "velta-probe: %s %s %s is read from\n", folder.c_str(), how, source.c_str());
    return true;
}

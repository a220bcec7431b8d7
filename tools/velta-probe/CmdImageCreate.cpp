// velta-probe image-create SOURCE OUT.edi [options]: writes SOURCE, or a sector range of it, as a disk image.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "ProbeCommands.h"
#include "platform/DiskBackend.h"
#include "storage/device/CDiskDevice.h"
#include "storage/image/CCompressController.h"
#include "storage/image/ExistingImageFiles.h"

namespace {

// The probe runs unattended: nothing cancels and nobody asks for a new slice.
class ProbeCallBack : public ICompressCallBack {
public:
    int PumpMessages() override { return 0; }
    int IsCancelled() override { return 0; }
    void BlockDone(uint64_t) override {}
    void Begin(uint64_t, uint64_t) override {}
    void BlockWritten(uint32_t) override {}
};

bool ParseMethod(const char* text, uint32_t& out) {
    // The position in this table is the method code handed to the controller and to
    // CreateCompressor, so the order must not change: "zlib" gives 2. The message below lists the
    // names in another order.
    static const char* const kNames[] = {"stored", "bzip2", "zlib", "lzma"};
    for (uint32_t m = 0; m < 4; ++m) {
        if (std::strcmp(text, kNames[m]) == 0) {
            out = m;
            return true;
        }
    }
    std::fprintf(stderr, "velta-probe: --method must be stored, zlib, bzip2 or lzma\n");
    return false;
}

// The files of an image there before the run, as they were: a run that writes one changes its inode, size or times.
struct FileBefore {
    std::string path;
    struct stat st;
};

std::vector<FileBefore> StatExisting(const std::string& imagePath) {
    std::vector<FileBefore> out;
    for (const std::string& path : ExistingImageFiles(imagePath)) {
        FileBefore f{path, {}};
        // The status is that of the entry itself, not of a link's target. A file that has gone
        // since it was listed is left out, so it is never reported as replaced.
        if (::lstat(path.c_str(), &f.st) == 0) out.push_back(f);
    }
    return out;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The shell told the path, so existing files are replaced; standard error names each one that was.
void ReportReplaced(const std::vector<FileBefore>& before) {
    for (const FileBefore& f : before) {
        struct stat now {};
        // All of these must match for a file to count as untouched, and one that can no longer be
        // read counts as replaced. The change time also catches a rewrite that keeps the inode and
        // size and puts the modification time back.
        const bool same = ::lstat(f.path.c_str(), &now) == 0 && now.st_dev == f.st.st_dev && now.st_ino == f.st.st_ino &&
                          now.st_size == f.st.st_size && SameTime(now.st_mtim, f.st.st_mtim) &&
                          SameTime(now.st_ctim, f.st.st_ctim);
        if (!same) std::fprintf(stderr, "velta-probe: replaced the existing file %s\n", f.path.c_str());
    }
}

// Turns "disk:2" into the path of disk 2 by reading the number after the five characters of the
// prefix. Any other source is already a path and is returned as it is. A disk that cannot be
// described gives an empty string.
std::string SourcePathOf(const std::string& source) {
    if (source.rfind("disk:", 0) != 0) return source;
    velta::DiskSource disk;
    const int n = std::atoi(source.c_str() + 5);
    return velta::DescribeDisk(n, disk) ? disk.path : std::string();
}

}  // namespace

int CmdImageCreate(int argc, char** argv) {
    if (argc < 2) return ProbeCommandUsage("image-create");
    const std::string source = argv[0];
    const std::string imagePath = argv[1];
    uint32_t method = kCompressNone;
    int level = 1;
    // The library may return 0 processors when it cannot tell, and that value is passed on to the
    // controller unchanged.
    uint64_t sliceSectors = kImageMaxSliceSectors, first = 0, count = 0, threads = std::thread::hardware_concurrency();
    bool haveFirst = false, haveCount = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // Every option takes a value, so the last argument can never be an option by itself. This
        // is tested before the name, so a lone unknown option ends here as well.
        if (i + 1 >= argc) return ProbeCommandUsage("image-create");
        const char* value = argv[++i];
        uint64_t number = 0;
        if (option == "--method") {
            if (!ParseMethod(value, method)) return 2;
        } else if (option == "--level") {
            // Tested as text first, because the number parser fills an unsigned value.
            if (std::strcmp(value, "-1") == 0) {
                level = -1;
            } else {
                if (!ParseProbeNumber(value, "--level", number)) return 2;
                // Everything above 9 becomes 10: 9 stays 9, and 12 gives 10. The limit is applied
                // before the value is narrowed to an int, so a huge number cannot wrap into a
                // small level.
                level = number > 9 ? 10 : static_cast<int>(number);
            }
        } else if (option == "--slice-sectors") {
            if (!ParseProbeNumber(value, "--slice-sectors", sliceSectors)) return 2;
        } else if (option == "--first") {
            if (!ParseProbeNumber(value, "--first", first)) return 2;
            haveFirst = true;
        } else if (option == "--count") {
            if (!ParseProbeNumber(value, "--count", count)) return 2;
            haveCount = true;
        } else if (option == "--threads") {
            if (!ParseProbeNumber(value, "--threads", threads)) return 2;
        } else {
            return ProbeCommandUsage("image-create");
        }
    }
    // Flags are compared rather than values, because 0 is a valid first sector and cannot show
    // whether the option was given.
    if (haveFirst != haveCount) {
        std::fprintf(stderr, "velta-probe: --first and --count go together\n");
        return 2;
    }
    // The limits are tested on the 64-bit value, which makes the later cast to 32 bits lossless.
    if (sliceSectors < kImageMinSliceSectors || sliceSectors > kImageMaxSliceSectors) {
        std::fprintf(stderr, "velta-probe: --slice-sectors must be from %u to %u\n", kImageMinSliceSectors,
                     kImageMaxSliceSectors);
        return 2;
    }

    std::unique_ptr<IStorageDevice> device = OpenProbeSource(source);
    if (!device) return 1;
    const uint64_t total = device->GetTotalSectors();
    // Without --count there is no --first either, so the range starts at 0 and covers the whole
    // source.
    if (!haveCount) count = total;
    // The count is compared with what remains after the first sector, since adding the two could
    // overflow. With 1000 sectors and a first of 900, 100 remain, so a count of 101 is refused.
    // The first test keeps the subtraction from wrapping.
    if (first > total || count > total - first) {
        std::fprintf(stderr, "velta-probe: sectors %llu to %llu lie beyond the end of %s (%llu sectors)\n",
                     static_cast<unsigned long long>(first), static_cast<unsigned long long>(first + count - 1),
                     source.c_str(), static_cast<unsigned long long>(total));
        return 1;
    }
    // The destination is checked before the controller exists, so a refusal leaves existing files
    // as they were.
    const std::string refusal = ImageDestinationRefusal(ProbeSourcePlace(source), SourcePathOf(source), imagePath);
    if (!refusal.empty()) {
        PrintProbeSourceCaution();
        std::fprintf(stderr, "velta-probe: %s\n", refusal.c_str());
        return 2;
    }
    uint32_t tracks = kImageDefaultTracks;
    // Only a physical disk device supplies its own track count; other sources keep the default.
    if (auto* disk = dynamic_cast<CDiskDevice*>(device.get())) tracks = disk->GetTracksPerCylinder();

    // A file-size limit then fails the write with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    CCompressController controller;
    controller.SetSource(device.get(), source.c_str(), first, count, tracks);
    controller.SetMethod(method);
    controller.SetLevel(level);
    controller.SetSliceSize(static_cast<uint32_t>(sliceSectors));
    // The compressor must be made for the same method that was set above.
    controller.SetCompressor(CreateCompressor(static_cast<int>(method)));
    controller.SetImagePath(imagePath.c_str());
    controller.SetThreadCount(threads > 256 ? 256 : static_cast<unsigned>(threads));
    ProbeCallBack callback;
    // Taken before the image is created, because afterwards the old state of the files can no
    // longer be read.
    const std::vector<FileBefore> existing = StatExisting(imagePath);
    const bool created = controller.CreateDiskImage(&callback);
    // Another job's writing changes the files meanwhile; this run changed none of them.
    if (!controller.IsImageBusy()) ReportReplaced(existing);
    if (!created) {
        std::fprintf(stderr, "velta-probe: %s\n", controller.GetError().c_str());
        return 1;
    }
    // A finished image has its blocks counted from the range, rounded up: were a block 128
    // sectors, 300 sectors would make 3. When the device went during the run, the count is what
    // was really written.
    const uint64_t blocks = controller.GetGoneAtSector() ? controller.GetBlocksWritten()
                                                         : (count + kImageBlockSectors - 1) / kImageBlockSectors;
    std::printf("image\t%s\nblocks\t%llu\n", imagePath.c_str(), static_cast<unsigned long long>(blocks));
    // An image with holes is no full copy: say how many sectors are zeros in it, and fail.
    const uint64_t unreadable = controller.GetUnreadableSectors();
    if (unreadable != 0) std::printf("unreadable\t%llu\n", static_cast<unsigned long long>(unreadable));
    // Output is buffered, so a full disk or closed pipe may show only here; the status then tells
    // the script that the records did not arrive.
    if (std::fflush(stdout) != 0) return 1;
    // The image holds the blocks read before the device went, and says so in its header.
    if (ReportProbeDeviceGone(device.get())) return 1;
    // The count has already gone to standard output as a record; this repeats it in words and sets
    // the failing status, although the image file stays.
    if (unreadable != 0) {
        std::fprintf(stderr, "velta-probe: %llu sectors of %s could not be read; the image holds zeros for them\n",
                     static_cast<unsigned long long>(unreadable), source.c_str());
        return 1;
    }
    return 0;
}

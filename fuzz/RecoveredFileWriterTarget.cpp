// Every file of a small NTFS volume written out by the recovered-file writer: plain runs, holes, resident data,
// compression units and the encrypted-file backup, into a private folder emptied after each input.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "NtfsVolumeSeeds.h"
#include "NtfsVolumeWalk.h"
#include "engine/model/EngineCallbacks.h"
#include "engine/writer/RecoveredFileWriter.h"
#include "tests/support/MemoryDevice.h"

namespace {

// A file declares any size it likes: the copy is cancelled past a few mebibytes, so no input fills the disk.
constexpr uint64_t kMaxBytesWritten = 4ull << 20;

class BoundedCopy : public IFileRecoverCallback {
public:
    int Begin(int, uint64_t) override { return 0; }
    int FilesDone(int) override { return 0; }
    int BytesDone(uint64_t n) override {
        m_bytes += n;
        return m_bytes > kMaxBytesWritten ? kCallbackCancelled : 0;
    }
    int BytesUndone(uint32_t) override { return 0; }
    int SetCurrentFile(const char*) override { return 0; }
    int IsCancelled() override { return m_bytes > kMaxBytesWritten ? kCallbackCancelled : 0; }

private:
    uint64_t m_bytes = 0;
};

}  // namespace

std::vector<std::string> VeltaFuzzSeeds() { return {BuildNtfsSeedVolume(false), BuildNtfsSeedVolume(true)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzScratchFolder folder("writer");
    MemoryDevice device(data, size);
    int n = 0;
    ForEachNtfsVolumeFile(device, [&](CFileNode* node) {
        BoundedCopy callback;
        RecoverFileJob job;
        const std::string path = folder.File("file" + std::to_string(n++));
        RecoverOneFile(&callback, &device, job, node, path.c_str(), false);
    });
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec)) std::filesystem::remove_all(entry.path(), ec);
    return 0;
}

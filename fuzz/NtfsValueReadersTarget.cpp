// The values read from inside a file's FILE record — its resident data and its $EFS stream — for every file of a
// small NTFS volume, and the encrypted-file backup conversion over a container made of the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "FuzzSeeds.h"
#include "NtfsVolumeSeeds.h"
#include "NtfsVolumeWalk.h"
#include "engine/ntfs/SmallFileReader.h"
#include "engine/writer/EfsStream.h"
#include "platform/FileOutput.h"
#include "tests/support/MemoryDevice.h"

std::vector<std::string> VeltaFuzzSeeds() { return {BuildNtfsSeedVolume(false), BuildNtfsSeedVolume(true)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzScratchFolder folder("efs");
    MemoryDevice device(data, size);
    ForEachNtfsVolumeFile(device, [&](CFileNode* node) {
        std::vector<uint8_t> buffer;
        uint64_t length = 0;
        ReadSmallFileData(&device, node, length, buffer);
        buffer.clear();
        length = 0;
        if (!ReadEfsStream(buffer, node, &device, length)) return;
        // The container as the writer stages it: raw header, the stream, then a sector of "encrypted" data.
        const std::string containerPath = folder.File("container"), outPath = folder.File("backup");
        velta::OutputFile container, out;
        if (velta::CreateAlwaysFile(containerPath, container) != velta::kWinErrorSuccess ||
            velta::CreateAlwaysFile(outPath, out) != velta::kWinErrorSuccess) {
            return;
        }
        const auto header = BuildEfsRawHeader(static_cast<uint32_t>(length));
        container.Write(header.data(), header.size());
        container.Write(buffer.data(), static_cast<size_t>(length));
        const std::vector<uint8_t> sector(512, 0x5A);
        container.Write(sector.data(), sector.size());
        ConvertEfsContainer(container, out, 512, nullptr);
    });
    return 0;
}

// The encrypted-file backup stream: what an NTFS volume takes back in to restore an encrypted file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class IFileRecoverCallback;
namespace velta {
class OutputFile;
}

inline constexpr size_t kEfsRawHeaderSize = 66;
inline constexpr size_t kEfsDataStreamHeaderSize = 42;
inline constexpr size_t kEfsBlockHeaderSize = 512;
inline constexpr size_t kEfsBlockSize = 65536;
inline constexpr uint32_t kEfsMaxStreamLength = 65536;

// Opens the container: the $EFS stream of efsStreamLength bytes follows it.
std::array<uint8_t, kEfsRawHeaderSize> BuildEfsRawHeader(uint32_t efsStreamLength);
// Opens the file's data.
std::array<uint8_t, kEfsDataStreamHeaderSize> BuildEfsDataStreamHeader();
// Goes before block blockIndex of blockLength encrypted bytes; remainingSize is the file size less the blocks
// before it.
std::array<uint8_t, kEfsBlockHeaderSize> BuildEfsBlockHeader(uint64_t blockIndex, uint32_t blockLength,
                                                             uint64_t remainingSize);

// Reads the container (raw header, $EFS stream, then the encrypted sectors) from the start of container and
// writes the backup stream to out. 0 done, 1 failed (unreadable container or a failed write), 2 cancelled.
int ConvertEfsContainer(velta::OutputFile& container, velta::OutputFile& out, uint64_t fileSize,
                        IFileRecoverCallback* callback);

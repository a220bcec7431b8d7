// Copies one file's data from the device to its output, in the mode its runs call for.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "RecoveryContext.h"

class CFileNode;
class IFileProperties;
namespace velta {
class OutputFile;
}

// What one file's copy ran into besides its result.
struct CopyState {
    uint64_t unreadableSectors = 0;
    bool damagedCompression = false;
};

// A step of one file's recovery: kRecoverDone goes on; anything else ends the file, with why when more can be said
// than the result.
struct WriteOutcome {
    WriteOutcome() = default;
    WriteOutcome(int r, std::string why) : result(r), reason(std::move(why)) {}

    int result = kRecoverFailed;
    std::string reason;
    int systemError = 0;  // errno of a failed write to the target, for the user's words; 0 for any other failure
    // A file that could not be written whole left its own name: set aside as keptAs, or removed (keptAs empty).
    bool cut = false;
    std::string keptAs;
};

// Why a file counts as failed when the device stopped answering while it was copied.
inline constexpr const char* kDeviceGoneReason = "the device stopped answering";

// Sectors that cannot be read and data that cannot be decoded are written as zeros and counted in state.
// Reports BytesDone as it writes; the file's attributes and kind choose the mode: an Ext2 file with holes, a file
// without runs, a resident value, plain runs, or NTFS compression units. Once the device is gone the copy ends and the file has failed.
WriteOutcome CopyFileData(RecoveryContext& ctx, CFileNode* node, const IFileProperties& props, velta::OutputFile& out,
                          uint64_t amount, CopyState& state);

// Which NTFS readers serve the writer: the volume's own unless a test puts others in.
#include "NtfsValueReaders.h"

#include <atomic>

#include "engine/ntfs/SmallFileReader.h"

namespace {

const NtfsValueReaders kVolumeReaders{ReadSmallFileData, ReadEfsStream};
std::atomic<const NtfsValueReaders*> g_readers{&kVolumeReaders};

}  // namespace

const NtfsValueReaders& GetNtfsValueReaders() { return *g_readers.load(); }

void SetNtfsValueReaders(const NtfsValueReaders* readers) {
    g_readers.store(readers != nullptr ? readers : &kVolumeReaders);
}

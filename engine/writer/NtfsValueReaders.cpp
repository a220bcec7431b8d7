// Which NTFS readers serve the writer.
#include "NtfsValueReaders.h"

#include <atomic>

namespace {

const NtfsValueReaders kVolumeReaders{};
std::atomic<const NtfsValueReaders*> g_readers{&kVolumeReaders};

}  // namespace

const NtfsValueReaders& GetNtfsValueReaders() { return *g_readers.load(); }

void SetNtfsValueReaders(const NtfsValueReaders* readers) { g_readers.store(readers != nullptr ? readers : &kVolumeReaders); }

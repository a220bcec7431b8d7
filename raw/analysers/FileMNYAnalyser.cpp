// MNY: the database name after the first word of the header page; the size is a fixed MiB.
#include "FileMNYAnalyser.h"

#include <algorithm>

#include "raw/AnalyserTools.h"

namespace {

constexpr std::string_view kDatabaseName = "MSISAM Database";
constexpr size_t kNameOffset = 4;
constexpr uint64_t kFixedSize = 0x100000;

}  // namespace

bool FileMNYAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    if (!BytesMatchExactly(sector, kNameOffset, kDatabaseName)) return false;
    hit.typeCode = typeCode;
    hit.size = std::min(kFixedSize, MaxRawFileBytes());
    return true;
}

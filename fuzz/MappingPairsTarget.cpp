// Mapping pairs as they come from an MFT record or a scan state, through the decoder and the compact form.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/model/CompactRunList.h"

// Decodes fuzzed bytes directly as mapping pairs, then wraps them in the compact form and converts
// that to a list and back. Results are not compared, so only the conversions themselves are
// exercised. The second seed is hand-made: 0x21 announces one length byte, 0x20, and two offset
// bytes, 0x1000, and a zero ends the list.
std::vector<std::string> VeltaFuzzSeeds() {
    CNoneResidentNTFSDataRunList list;
    list.AppendRun({0x1000, 0x20});
    list.AppendRun({-1, 0x80});
    list.AppendRun({0x10, 0x7FFFFFFF});
    list.AppendRun({0x7FFFFFFFFFFF, 3});
    const std::vector<uint8_t> pairs = EncodeMappingPairs(&list);
    return {std::string(pairs.begin(), pairs.end()), std::string("\x21\x20\x00\x10\x00", 5)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CNoneResidentNTFSDataRunList list;
    ParseMappingPairs(&list, data, size);
    for (uint16_t resident : {uint16_t{0}, uint16_t{0x30}}) {
        CompactRunList compact{resident, std::vector<uint8_t>(data, data + size)};
        GetCompactRunListLength(&compact);
        std::unique_ptr<IDataRunList> back(CompactRunListToList(&compact));
        // The conversion can yield null, so only a real list is packed again.
        if (back) {
            std::unique_ptr<CompactRunList> again(MakeCompactRunList(back.get()));
        }
    }
    return 0;
}

// The product information file ("update/version.ini") as the new-version check reads it from the web.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/ui/AutoUpdate.h"

std::vector<std::string> VeltaFuzzSeeds() {
    return {"[Product]\r\nVersion=3100\r\nLink=https://example.com/download/setup.exe\r\n",
            "; comment\nVersion = 0042 \nLink=\nOther=1\n[Second]\nVersion=99999999999\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > velta::ui::CAutoUpdate::kMaxInfoBytes) return 0;
    const velta::ui::UpdateInfo info = velta::ui::ParseUpdateInfo(std::string(reinterpret_cast<const char*>(data), size));
    // A version is a plain number of at most nine digits; a link lies within one line (a stray CR inside it stays,
    // and the address check of the opener refuses it).
    if (info.version < 0 || info.version > 999999999) std::abort();
    if (info.link.find('\n') != std::string::npos) std::abort();
    return 0;
}

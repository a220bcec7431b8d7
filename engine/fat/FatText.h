// The characters a FAT long name or an exFAT name may not hold.
#pragma once

namespace fattext {

// True for " * / : < > ? \ |
bool IsForbiddenNameUnit(char16_t unit);

}  // namespace fattext

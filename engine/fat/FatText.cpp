// The characters FAT long names and exFAT names may not hold.
#include "FatText.h"

namespace fattext {

bool IsForbiddenNameUnit(char16_t unit) {
    switch (unit) {
        case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\': case u'|':
            return true;
        default:
            return false;
    }
}

}  // namespace fattext

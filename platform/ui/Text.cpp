// Character counting over UTF-8 through Qt's decoder, so a malformed byte counts as one replaced character.
#include "Text.h"

#include <QStringView>

namespace velta::ui {

size_t CharCount(const std::string& utf8) {
    const QString s = Qs(utf8);
    size_t n = 0;
    for (qsizetype i = 0; i < s.size(); ++i, ++n) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
    }
    return n;
}

std::string LeftChars(const std::string& utf8, size_t maxChars) {
    const QString s = Qs(utf8);
    qsizetype i = 0;
    for (size_t n = 0; n < maxChars && i < s.size(); ++n) {
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ++i;
        ++i;
    }
    return Utf8(s.left(i));
}

}  // namespace velta::ui

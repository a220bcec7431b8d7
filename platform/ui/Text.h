// UTF-8 text at the boundary between our strings and Qt's, and character-counted limits.
#pragma once

#include <QString>
#include <string>

namespace velta::ui {

inline QString Qs(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
inline std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

// The first maxChars characters (code points) of a UTF-8 string; a character is never cut in half.
std::string LeftChars(const std::string& utf8, size_t maxChars);
// Number of code points in a UTF-8 string.
size_t CharCount(const std::string& utf8);

}  // namespace velta::ui

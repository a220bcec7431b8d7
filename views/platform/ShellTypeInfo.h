// The type name and icon of a file name, from its extension only (the disk is never touched).
#pragma once

#include <QIcon>
#include <QString>
#include <string>

namespace velta::views {

inline constexpr int kSmallIcon = 16;
inline constexpr int kLargeIcon = 32;

// The MIME database's description of the name's type ("PNG image"), with an ASCII lower-case first letter made
// upper case; "File" for a name whose extension no type claims.
QString ShellTypeName(const std::string& fileName);
// Our picture of the type's kind (picture, sound, film, text, archive, office document, program), else a plain
// page; decided by the MIME database alone, so a type gets the same icon every run.
QIcon ShellTypeIcon(const std::string& fileName, int size = kSmallIcon);

}  // namespace velta::views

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
// The icon theme's picture of the type, the generic one of its group, or our own plain file picture.
QIcon ShellTypeIcon(const std::string& fileName, int size = kSmallIcon);

}  // namespace velta::views

// Fonts by pixel height, the LOGFONT height the windows ask for, and by template point size.
#pragma once

#include <QFont>
#include <string>

namespace velta::ui {

inline constexpr int kFontNormal = 400;  // FW_NORMAL
inline constexpr int kFontBold = 700;    // FW_BOLD

QFont MakeFont(const std::string& face, int pixelHeight, int weight = kFontNormal, bool underline = false);
// A dialog template's font: points at 96 dpi, as the platform sizes it.
QFont TemplateFont(const std::string& face, int points);

}  // namespace velta::ui

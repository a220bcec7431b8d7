// What both destination pages do with their path: browse for it and refuse one typed too long.
#pragma once

#include <string>

class QWidget;

// The save chooser's answer after the ".edi" rules, with 61208 shown when it was too long (then empty).
std::string BrowseForImagePath(QWidget* parent);
// Typing: true (after 61208 was shown) when the text is 208 characters or longer and must be emptied.
bool TypedImagePathTooLong(QWidget* parent, const std::string& text);

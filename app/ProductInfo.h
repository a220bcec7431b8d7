// The product's name, version line and web page.
#pragma once

#include <string>

inline constexpr const char* kProductName = "Velta Recovery";
inline constexpr const char* kProductVersionLine = "Velta Recovery 3.1.0.0";
inline constexpr const char* kDefaultProductWebPage = "https://www.velta-recovery.example/";

// The product's web page (the about box, the new-version check): VELTA_PRODUCT_WEB_PAGE when it holds a web
// address, else the default.
std::string ProductWebPage();
// The web page VELTA_PRODUCT_WEB_PAGE sets, or empty when it sets none.
std::string ProductWebPageSetting();

// Texts of the message boxes that name what no program could open, so the user can open it by hand.
inline constexpr const char* kNoBrowserText = "No browser could be started. Open this address by hand:\n%s";
inline constexpr const char* kNoHelpViewerText = "No browser could be started. Open this help page by hand:\n%s";
inline constexpr const char* kNoHelpPagesText = "The help pages are not installed beside the program.";

// Help and F1: the product's web page when one is set, else the local help page of the topic; what cannot be
// opened is named in a message box.
void OpenHelp(int topic);

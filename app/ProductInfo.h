// The product's name, version line and web page.
#pragma once

#include <string>

inline constexpr const char* kProductName = "Velta Recovery";
inline constexpr const char* kProductVersionLine = "Velta Recovery 3.1.0.0";
inline constexpr const char* kDefaultProductWebPage = "https://www.velta-recovery.example/";

// The product's web page (F1, Help and the about box): VELTA_PRODUCT_WEB_PAGE when it holds a web address, else the
// default.
std::string ProductWebPage();
// Opens it through the desktop shell; failures report nothing.
void OpenProductWebPage();

// The product information file's parser, apart from the transport so that it builds without Qt (the fuzz build).
#include <sstream>
#include <string>

#include "AutoUpdate.h"

namespace velta::ui {
namespace {

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // Blank text ends here; substr would throw if given npos as its start.
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

int ParseVersion(const std::string& text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the loop cannot overflow.
    // Anything but digits, such as "1.2", gives 0.
    if (text.empty() || text.size() > 9) return 0;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

UpdateInfo ParseUpdateInfo(const std::string& text) {
    UpdateInfo info;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' splits the line, so "Link = x?id=7" keeps the value "x?id=7".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        // The last of several Version lines wins, even when it is malformed and sets 0.
        if (key == "Version") info.version = ParseVersion(value);
        else if (key == "Link") info.link = value;
    }
    return info;
}

}  // namespace velta::ui

// The process-wide letter table.
#include "DriveLetters.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace velta {
namespace {

std::mutex g_mutex;

std::array<std::string, 26>& Table() {
    static std::array<std::string, 26> table = [] {
        std::array<std::string, 26> t;
        t[0] = "/dev/fd0";
        t[1] = "/dev/fd1";
        if (const char* images = std::getenv("VELTA_FLOPPY_IMAGES"); images && *images) {
            t[0].clear();
            t[1].clear();
            std::stringstream items(images);
            std::string item;
            for (int i = 0; i < 2 && std::getline(items, item, ':'); ++i) t[static_cast<size_t>(i)] = item;
        }
        return t;
    }();
    return table;
}

int IndexOf(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

}  // namespace

std::string DevicePathOfLetter(char letter) {
    const int index = IndexOf(letter);
    if (index < 0) return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    return Table()[static_cast<size_t>(index)];
}

void SetDevicePathOfLetter(char letter, const std::string& path) {
    const int index = IndexOf(letter);
    if (index < 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    Table()[static_cast<size_t>(index)] = path;
}

}  // namespace velta

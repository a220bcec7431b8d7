// Loading a folder of custom signatures and asking them about a sector.
#include "CCustomHeaderManage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/AsciiCase.h"
#include "platform/Log.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr const char* kScriptFolderName = "CustomFileScript";
constexpr std::string_view kScriptExtension = ".fhs";

bool IsScriptName(const std::string& name) {
    return name.size() > kScriptExtension.size() &&
           velta::EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - kScriptExtension.size()), kScriptExtension);
}

// A file name as one log line: control characters would start lines of their own.
std::string ForLog(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

bool CCustomHeaderManage::LoadFolder(const std::string& folder) {
    Clear();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsScriptName(it->path().filename().string())) files.push_back(it->path());
    }
    // The listing's own order differs between file systems; by name it is the same everywhere.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        auto header = std::make_unique<CCustomHeader>();
        std::string failure;
        if (header->Load(file.string(), failure)) {
            m_headers.push_back(std::move(header));
        } else {
            LogInfo("Custom signature file %s skipped: %s", ForLog(file.string()).c_str(), failure.c_str());
        }
    }
    return !files.empty();
}

bool CCustomHeaderManage::Identify(SectorBytes sector, std::string& name) const {
    for (const auto& header : m_headers) {
        if (header->Match(sector)) {
            name = header->GetExtName();
            return true;
        }
    }
    return false;
}

std::string GetCustomScriptFolder() {
    // Only read: the program folder is not made for it, since it may lie on the volume being scanned.
    const std::string program = velta::ProgramFolderPath();
    std::vector<std::string> candidates;
    if (!program.empty()) candidates.push_back(program + "/" + kScriptFolderName);
    for (const std::string& folder : velta::ResourceFolders()) candidates.push_back(folder + "/" + kScriptFolderName);
    for (const std::string& candidate : candidates) {
        if (IsDirectory(candidate)) return candidate;
    }
    return candidates.empty() ? std::string{} : candidates.front();
}

// A private folder for the files a target must put on disk, removed with everything in it when the run ends.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzScratchFolder {
public:
    explicit FuzzScratchFolder(const char* tag) {
        const char* tmp = std::getenv("TMPDIR");
        m_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velta-fuzz-" + tag + "-XXXXXX";
        if (::mkdtemp(m_path.data()) == nullptr) std::abort();
    }
    ~FuzzScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FuzzScratchFolder(const FuzzScratchFolder&) = delete;
    FuzzScratchFolder& operator=(const FuzzScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes size bytes to path, replacing it; false when it cannot.
inline bool PutFuzzFile(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The whole file, empty when it cannot be read.
inline std::string GetFuzzFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// Points the program folder (where the Ext2 reader writes its error log) at a scratch folder of this run, unless the
// caller chose one, so targets never write beside their program in the build folder.
inline void UseScratchProgramFolder() {
    const char* chosen = std::getenv("VELTA_PROGRAM_FOLDER");
    if (chosen != nullptr && *chosen != '\0') return;
    static FuzzScratchFolder folder("program");
    ::setenv("VELTA_PROGRAM_FOLDER", folder.Path().c_str(), 1);
}

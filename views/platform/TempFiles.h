// Where a found file is put while it is shown: in memory when it fits, else in the scratch folder that the program's
// own files are placed with (never on the source); files there are created exclusively and never shared.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>

namespace velta::views {

// A found file up to this size is shown from memory; a bigger one needs a scratch file.
inline constexpr uint64_t kShownInMemoryBytes = 64ull << 20;

// The scratch folder (mode 0700, made on demand in the place of the program's own files); empty while they are
// held or have no place.
std::string PrivateTempFolder();

// A new file "<prefix>XXXXXX<suffix>" in the scratch folder, created with O_EXCL and mode 0600; its path, or
// empty when it could not be made. The file is left empty and closed.
std::string CreateTempFile(const std::string& prefix, const std::string& suffix = {});

// One found file being shown, removed when this goes.
class ShownFile {
public:
    ShownFile() = default;
    ~ShownFile() { Remove(); }
    ShownFile(const ShownFile&) = delete;
    ShownFile& operator=(const ShownFile&) = delete;

    // In memory when sizeBytes fits the bound, else a scratch file; false when neither could be had.
    bool Make(uint64_t sizeBytes, const std::string& prefix, const std::string& suffix = {});
    bool InMemory() const { return m_memory >= 0; }
    // The memory file a writer fills; -1 for a scratch file.
    int Descriptor() const { return m_memory; }
    // The name readers open it by (the memory file's own, under /proc/self/fd).
    const std::string& Path() const { return m_path; }
    // Every byte, read back; empty when it cannot be read or exceeds the bound.
    QByteArray Bytes() const;
    void Remove();

private:
    int m_memory = -1;
    std::string m_path;
};

}  // namespace velta::views

// The custom signatures of one folder, in the order of their file names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CCustomHeader.h"

class CCustomHeaderManage {
public:
    virtual ~CCustomHeaderManage() = default;

    // Loads every "*.fhs" file of folder (extension in any case); a file that cannot be used is logged and
    // skipped. True when the folder held any such file.
    bool LoadFolder(const std::string& folder);
    // The extension of the first signature the sector matches; false when none does.
    bool Identify(SectorBytes sector, std::string& name) const;
    void Clear() { m_headers.clear(); }
    size_t Count() const { return m_headers.size(); }

private:
    std::vector<std::unique_ptr<CCustomHeader>> m_headers;
};

// "CustomFileScript" in the program folder, or beside the program, or in the install's share folder: the first
// that exists (the program folder's when none does).
std::string GetCustomScriptFolder();

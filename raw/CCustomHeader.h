// One custom signature: its extension and the patterns a file's first sector must all hold.
#pragma once

#include <string>
#include <vector>

#include "CScriptProcess.h"
#include "engine/model/FileSignatures.h"

class CCustomHeader {
public:
    virtual ~CCustomHeader() = default;

    // Reads the signature file at path; false (with the reason in failure) when it cannot be used.
    bool Load(const std::string& path, std::string& failure);
    // Every pattern equals the sector's bytes at its offset; false without patterns.
    bool Match(SectorBytes sector) const;
    const std::string& GetExtName() const { return m_extName; }
    const std::vector<CustomSignatureItem>& Items() const { return m_items; }

private:
    std::string m_extName;  // upper case, 1 to 16 characters
    std::vector<CustomSignatureItem> m_items;
};

// The users' own signatures as an analyser: a match registers the signature's extension as a custom type.
#pragma once

#include <string>

#include "CCustomHeaderManage.h"
#include "IRawFileAnalyser.h"

class CustomFileAnalyser : public IRawFileAnalyser {
public:
    // Reads the signatures of GetCustomScriptFolder().
    explicit CustomFileAnalyser(int code = -1);
    CustomFileAnalyser(int code, const std::string& folder);

    // Custom files have no length of their own.
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    // A match gives the signature's custom type; false when none matches or the custom rows are all taken.
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;

    const CCustomHeaderManage& Signatures() const { return m_signatures; }

private:
    CCustomHeaderManage m_signatures;
};

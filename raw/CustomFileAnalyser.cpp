// Custom signatures matched against a sector and their types registered in the type table.
#include "CustomFileAnalyser.h"

#include "engine/model/RawFileType.h"

CustomFileAnalyser::CustomFileAnalyser(int code) : CustomFileAnalyser(code, GetCustomScriptFolder()) {}

CustomFileAnalyser::CustomFileAnalyser(int code, const std::string& folder) : IRawFileAnalyser(code) {
    m_signatures.LoadFolder(folder);
}

bool CustomFileAnalyser::DetermineLength(CRawFileInfo&, IStorageDevice*) { return false; }

bool CustomFileAnalyser::Identify(SectorBytes sector, CRawFileInfo& hit) {
    std::string name;
    if (!m_signatures.Identify(sector, name)) return false;
    const RawFileType code = RegisterCustomRawType(name);
    if (code == 0) return false;
    hit.typeCode = code;
    return true;
}

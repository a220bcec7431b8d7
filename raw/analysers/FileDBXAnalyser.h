// Mail folders: one of the folder CLSIDs or the older header, sized by the header's file-size field.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileDBXAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

// Mail stores: the store magic, sized by the file-end field of its format version.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FilePSTAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

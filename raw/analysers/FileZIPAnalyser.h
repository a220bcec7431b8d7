// ZIP archives, and the documents packed as ZIP (Office Open XML, CorelDRAW): measured by walking their records.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileZIPAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

// Sun/NeXT sound (.snd): the size is the header's data offset plus its data size.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileAUAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

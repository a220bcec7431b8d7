// WordPerfect documents, graphics and presentations in the WordPerfect product format: the header states the length.
#pragma once

#include "raw/IRawFileAnalyser.h"

class FileWPDAnalyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
};

// The record the summary page shows: what the imaging run will do.
#pragma once

#include <cstdint>
#include <string>

struct DiskImageJob {
    std::string sourceCaption;
    uint64_t sourceSectors = 0;
    uint64_t firstSector = 0;
    uint64_t lastSector = 0;
    std::string imagePath;
    int level = -1;
};

// One deep-scan pass of the probe, kept whole so a candidate's tree can be built from its searcher afterwards.
#pragma once

#include <memory>

#include "engine/model/CRawFileInfo.h"
#include "engine/search/CIntelligentSearchController.h"
#include "engine/search/SearchStats.h"

struct ProbeDeepScan {
    ProbeDeepScan() = default;
    ProbeDeepScan(const ProbeDeepScan&) = delete;
    ProbeDeepScan& operator=(const ProbeDeepScan&) = delete;
    ~ProbeDeepScan();

    CRawFileInfoList hits;
    SearchControllerList controllers;  // owned
    CandidateList candidates;          // owned, in rank order
    SearchStats stats{};
};


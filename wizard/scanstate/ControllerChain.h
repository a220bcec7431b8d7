// The state kind a scan state stores for the controller it was saved from, and the controller-chain section that
// lists the controllers from the first of the chain to that one.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scanstate/IRSData.h"
#include "wizard/IWizardPageController.h"

namespace velta::scanstate {

enum SavedStateKind : uint32_t {
    kStateNone = 0,
    kStateCompleteScanPartitions = 1,
    kStateFileTree = 2,
    kStateLostPartitions = 3,
    kStateLostScanPartitions = 4,
};

inline constexpr uint8_t kChainSectionTail[8] = {0xBD, 0x8D, 0x71, 0x26, 0xD4, 0x46, 0xAA, 0xCA};
// {6EAE44F1-5CA7-49F8-BD8D-7126D446AACA}
inline constexpr RdfGuid kControllerChainSection = RdfGuid::FromParts(0x6EAE44F1, 0x5CA7, 0x49F8, kChainSectionTail);

// The highest controller type that has a singleton a chain can name.
inline constexpr int kHighestChainType = kControllerFileSelect;

using ControllerList = std::vector<IWizardPageController*>;
// The process-wide controller of a chain type, or null when there is none.
using ChainControllerLookup = std::function<IWizardPageController*(int type)>;

uint32_t StateKindForController(int controllerType);
// The highest controller type a restore reads for a stored kind (every type for kind 0 and unknown kinds).
int HighestTypeForKind(uint32_t kind);

// The controllers from the first of the chain to current, leaving out those of type 6; empty when the chain loops.
ControllerList CollectChain(IWizardPageController* current);

// Opens the chain section, writes the count and each controller's type, closes it.
void WriteControllerChain(IRSData* writer, const ControllerList& chain);

// The stored types, skipping those above highestType or above the highest chain type. Throws what the stream
// throws (7 for a missing section); a count the section cannot hold throws 5.
std::vector<int> ReadChainTypes(IRSData* reader, int highestType);

// A chain read from a file may be followed only when it starts with the controller the restore was started from,
// its types increase (so no controller comes twice and linking cannot make a loop) and each has a controller.
bool ChainIsFollowable(const std::vector<int>& types, int startType, const ChainControllerLookup& lookup);

// ReadChainTypes then the controllers of a followable chain; false (list empty) for one that is not.
bool ReadControllerChain(ControllerList& out, IRSData* reader, int highestType, int startType,
                         const ChainControllerLookup& lookup);

}  // namespace velta::scanstate

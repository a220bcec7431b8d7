// The chain section and the checks a stored chain passes before the restore links controllers by it.
#include "wizard/scanstate/ControllerChain.h"

#include <algorithm>

namespace velta::scanstate {

// Saves and restores the order of wizard controllers. For saving, CollectChain walks back from the
// current controller and WriteControllerChain stores the types. For restoring, ReadControllerChain
// reads the types, lets ChainIsFollowable judge them and only then looks up the controllers. The
// stored numbers are treated as possibly damaged, so nothing is linked from them before these
// checks. The state kind written here limits, through HighestTypeForKind, which types are read
// back.
uint32_t StateKindForController(int controllerType) {
    switch (controllerType) {
    case kControllerCompleteScanPartitionSelect: return kStateCompleteScanPartitions;
    case kControllerFileSelect: return kStateFileTree;
    case kControllerLostPartitionSelect: return kStateLostPartitions;
    case kControllerLostScanPartitionSelect: return kStateLostScanPartitions;
    default: return kStateNone;
    }
}

// The reverse of StateKindForController; a kind added to one switch must be added to the other.
// kControllerOther as the default sets no tighter limit than ReadChainTypes applies itself.
int HighestTypeForKind(uint32_t kind) {
    switch (kind) {
    case kStateCompleteScanPartitions: return kControllerCompleteScanPartitionSelect;
    case kStateFileTree: return kControllerFileSelect;
    case kStateLostPartitions: return kControllerLostPartitionSelect;
    case kStateLostScanPartitions: return kControllerLostScanPartitionSelect;
    default: return kControllerOther;
    }
}

ControllerList CollectChain(IWizardPageController* current) {
    ControllerList chain;
    // Kept apart from chain because controllers of type kControllerOther are left out there, and a
    // loop running only through those would go unnoticed.
    std::vector<IWizardPageController*> seen;
    for (IWizardPageController* c = current; c != nullptr; c = c->GetPrevious()) {
        if (std::find(seen.begin(), seen.end(), c) != seen.end()) return {};
        seen.push_back(c);
        // Inserting at the front turns the backward walk into first-to-current order, which
        // ChainIsFollowable expects.
        if (c->GetControllerType() != kControllerOther) chain.insert(chain.begin(), c);
    }
    return chain;
}

void WriteControllerChain(IRSData* writer, const ControllerList& chain) {
    writer->OpenSection(&kControllerChainSection);
    rdf::PutU32(writer, static_cast<uint32_t>(chain.size()));
    for (IWizardPageController* c : chain) rdf::PutU32(writer, static_cast<uint32_t>(c->GetControllerType()));
    writer->CloseSection();
}

std::vector<int> ReadChainTypes(IRSData* reader, int highestType) {
    reader->OpenSection(&kControllerChainSection);
    const uint32_t count = rdf::GetU32(reader);
    // Each type takes 4 bytes, so a section with 40 readable bytes can hold at most 10. Checking
    // first stops a damaged count from driving the loop.
    if (count > reader->GetReadableBound() / 4) throw CRSException(kRdfErrorShortData);
    std::vector<int> types;
    for (uint32_t i = 0; i < count; ++i) {
        const int type = static_cast<int>(rdf::GetU32(reader));
        // The value has already been read, so skipping it keeps the reader in step. Stored numbers
        // from 0x80000000 up turn negative in the cast, pass this test and are refused later by
        // ChainIsFollowable.
        if (type > highestType || type > kHighestChainType) continue;
        types.push_back(type);
    }
    reader->CloseSection();
    return types;
}

bool ChainIsFollowable(const std::vector<int>& types, int startType, const ChainControllerLookup& lookup) {
    if (types.empty() || types.front() != startType) return false;
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i] < 0 || types[i] > kHighestChainType) return false;
        // Strictly increasing: 1, 3, 3 fails at the third entry.
        if (i > 0 && types[i] <= types[i - 1]) return false;
        // An empty lookup function is refused here, before it could be called and throw.
        if (!lookup || lookup(types[i]) == nullptr) return false;
    }
    return true;
}

bool ReadControllerChain(ControllerList& out, IRSData* reader, int highestType, int startType,
                         const ChainControllerLookup& lookup) {
    // Cleared before reading, so the list is empty even when ReadChainTypes throws.
    out.clear();
    const std::vector<int> types = ReadChainTypes(reader, highestType);
    if (!ChainIsFollowable(types, startType, lookup)) return false;
    // Asks the lookup a second time, so it must give the same non-null controller as during the
    // check.
    for (int type : types) out.push_back(lookup(type));
    return true;
}

}  // namespace velta::scanstate

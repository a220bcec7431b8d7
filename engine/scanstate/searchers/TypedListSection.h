// Reading a section of typed entries (a u64 count, then per entry a u32 type and the object's own stored form) into
// a list that owns what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SearchStateSections.h"
#include "engine/scanstate/IRSData.h"
#include "platform/Log.h"

// Appends one object per entry, made by create from its type and then loaded. An unknown type frees the whole list
// and answers false; a container exception frees it, is logged and passes on.
template <typename T, typename Create>
bool LoadTypedListSection(std::vector<T*>& list, IRSData* stream, const RdfGuid* section, Create create) {
    try {
        stream->OpenSection(section);
        // Each entry costs at least its type code, so a forged count ends at the section's end.
        const uint64_t count = rdf::GetU64(stream);
        for (uint64_t i = 0; i < count; ++i) {
            std::unique_ptr<T> item = create(rdf::GetU32(stream));
            // Entries carry no length: after an unknown type the rest of the section cannot be followed.
            if (!item) {
                DeleteOwnedListObjects(list);
                stream->CloseSection();
                return false;
            }
            item->Load(stream);
            list.push_back(item.release());
        }
        stream->CloseSection();
    } catch (const IRSException& e) {
        ReleaseTrace("RS Exception:%d\n", e.GetErrorCode());
        DeleteOwnedListObjects(list);
        throw;
    }
    return true;
}

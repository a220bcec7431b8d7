// The NTFS volume tree of fuzz input, as the deleted-file mode builds it, and a walk over its files.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/model/CFileNode.h"
#include "engine/ntfs/NTFSTreeLinking.h"
#include "engine/ntfs/NTFSVolumeTree.h"
#include "storage/device/IStorageDevice.h"

// Calls visit on every node that is not a folder, at most limit of them; the tree is freed afterwards.
inline void ForEachNtfsVolumeFile(IStorageDevice& device, const std::function<void(CFileNode*)>& visit,
                                  int limit = 64) {
    if (device.GetTotalSectors() == 0) return;
    NTFSScanRequest request;
    request.info.totalSectors = static_cast<int64_t>(device.GetTotalSectors() - 1);
    const NTFSTreeResult built = BuildNTFSTree(&device, request, request.info, nullptr);
    if (!built || built.value() == nullptr) return;
    CFileSystemNode* root = built.value().get();
    std::function<void(CFileNode*)> walk = [&](CFileNode* node) {
        for (CFileNode* child = node->GetFirstChild(); child != nullptr && limit > 0; child = child->GetNextSibling()) {
            if (child->IsDirectory() || child->GetFirstChild() != nullptr) {
                walk(child);
            } else {
                --limit;
                visit(child);
            }
        }
    };
    walk(root);
}

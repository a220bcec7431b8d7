// The thumbnail loader's callback: every operation answers 0, so a thumbnail is never interrupted. It holds
// nothing and touches nothing, so any thread may call it.
#pragma once

#include "engine/model/EngineCallbacks.h"

class CBreviaryImageLoadCallback final : public IFileRecoverCallback {
public:
    ~CBreviaryImageLoadCallback() = default;
    int Begin(int, uint64_t) override { return 0; }
    int FilesDone(int) override { return 0; }
    int BytesDone(uint64_t) override { return 0; }
    int BytesUndone(uint32_t) override { return 0; }
    int SetCurrentFile(const char*) override { return 0; }
    int IsCancelled() override { return 0; }
};

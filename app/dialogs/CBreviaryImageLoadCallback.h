// The thumbnail loader's callback: every operation answers 0, so the user never sees a thumbnail interrupted. Given
// a stop flag, it answers -1 once the flag is set, so a loader that is told to quit leaves its file at the next
// block instead of being killed. It holds nothing else and touches nothing, so any thread may call it.
#pragma once

#include <atomic>

#include "engine/model/EngineCallbacks.h"

class CBreviaryImageLoadCallback final : public IFileRecoverCallback {
public:
    explicit CBreviaryImageLoadCallback(const std::atomic<bool>* stop = nullptr) : m_stop(stop) {}
    ~CBreviaryImageLoadCallback() = default;
    int Begin(int, uint64_t) override { return Answer(); }
    int FilesDone(int) override { return Answer(); }
    int BytesDone(uint64_t) override { return Answer(); }
    int BytesUndone(uint32_t) override { return 0; }
    int SetCurrentFile(const char*) override { return Answer(); }
    int IsCancelled() override { return Answer(); }

private:
    int Answer() const { return m_stop != nullptr && m_stop->load() ? kCallbackCancelled : 0; }

    const std::atomic<bool>* m_stop;
};

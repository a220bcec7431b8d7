// What the disk-image writer reports to, and asks of, whoever runs it (the create-image run page).
#pragma once

#include <cstdint>

class ICompressCallBack {
public:
    virtual ~ICompressCallBack() = default;
    virtual int PumpMessages() = 0;
    virtual void StepIt() {}
    virtual int IsCancelled() = 0;  // non-zero once the user has cancelled
    virtual void SetStep(uint32_t /*step*/) {}
    virtual void BlockDone(uint64_t blockIndex) = 0;
    virtual void Begin(uint64_t first, uint64_t totalBlocks) = 0;
    virtual void SetPos(uint64_t /*pos*/) {}
    virtual void BlockWritten(uint32_t storedSize) = 0;  // the run page clears its new-slice request here
    virtual int IsNewSliceRequested() { return 0; }      // non-zero: start a new slice before the next block
};

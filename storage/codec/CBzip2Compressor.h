// bzip2 with the level as block size, verbosity 0 and the library's default work factor.
#pragma once

#include <bzlib.h>
#include <memory>

#include "ICompressor.h"

// Fits libbzip2 to the shared compressor and decompressor calls. Both classes lend the caller's
// buffers to a bz_stream and answer the size queries from its counters, and both destructors call
// End, so a stream left running is released.
class CBzip2Compressor : public ICompressor {
public:
    ~CBzip2Compressor() override { End(); }
    int Init(int level, uint32_t dictionarySize) override;
    int End() override;
    int Code(bool finish) override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    void* GetOutPtr() override;
    uint32_t HasInput() override;
    uint32_t GetAvailOut() override;
    const char* GetCodecName() override { return "bzip2"; }
    const char* GetErrorText(int code) override;

private:
    // Null while no stream runs; the methods test this pointer instead of a flag.
    std::unique_ptr<bz_stream> m_stream;
    int m_lastResult = 0;
};

class cbzip2decompressor : public IDecompressor {
public:
    cbzip2decompressor();
    ~cbzip2decompressor() override { End(); }
    int Init() override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    uint32_t GetAvailOut() override { return m_stream.avail_out; }
    uint32_t GetAvailIn() override { return m_stream.avail_in; }
    int Run() override;
    int End() override;

private:
    // libbzip2 keeps a pointer back to this struct, so the object must stay at its address while
    // initialised.
    bz_stream m_stream;
    bool m_initialised = false;
};

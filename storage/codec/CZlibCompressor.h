// zlib deflate with the zlib wrapper, window bits 15, memory level 8.
#pragma once

#include <memory>
#include <zlib.h>

#include "ICompressor.h"

// Fits zlib to the shared compressor and decompressor calls. The z_stream itself holds the buffer
// positions, so the size queries reflect what the last Code or Run consumed and produced.
class CZlibCompressor : public ICompressor {
public:
    ~CZlibCompressor() override { End(); }
    int Init(int level, uint32_t dictionarySize) override;
    int End() override;
    int Code(bool finish) override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    void* GetOutPtr() override;
    uint32_t HasInput() override;
    uint32_t GetAvailOut() override;
    const char* GetCodecName() override { return "zlib"; }
    const char* GetErrorText(int code) override;

private:
    // Null until Init succeeds and again after End; without it the queries answer 0 or null.
    std::unique_ptr<z_stream> m_stream;
};

class czlibdecompressor : public IDecompressor {
public:
    czlibdecompressor();
    ~czlibdecompressor() override { End(); }
    int Init() override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    uint32_t GetAvailOut() override { return m_stream.avail_out; }
    uint32_t GetAvailIn() override { return m_stream.avail_in; }
    int Run() override;
    int End() override;

private:
    // Zeroed by the constructor, so the size queries give 0 even before Init.
    z_stream m_stream;
    bool m_initialised = false;
};

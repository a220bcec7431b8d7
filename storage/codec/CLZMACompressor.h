// LZMA1 with a 5-byte properties header and an end marker (liblzma's raw coder, synchronous).
#pragma once

#include <cstdint>
#include <lzma.h>

#include "ICompressor.h"

// Declares the LZMA pair and the header length they share. The encoder counts the header down as
// it is written and the decoder counts it up as it arrives, so either side can be interrupted at a
// byte boundary inside it. The size queries answer from the classes' own counters, which Code and
// Run refresh from the lzma_stream.
constexpr uint32_t kLzmaPropertiesSize = 5;

class CLZMACompressor : public ICompressor {
public:
    CLZMACompressor();
    ~CLZMACompressor() override { End(); }
    int Init(int level, uint32_t dictionarySize) override;
    int End() override;
    int Code(bool finish) override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    void* GetOutPtr() override { return m_out; }
    uint32_t HasInput() override { return m_inLeft; }
    uint32_t GetAvailOut() override { return m_outRoom; }
    const char* GetCodecName() override { return "lzma"; }
    const char* GetErrorText(int code) override;

private:
    void FlushHeader();

    lzma_stream m_stream;
    // True only between a successful Init and End; it tells End whether there is a coder to free.
    bool m_running = false;
    bool m_finished = false;
    uint8_t m_header[kLzmaPropertiesSize] = {};
    // Header bytes still to be written; 0 lets Code go on to the coder.
    uint32_t m_headerLeft = 0;
    const uint8_t* m_in = nullptr;
    uint32_t m_inLeft = 0;
    uint8_t* m_out = nullptr;
    uint32_t m_outRoom = 0;
};

class clzmadecompressor : public IDecompressor {
public:
    clzmadecompressor();
    ~clzmadecompressor() override;
    int Init() override;
    void SetInput(const void* data, uint32_t length) override;
    void SetOutput(void* data, uint32_t room) override;
    uint32_t GetAvailOut() override { return m_outRoom; }
    uint32_t GetAvailIn() override { return m_inLeft; }
    int Run() override;
    // Releases nothing: the decoder's memory is held until Reset, which Init and the destructor
    // call.
    int End() override { return 0; }

private:
    void Reset();

    lzma_stream m_stream;
    bool m_decoderReady = false;
    bool m_finished = false;
    uint8_t m_header[kLzmaPropertiesSize] = {};
    uint32_t m_headerHave = 0;
    const uint8_t* m_in = nullptr;
    uint32_t m_inLeft = 0;
    uint8_t* m_out = nullptr;
    uint32_t m_outRoom = 0;
};

// One calling pattern over the compression libraries: input, output room, Code until done.
#pragma once

#include <cstdint>

// Method numbers of the disk-image container.
enum CompressionMethod : int {
    kCompressNone = 0,
    kCompressBzip2 = 1,
    kCompressZlib = 2,
    kCompressLzma = 3,
};

class ICompressor {
public:
    virtual ~ICompressor() = default;
    virtual int Init(int level, uint32_t dictionarySize) = 0;  // 0, or negative on failure
    virtual int End() = 0;
    virtual int Code(bool finish) = 0;  // negative: error; 0: more to do; 1: done
    virtual void SetInput(const void* data, uint32_t length) = 0;
    virtual void SetOutput(void* data, uint32_t room) = 0;
    virtual void* GetOutPtr() = 0;
    virtual uint32_t HasInput() = 0;
    virtual uint32_t GetAvailOut() = 0;
    virtual const char* GetCodecName() = 0;
    virtual const char* GetErrorText(int code) = 0;
};

class IDecompressor {
public:
    virtual ~IDecompressor() = default;
    virtual int Init() = 0;
    virtual void SetInput(const void* data, uint32_t length) = 0;
    virtual void SetOutput(void* data, uint32_t room) = 0;
    virtual uint32_t GetAvailOut() = 0;
    // Input bytes not taken: after a stream's end, what follows it.
    virtual uint32_t GetAvailIn() = 0;
    virtual int Run() = 0;  // negative on failure
    virtual int End() = 0;
};

ICompressor* CreateCompressor(int method);
IDecompressor* CreateDecompressor(int method);
ICompressor* CreateZlibCompressor();
IDecompressor* CreateZlibDecompressor();

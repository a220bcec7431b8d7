// The factories by container method number.
#include "CBzip2Compressor.h"
#include "CLZMACompressor.h"
#include "CZlibCompressor.h"
#include "ICompressor.h"

// Picks the codec class for a container method number. The caller owns the returned object and
// must call its Init before coding; kCompressNone and unknown numbers give null.
ICompressor* CreateCompressor(int method) {
    switch (method) {
    case kCompressBzip2: return new CBzip2Compressor;
    case kCompressZlib: return new CZlibCompressor;
    case kCompressLzma: return new CLZMACompressor;
    default: return nullptr;
    }
}

IDecompressor* CreateDecompressor(int method) {
    switch (method) {
    case kCompressBzip2: return new cbzip2decompressor;
    case kCompressZlib: return new czlibdecompressor;
    case kCompressLzma: return new clzmadecompressor;
    default: return nullptr;
    }
}

// For callers that want zlib whatever the container's method; ownership passes to them here too.
ICompressor* CreateZlibCompressor() { return new CZlibCompressor; }
IDecompressor* CreateZlibDecompressor() { return new czlibdecompressor; }

// MPEG audio with an ID3v2 tag or from its first frame: the tag, the frame walk (resynchronising over stray bytes),
// an APE tag and an ID3v1 tag.
#pragma once

#include <cstdint>
#include <span>

#include "raw/IRawFileAnalyser.h"

class FileMP3Analyser : public IRawFileAnalyser {
public:
    using IRawFileAnalyser::IRawFileAnalyser;
    bool DetermineLength(CRawFileInfo& hit, IStorageDevice* device) override;
    bool Identify(SectorBytes sector, CRawFileInfo& hit) override;
    // The signature test of a deleted file's first sector, for the types it answers for.
    static constexpr RawFileType kHeaderTypes[] = {kRawTypeMp3};
    static bool HeaderMatches(SectorBytes sector, uint32_t type, uint64_t fileSize);
    // The start of an MP3 as its first sector shows it, for the scan and the header test alike: "ID3", or a frame
    // header whose frame, where it ends inside the sector, is followed there by a frame of the same stream.
    static bool StartsFile(SectorBytes sector);
};

// The ID3v2 synch-safe size of the four bytes given: false when fewer are given or a byte has bit 7 set.
bool GetId3TagSize(std::span<const uint8_t> bytes, uint32_t& size);
// A frame header of a known version, layer, bit rate and sampling rate.
bool IsMpegFrameHeader(uint32_t header);
// The frame's length in bytes, padding included; false for a header that is no frame header.
bool GetMpegFrameLength(uint32_t header, uint32_t& length);

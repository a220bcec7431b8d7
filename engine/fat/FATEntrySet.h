// Runs of directory entries (FAT long names with their short entry, exFAT entry sets) read into one file's fields.
#pragma once

#include <cstdint>
#include <string>

#include "engine/model/CFATFileProperties.h"

// What one entry set says about a file, before it becomes file properties.
struct FATEntrySetFields {
    std::string name;  // UTF-8, 1 to kFATMaxNameLength bytes
    int64_t fileSize = 0;
    uint16_t attributes = 0;
    uint16_t creationDate = 0, creationTime = 0;
    uint16_t modificationDate = 0, modificationTime = 0;
    uint16_t accessDate = 0, accessTime = 0;
    bool deleted = false;
    uint32_t firstCluster = 0;    // exFAT: from the Stream Extension; FAT: left to the caller
    uint8_t allocationFlags = 1;  // exFAT GeneralSecondaryFlags; 1 for FAT
    uint32_t entryOffset = 0;     // byte offset of the short entry (FAT) or File entry (exFAT) in the run
};


// The long-name entries followed by their short entry; false when no short entry is reached.
bool ReadFATEntrySet(const uint8_t* entries, uint32_t length, FATEntrySetFields& out);

// One short entry with the name already chosen.
void ReadFATShortEntry(const uint8_t* shortEntry, const std::string& name, FATEntrySetFields& out);

// The first complete exFAT entry set at a 32-byte position of the run; false when there is none.
bool ReadExFATEntrySet(const uint8_t* entries, uint32_t length, FATEntrySetFields& out);


// New properties named name with the fields of a short entry (first cluster, parent and runs left to the caller).
CFATFileProperties* MakeFATFileProperties(const char* name, const uint8_t* shortEntry);
// The long-name entries followed by their short entry; null when no short entry is reached.
CFATFileProperties* ParseFATEntrySet(const uint8_t* entries, uint32_t length);
// One exFAT entry set; null when the run holds none.
CFATFileProperties* ParseExFATEntrySet(const uint8_t* entries, uint32_t length);
// Properties from fields already read.
CFATFileProperties* MakeFATFileProperties(const FATEntrySetFields& fields);

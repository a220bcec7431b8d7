// Fixed-size text fields of the stored device records: NUL-padded, at most size - 1 bytes of text, so a field
// always ends in a NUL both on disk and in memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/ByteReader.h"

inline void WriteTextField(velta::ByteWriter& w, size_t offset, const char* field, size_t size) {
    w.text(offset, std::string(field, strnlen(field, size - 1)), size);
}

inline void ReadTextField(velta::ByteReader& r, size_t offset, char* out, size_t size) {
    const std::string s = r.text(offset, size - 1);
    std::memset(out, 0, size);
    std::memcpy(out, s.data(), s.size());
}

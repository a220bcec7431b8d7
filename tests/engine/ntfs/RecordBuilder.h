// Builds small FILE records attribute by attribute for tests that need a shape no formatter writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteReader.h"

namespace velta::test {

class RecordBuilder {
public:
    explicit RecordBuilder(size_t length = 1024, uint16_t flags = 1) : m_bytes(length, 0) {
        ByteWriter w(m_bytes.data(), m_bytes.size());
        w.le32(0, 0x454C4946);
        w.le16(4, 48);                                                // update-sequence offset
        w.le16(6, static_cast<uint16_t>(length / 512 + 1));           // update-sequence count
        w.le16(20, 56);                                               // first attribute
        w.le16(22, flags);
        w.le32(44, 0);
        m_next = 56;
    }

    // A resident attribute with the value at 24; returns its offset.
    size_t Resident(uint32_t type, const std::vector<uint8_t>& value, uint16_t flags = 0) {
        const size_t length = (24 + value.size() + 7) / 8 * 8;
        ByteWriter w(m_bytes.data() + m_next, length);
        w.le32(0, type);
        w.le32(4, static_cast<uint32_t>(length));
        w.le16(12, flags);
        w.le32(16, static_cast<uint32_t>(value.size()));
        w.le16(20, 24);
        w.bytes(24, value.data(), value.size());
        return Advance(length);
    }

    // A non-resident unnamed attribute with its mapping pairs at 64.
    size_t NonResident(uint32_t type, const std::vector<uint8_t>& pairs, int64_t startVcn, int64_t lastVcn,
                       uint64_t dataSize, uint16_t flags = 0) {
        const size_t length = (64 + pairs.size() + 7) / 8 * 8;
        ByteWriter w(m_bytes.data() + m_next, length);
        w.le32(0, type);
        w.le32(4, static_cast<uint32_t>(length));
        w.u8(8, 1);
        w.le16(12, flags);
        w.le64(16, static_cast<uint64_t>(startVcn));
        w.le64(24, static_cast<uint64_t>(lastVcn));
        w.le16(32, 64);
        w.le64(40, dataSize);
        w.le64(48, dataSize);
        w.le64(56, dataSize);
        w.bytes(64, pairs.data(), pairs.size());
        return Advance(length);
    }

    size_t FileName(const std::u16string& name, int64_t parent, uint8_t nameSpace = 1, uint64_t size = 0,
                    uint32_t flags = 0) {
        std::vector<uint8_t> v(66 + 2 * name.size(), 0);
        ByteWriter w(v.data(), v.size());
        w.le64(0, static_cast<uint64_t>(parent));
        w.le64(40, size);
        w.le64(48, size);
        w.le32(56, flags);
        w.u8(64, static_cast<uint8_t>(name.size()));
        w.u8(65, nameSpace);
        for (size_t i = 0; i < name.size(); ++i) w.le16(66 + 2 * i, name[i]);
        return Resident(0x30, v);
    }

    size_t StandardInformation(uint32_t attributes) {
        std::vector<uint8_t> v(48, 0);
        ByteWriter(v.data(), v.size()).le32(32, attributes);
        return Resident(0x10, v);
    }

    // Ends the list and writes the update sequence; returns the record as it lies on disk.
    std::vector<uint8_t> Finish(uint16_t sequence = 0x0101) {
        ByteWriter w(m_bytes.data(), m_bytes.size());
        w.le32(m_next, 0xFFFFFFFF);
        const size_t count = m_bytes.size() / 512 + 1;
        w.le16(48, sequence);
        for (size_t i = 0; i + 1 < count; ++i) {
            w.le16(50 + 2 * i, static_cast<uint16_t>(m_bytes[i * 512 + 510] | (m_bytes[i * 512 + 511] << 8)));
            w.le16(i * 512 + 510, sequence);
        }
        return m_bytes;
    }

    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    size_t Advance(size_t length) {
        const size_t at = m_next;
        m_next += length;
        return at;
    }
    std::vector<uint8_t> m_bytes;
    size_t m_next;
};

}  // namespace velta::test

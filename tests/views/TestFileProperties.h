// A found file whose every field a test sets: name, size, attributes, times, state, check and valid-field mask.
#pragma once

#include <string>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"

namespace velta::test {

// Serves file properties straight from public fields that a test may change at any time, with no
// file system behind them. The two setters write the same fields, so a test can read back what the
// code under test ticked or marked. The helpers below wrap such an object in a tree node, which
// then owns it, while the test may keep the pointer to alter the file later. Saving, loading and
// data runs are refused, and the file system kind is fixed.
class TestFileProperties : public IFileProperties {
public:
    explicit TestFileProperties(std::string name = {}, int64_t size = 0, uint16_t attributes = 0)
        : name(std::move(name)), size(size), attributes(attributes) {}

    uint32_t GetNameLength() const override { return static_cast<uint32_t>(name.size()); }
    // The pointer leads into the name field, so it goes stale when a test assigns a new name or
    // the node is freed.
    const char* GetName() const override { return name.c_str(); }
    int64_t GetFileSize() const override { return size; }
    uint16_t GetAttributes() const override { return attributes; }
    FILETIME* GetCreationTime(FILETIME* out) const override { return Put(out, created); }
    FILETIME* GetModificationTime(FILETIME* out) const override { return Put(out, modified); }
    FILETIME* GetAccessTime(FILETIME* out) const override { return Put(out, accessed); }
    uint16_t GetStateFlags() const override { return state; }
    uint8_t GetCheckState() const override { return check; }
    void SetCheckState(uint8_t s) override { check = s; }
    IDataRunList* CreateDataRunList() const override { return nullptr; }
    uint32_t GetValidFieldMask() const override { return valid; }
    uint8_t GetMark() const override { return mark; }
    int SetMark(uint8_t m) override {
        mark = m;
        return 1;
    }
    bool Save(IRSData*) override { return false; }
    uint32_t GetFileSystemKind() const override { return kFileSystemKindFAT; }
    bool Load(IRSData*) override { return false; }

    std::string name;
    int64_t size = 0;
    uint16_t attributes = 0;
    FILETIME created = 0;
    FILETIME modified = 0;
    FILETIME accessed = 0;
    uint16_t state = 0;
    uint8_t check = 0;
    uint8_t mark = 0;
    uint32_t valid = 0xFF;

private:
    // A null out is allowed and comes back as null, so a caller that uses the returned pointer
    // gets no time in that case.
    static FILETIME* Put(FILETIME* out, FILETIME v) {
        if (out != nullptr) *out = v;
        return out;
    }
};

// A node of a test tree owning its properties (FreeFileTree frees both).
inline CFileNode* AddTestNode(CFileNode* parent, TestFileProperties* p, bool atEnd = true) {
    // With a null parent the node stays detached, and whoever called must free it together with p.
    CFileNode* n = CreateFileNode();
    n->SetProperties(p);
    if (parent != nullptr) {
        if (atEnd) parent->AppendChild(n);
        else parent->AddChild(n);
    }
    return n;
}

// The result belongs to nobody until AddTestNode hands it to a node.
inline TestFileProperties* Folder(const std::string& name, uint16_t state = 0) {
    auto* p = new TestFileProperties(name, 0, kAttrDirectory);
    p->state = state;
    return p;
}

}  // namespace velta::test

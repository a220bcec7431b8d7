// The analyser registry: one process-wide list of analysers in probing order, rebuilt from the selected types.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "IRawFileAnalyser.h"

using RawAnalyserList = std::vector<std::unique_ptr<IRawFileAnalyser>>;

// The analysers that are fuzzed together, one fuzz target a family; kNone: only the target of every analyser.
enum class RawFormatFamily : uint8_t { kNone, kPictures, kAudioVideo, kContainers, kDocuments, kDrawings };

// An analyser's signature test for the first sector of a deleted file of one of the types it answers for (Cdr, say,
// is answered by two analysers); fileSize is the size the file system states.
using RawHeaderTest = bool (*)(SectorBytes sector, uint32_t type, uint64_t fileSize);

// The static list; filled with one analyser of every class on first use. Only the holder of the window lease
// (a running scan or tree build) may change it or walk it.
RawAnalyserList& GetRawAnalyserRegistry();

// One analyser of every row of the table, in its order.
void CreateAllRawAnalysers(RawAnalyserList& list);
// Empties the list, then adds the analysers of every code in order (nothing for a null or empty selection).
void RefreshRawAnalyserRegistry(RawAnalyserList& list, const std::vector<uint32_t>* codes);
void AddRawAnalysersForTypes(RawAnalyserList& list, const std::vector<uint32_t>* codes);

// The analysers that serve one type code: those its rule names, else those of the rows with that class code,
// else the custom-signature analyser.
void CreateRawAnalysersForType(uint32_t code, RawAnalyserList& list);

// The type is served by the custom-signature analyser (no rule and no built-in row names it).
bool TypeUsesCustomSignatures(uint32_t code);
// A registry built from codes asks the users' signatures, so the custom types count as selected.
bool SelectionUsesCustomSignatures(const std::vector<uint32_t>& codes);

// The analysers of the class keep a measured length past the settings' maximum (long recordings and archives).
bool RawAnalyserKeepsLongLength(int classCode);
// A hit of the type is measured only by the tree build over the whole device, never in the scan's window.
bool RawTypeMeasuredOnlyOnDevice(uint32_t type);
// The header tests of the analysers that answer for the type, in table order; none for a type without one.
std::span<const RawHeaderTest> RawHeaderTestsOfType(uint32_t type);
// One analyser of every row of the family, in table order.
void CreateRawAnalysersOfFamily(RawFormatFamily family, RawAnalyserList& list);

// Which analysers of a registry may answer for a sector, told by a byte or two of it: a format whose files hold a
// known byte at a fixed offset is asked only about sectors that hold it there, in the registry's order, so the
// first analyser to answer is the one a walk over the whole registry finds. Valid while the registry is unchanged.
class RawAnalyserDispatch {
public:
    void Build(const RawAnalyserList& registry);
    // Built over exactly these analysers, in this order.
    bool IsOver(const RawAnalyserList& registry) const;

    // The first analyser, in registry order, for which ask(analyser) is true; null when none is.
    template <typename Ask>
    IRawFileAnalyser* FirstAnswering(SectorBytes sector, Ask&& ask) const {
        uint64_t candidates[kMaxWords];
        for (size_t w = 0; w < m_words; ++w) candidates[w] = m_always[w];
        for (const KeyTable& t : m_keys) {
            const uint64_t* mask = t.masks.data() + sector[t.offset] * m_words;
            for (size_t w = 0; w < m_words; ++w) candidates[w] |= mask[w];
        }
        for (size_t w = 0; w < m_words; ++w) {
            for (uint64_t bits = candidates[w]; bits != 0; bits &= bits - 1) {
                IRawFileAnalyser* analyser = m_analysers[w * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
                if (ask(*analyser)) return analyser;
            }
        }
        return nullptr;
    }

    // More analysers than this are walked one by one (the largest selection makes about a hundred).
    static constexpr size_t kMaxWords = 8;
    bool Fits() const { return m_words <= kMaxWords; }

private:
    struct KeyTable {
        size_t offset;
        std::vector<uint64_t> masks;  // 256 masks of m_words words, one a byte value
    };
    std::vector<IRawFileAnalyser*> m_analysers;
    std::vector<KeyTable> m_keys;
    std::vector<uint64_t> m_always;
    size_t m_words = 0;
};

// The first analyser of the list whose class code is code; null when there is none.
IRawFileAnalyser* FindRawAnalyser(const RawAnalyserList& list, int code);

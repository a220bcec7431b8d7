// The analyser registry: one process-wide list of analysers in probing order, rebuilt from the selected types.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "IRawFileAnalyser.h"

using RawAnalyserList = std::vector<std::unique_ptr<IRawFileAnalyser>>;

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

// The first analyser of the list whose class code is code; null when there is none.
IRawFileAnalyser* FindRawAnalyser(const RawAnalyserList& list, int code);

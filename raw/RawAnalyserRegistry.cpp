// Every analyser class in one table, in its fixed order, and the rule that maps a file type to its analysers.
#include "RawAnalyserRegistry.h"

#include <cstring>

#include "analysers/File3GPAnalyser.h"
#include "analysers/FileJPGAnalyser.h"
#include "analysers/FileMOVAnalyser.h"
#include "analysers/FileMP4Analyser.h"

namespace {

struct AnalyserClass {
    const char* name;  // the format part of the class name
    int code;          // the class code each object of it carries
    std::unique_ptr<IRawFileAnalyser> (*create)();
};

template <typename T>
std::unique_ptr<IRawFileAnalyser> Make() {
    return std::make_unique<T>();
}

// Alphabetical by format, the custom-signature analyser last. A class of a format joins here, in its place.
const AnalyserClass kAnalyserClasses[] = {
    {"3GP", 2, Make<File3GPAnalyser>},
    {"JPG", 40, Make<FileJPGAnalyser>},
    {"MOV", 48, Make<FileMOVAnalyser>},
    {"MP4", 50, Make<FileMP4Analyser>},
};

// Types served by other classes than the one of their own code (or by several); every other code in 1 to 84
// that is no class's code, and every code outside, is a custom signature.
struct TypeRule {
    uint32_t code;
    const char* classes[2];
};
const TypeRule kTypeRules[] = {
    {37, {"HTM", "UnicodeHTM"}},
    {3, {"OLE"}},  {42, {"OLE"}}, {47, {"OLE"}}, {51, {"OLE"}}, {55, {"OLE"}},
    {59, {"OLE"}}, {61, {"OLE"}}, {65, {"OLE"}}, {76, {"OLE"}}, {82, {"OLE"}},
    {24, {"OLE", "LowDoc"}},
    {71, {"OLE", "WPD"}}, {78, {"OLE", "WPD"}}, {79, {"OLE", "WPD"}},
    {4, {"RIFF"}}, {10, {"RIFF"}}, {13, {"RIFF"}}, {15, {"RIFF"}}, {16, {"RIFF"}}, {20, {"RIFF"}}, {77, {"RIFF"}},
    {21, {"ICO"}},
    {5, {"PDF"}},
    {23, {}},
    {30, {}},
};

// The class codes of every format class, also of those not in the table yet.
const uint32_t kClassCodes[] = {1,  2,  6,  7,  9,  11, 12, 14, 17, 18, 19, 22, 26, 27, 28, 29, 31,
                                33, 34, 35, 36, 39, 40, 41, 43, 44, 45, 46, 48, 49, 50, 53, 54, 56,
                                57, 58, 62, 63, 64, 66, 67, 68, 70, 72, 73, 74, 75, 80, 81, 84};

void AppendClass(const char* name, RawAnalyserList& list) {
    for (const AnalyserClass& c : kAnalyserClasses) {
        if (std::strcmp(c.name, name) == 0) {
            list.push_back(c.create());
            return;
        }
    }
}

void AppendClassOfCode(uint32_t code, RawAnalyserList& list) {
    for (const AnalyserClass& c : kAnalyserClasses) {
        if (c.code == static_cast<int>(code)) {
            list.push_back(c.create());
            return;
        }
    }
}

bool IsClassCode(uint32_t code) {
    for (uint32_t c : kClassCodes) {
        if (c == code) return true;
    }
    return false;
}

}  // namespace

RawAnalyserList& GetRawAnalyserRegistry() {
    static RawAnalyserList registry = [] {
        RawAnalyserList list;
        CreateAllRawAnalysers(list);
        return list;
    }();
    return registry;
}

void CreateAllRawAnalysers(RawAnalyserList& list) {
    for (const AnalyserClass& c : kAnalyserClasses) list.push_back(c.create());
    AppendClass("Custom", list);
}

void RefreshRawAnalyserRegistry(RawAnalyserList& list, const std::vector<uint32_t>* codes) {
    list.clear();
    AddRawAnalysersForTypes(list, codes);
}

void AddRawAnalysersForTypes(RawAnalyserList& list, const std::vector<uint32_t>* codes) {
    if (codes == nullptr) return;
    for (uint32_t code : *codes) CreateRawAnalysersForType(code, list);
}

void CreateRawAnalysersForType(uint32_t code, RawAnalyserList& list) {
    if (IsClassCode(code)) {
        AppendClassOfCode(code, list);
        return;
    }
    for (const TypeRule& rule : kTypeRules) {
        if (rule.code != code) continue;
        for (const char* name : rule.classes) {
            if (name != nullptr) AppendClass(name, list);
        }
        return;
    }
    AppendClass("Custom", list);
}

IRawFileAnalyser* FindRawAnalyser(const RawAnalyserList& list, int code) {
    for (const auto& analyser : list) {
        if (analyser->typeCode == code) return analyser.get();
    }
    return nullptr;
}

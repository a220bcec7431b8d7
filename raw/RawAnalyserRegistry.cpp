// Every analyser in one ordered table, one row a format, and the rule that maps a file type to its analysers.
#include "RawAnalyserRegistry.h"

#include <cstring>

#include "analysers/File3GPAnalyser.h"
#include "analysers/FileCABAnalyser.h"
#include "analysers/FileGZAnalyser.h"
#include "analysers/FileJPGAnalyser.h"
#include "analysers/FileLZHAnalyser.h"
#include "analysers/FileLowDocAnalyser.h"
#include "analysers/FileMOVAnalyser.h"
#include "analysers/FileMP4Analyser.h"
#include "analysers/FileOLEAnalyser.h"
#include "analysers/FileRARAnalyser.h"
#include "analysers/FileTARAnalyser.h"
#include "analysers/FileWPDAnalyser.h"
#include "analysers/FileZIPAnalyser.h"
#include "engine/model/RawFileType.h"

namespace {

struct RawAnalyserRow {
    const char* name;  // the format part of the class name, File<name>Analyser
    int code;          // the class code every analyser of the row carries
    std::unique_ptr<IRawFileAnalyser> (*create)(int code);
};

template <typename T>
std::unique_ptr<IRawFileAnalyser> Make(int code) {
    return std::make_unique<T>(code);
}

// The probing order of a scan of every type: alphabetical by format, the custom-signature analyser (class code
// kCustomSignatureClass) last. A new format is one analyser file and one row here, in its place.
constexpr int kCustomSignatureClass = -1;
const RawAnalyserRow kAnalyserRows[] = {
    {"3GP", kRawType3gp, Make<File3GPAnalyser>},
    {"CAB", kRawTypeCab, Make<FileCABAnalyser>},
    {"GZ", kRawTypeGz, Make<FileGZAnalyser>},
    {"JPG", kRawTypeJpg, Make<FileJPGAnalyser>},
    {"LowDoc", kRawTypeDoc, Make<FileLowDocAnalyser>},
    {"LZH", kRawTypeLzh, Make<FileLZHAnalyser>},
    {"MOV", kRawTypeMov, Make<FileMOVAnalyser>},
    {"MP4", kRawTypeMp4, Make<FileMP4Analyser>},
    {"OLE", kRawTypeOle, Make<FileOLEAnalyser>},
    {"RAR", kRawTypeRar, Make<FileRARAnalyser>},
    {"TAR", kRawTypeTar, Make<FileTARAnalyser>},
    {"WPD", kRawTypeWpd, Make<FileWPDAnalyser>},
    {"ZIP", kRawTypeZip, Make<FileZIPAnalyser>},
};

// Types served by other analysers than those of their own code, in the order given (an empty list: by none).
// A type no rule and no row's code serves is a custom signature.
struct TypeRule {
    uint32_t code;
    const char* rows[2];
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

void AppendRowNamed(const char* name, RawAnalyserList& list) {
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (std::strcmp(row.name, name) == 0) {
            list.push_back(row.create(row.code));
            return;
        }
    }
}

// Appends one analyser of every row whose class code is code; false when there is none.
bool AppendRowsOfCode(int code, RawAnalyserList& list) {
    bool any = false;
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.code != code) continue;
        list.push_back(row.create(row.code));
        any = true;
    }
    return any;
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
    for (const RawAnalyserRow& row : kAnalyserRows) list.push_back(row.create(row.code));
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
    for (const TypeRule& rule : kTypeRules) {
        if (rule.code != code) continue;
        for (const char* name : rule.rows) {
            if (name != nullptr) AppendRowNamed(name, list);
        }
        return;
    }
    if (code <= kBuiltInTypeCount && AppendRowsOfCode(static_cast<int>(code), list)) return;
    AppendRowsOfCode(kCustomSignatureClass, list);
}

IRawFileAnalyser* FindRawAnalyser(const RawAnalyserList& list, int code) {
    for (const auto& analyser : list) {
        if (analyser->typeCode == code) return analyser.get();
    }
    return nullptr;
}

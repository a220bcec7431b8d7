// Every analyser in one ordered table, one row a format, and the rule that maps a file type to its analysers.
#include "RawAnalyserRegistry.h"

#include <cstring>
#include <string_view>
#include <typeinfo>

#include "CustomFileAnalyser.h"
#include "analysers/File3DSAnalyser.h"
#include "analysers/File3GPAnalyser.h"
#include "analysers/FileAIFAnalyser.h"
#include "analysers/FileAPEAnalyser.h"
#include "analysers/FileAUAnalyser.h"
#include "analysers/FileBMPAnalyser.h"
#include "analysers/FileCABAnalyser.h"
#include "analysers/FileCHMAnalyser.h"
#include "analysers/FileCPTAnalyser.h"
#include "analysers/FileCR2Analyser.h"
#include "analysers/FileCRWAnalyser.h"
#include "analysers/FileDBXAnalyser.h"
#include "analysers/FileDWGAnalyser.h"
#include "analysers/FileDXFAnalyser.h"
#include "analysers/FileEMFAnalyser.h"
#include "analysers/FileEPSAnalyser.h"
#include "analysers/FileFH11Analyser.h"
#include "analysers/FileFLVAnalyser.h"
#include "analysers/FileGIFAnalyser.h"
#include "analysers/FileGZAnalyser.h"
#include "analysers/FileHLPAnalyser.h"
#include "analysers/FileHTMAnalyser.h"
#include "analysers/FileICOAnalyser.h"
#include "analysers/FileJPGAnalyser.h"
#include "analysers/FileLZHAnalyser.h"
#include "analysers/FileLowDocAnalyser.h"
#include "analysers/FileMDBAnalyser.h"
#include "analysers/FileMIDAnalyser.h"
#include "analysers/FileMKVAnalyser.h"
#include "analysers/FileMNYAnalyser.h"
#include "analysers/FileMOVAnalyser.h"
#include "analysers/FileMP3Analyser.h"
#include "analysers/FileMP4Analyser.h"
#include "analysers/FileMTSAnalyser.h"
#include "analysers/FileNEFAnalyser.h"
#include "analysers/FileOLEAnalyser.h"
#include "analysers/FileONEAnalyser.h"
#include "analysers/FilePDFAnalyser.h"
#include "analysers/FilePNGAnalyser.h"
#include "analysers/FilePSDAnalyser.h"
#include "analysers/FilePSPAnalyser.h"
#include "analysers/FilePSTAnalyser.h"
#include "analysers/FileRARAnalyser.h"
#include "analysers/FileRIFFAnalyser.h"
#include "analysers/FileRMAnalyser.h"
#include "analysers/FileRTFAnalyser.h"
#include "analysers/FileSWFAnalyser.h"
#include "analysers/FileTARAnalyser.h"
#include "analysers/FileTIFAnalyser.h"
#include "analysers/FileTTFAnalyser.h"
#include "analysers/FileUnicodeHTMAnalyser.h"
#include "analysers/FileWMFAnalyser.h"
#include "analysers/FileWMVAnalyser.h"
#include "analysers/FileWPDAnalyser.h"
#include "analysers/FileZIPAnalyser.h"
#include "engine/model/RawFileType.h"

namespace {

// A byte that every file of a format holds at one offset: its Identify refuses a sector holding none of bytes there.
struct SignatureKey {
    size_t offset;
    std::string_view bytes;  // empty: the format is asked about every sector
};

struct RawAnalyserRow {
    const char* name;  // the format part of the class name, File<name>Analyser
    int code;          // the class code every analyser of the row carries
    std::unique_ptr<IRawFileAnalyser> (*create)(int code);
    bool (*isClass)(const IRawFileAnalyser& analyser);
    SignatureKey key;
};

template <typename T>
std::unique_ptr<IRawFileAnalyser> Make(int code) {
    return std::make_unique<T>(code);
}

template <typename T>
bool IsClass(const IRawFileAnalyser& analyser) {
    return typeid(analyser) == typeid(T);
}

constexpr std::string_view Zero("\0", 1);
constexpr size_t kAnyOffset = 0;

// The probing order of a scan of every type: alphabetical by format, the custom-signature analyser (class code
// kCustomSignatureClass) last. A new format is one analyser file and one row here, in its place, with a byte its
// files always hold (the dispatch asks its analyser about no sector without it).
constexpr int kCustomSignatureClass = -1;
const RawAnalyserRow kAnalyserRows[] = {
    {"3DS", kRawType3ds, Make<File3DSAnalyser>, IsClass<File3DSAnalyser>, {0, "M"}},
    {"3GP", kRawType3gp, Make<File3GPAnalyser>, IsClass<File3GPAnalyser>, {4, "fF"}},
    {"AIF", kRawTypeAif, Make<FileAIFAnalyser>, IsClass<FileAIFAnalyser>, {0, "F"}},
    {"APE", kRawTypeApe, Make<FileAPEAnalyser>, IsClass<FileAPEAnalyser>, {0, "M"}},
    {"AU", kRawTypeAu, Make<FileAUAnalyser>, IsClass<FileAUAnalyser>, {0, "."}},
    {"BMP", kRawTypeBmp, Make<FileBMPAnalyser>, IsClass<FileBMPAnalyser>, {0, "B"}},
    {"CAB", kRawTypeCab, Make<FileCABAnalyser>, IsClass<FileCABAnalyser>, {0, "M"}},
    {"CHM", kRawTypeChm, Make<FileCHMAnalyser>, IsClass<FileCHMAnalyser>, {0, "I"}},
    {"CPT", kRawTypeCpt, Make<FileCPTAnalyser>, IsClass<FileCPTAnalyser>, {0, "C"}},
    {"CR2", kRawTypeCr2, Make<FileCR2Analyser>, IsClass<FileCR2Analyser>, {0, "IM"}},
    {"CRW", kRawTypeCrw, Make<FileCRWAnalyser>, IsClass<FileCRWAnalyser>, {0, "I"}},
    {"DBX", kRawTypeDbx, Make<FileDBXAnalyser>, IsClass<FileDBXAnalyser>, {0, "\xCF" "J"}},
    {"DWG", kRawTypeDwg, Make<FileDWGAnalyser>, IsClass<FileDWGAnalyser>, {0, "A"}},
    {"DXF", kRawTypeDxf, Make<FileDXFAnalyser>, IsClass<FileDXFAnalyser>, {0, " "}},
    {"EMF", kRawTypeEmf, Make<FileEMFAnalyser>, IsClass<FileEMFAnalyser>, {40, " "}},
    {"EPS", kRawTypeEps, Make<FileEPSAnalyser>, IsClass<FileEPSAnalyser>, {0, "\xC5"}},
    {"FH11", kRawTypeFh11, Make<FileFH11Analyser>, IsClass<FileFH11Analyser>, {0, "\x1C"}},
    {"FLV", kRawTypeFlv, Make<FileFLVAnalyser>, IsClass<FileFLVAnalyser>, {0, "F"}},
    {"GIF", kRawTypeGif, Make<FileGIFAnalyser>, IsClass<FileGIFAnalyser>, {0, "G"}},
    {"GZ", kRawTypeGz, Make<FileGZAnalyser>, IsClass<FileGZAnalyser>, {0, "\x1F"}},
    {"HLP", kRawTypeHlp, Make<FileHLPAnalyser>, IsClass<FileHLPAnalyser>, {0, "\x3F"}},
    {"HTM", kRawTypeHtm, Make<FileHTMAnalyser>, IsClass<FileHTMAnalyser>, {0, "<"}},
    {"ICO", kRawTypeIco, Make<FileICOAnalyser>, IsClass<FileICOAnalyser>, {0, Zero}},
    {"JPG", kRawTypeJpg, Make<FileJPGAnalyser>, IsClass<FileJPGAnalyser>, {0, "\xFF"}},
    {"LZH", kRawTypeLzh, Make<FileLZHAnalyser>, IsClass<FileLZHAnalyser>, {2, "-"}},
    {"LowDoc", kRawTypeDoc, Make<FileLowDocAnalyser>, IsClass<FileLowDocAnalyser>, {0, "\xDB\x94"}},
    {"MDB", kRawTypeMdb, Make<FileMDBAnalyser>, IsClass<FileMDBAnalyser>, {0, Zero}},
    {"MID", kRawTypeMid, Make<FileMIDAnalyser>, IsClass<FileMIDAnalyser>, {0, "M"}},
    {"MKV", kRawTypeMkv, Make<FileMKVAnalyser>, IsClass<FileMKVAnalyser>, {0, "\x1A"}},
    {"MNY", kRawTypeMny, Make<FileMNYAnalyser>, IsClass<FileMNYAnalyser>, {4, "M"}},
    {"MOV", kRawTypeMov, Make<FileMOVAnalyser>, IsClass<FileMOVAnalyser>, {4, "mf"}},
    {"MP3", kRawTypeMp3, Make<FileMP3Analyser>, IsClass<FileMP3Analyser>, {0, "I"}},
    {"MP4", kRawTypeMp4, Make<FileMP4Analyser>, IsClass<FileMP4Analyser>, {4, "fF"}},
    {"MTS", kRawTypeMts, Make<FileMTSAnalyser>, IsClass<FileMTSAnalyser>, {4, "\x47"}},
    {"NEF", kRawTypeNef, Make<FileNEFAnalyser>, IsClass<FileNEFAnalyser>, {0, "IM"}},
    {"OLE", kRawTypeOle, Make<FileOLEAnalyser>, IsClass<FileOLEAnalyser>, {0, "\xD0"}},
    {"ONE", kRawTypeOne, Make<FileONEAnalyser>, IsClass<FileONEAnalyser>, {0, "\xE4"}},
    {"PDF", kRawTypePdf, Make<FilePDFAnalyser>, IsClass<FilePDFAnalyser>, {0, "%"}},
    {"PNG", kRawTypePng, Make<FilePNGAnalyser>, IsClass<FilePNGAnalyser>, {0, "\x89"}},
    {"PSD", kRawTypePsd, Make<FilePSDAnalyser>, IsClass<FilePSDAnalyser>, {0, "8"}},
    {"PSP", kRawTypePsp, Make<FilePSPAnalyser>, IsClass<FilePSPAnalyser>, {0, "P"}},
    {"PST", kRawTypePst, Make<FilePSTAnalyser>, IsClass<FilePSTAnalyser>, {0, "!"}},
    {"RAR", kRawTypeRar, Make<FileRARAnalyser>, IsClass<FileRARAnalyser>, {0, "R"}},
    {"RIFF", kRawTypeRiff, Make<FileRIFFAnalyser>, IsClass<FileRIFFAnalyser>, {0, "R"}},
    {"RM", kRawTypeRm, Make<FileRMAnalyser>, IsClass<FileRMAnalyser>, {0, "."}},
    {"RTF", kRawTypeRtf, Make<FileRTFAnalyser>, IsClass<FileRTFAnalyser>, {0, "{"}},
    {"SWF", kRawTypeSwf, Make<FileSWFAnalyser>, IsClass<FileSWFAnalyser>, {0, "FC"}},
    {"TAR", kRawTypeTar, Make<FileTARAnalyser>, IsClass<FileTARAnalyser>, {257, "u"}},
    {"TIF", kRawTypeTif, Make<FileTIFAnalyser>, IsClass<FileTIFAnalyser>, {0, "IM"}},
    {"TTF", kRawTypeTtf, Make<FileTTFAnalyser>, IsClass<FileTTFAnalyser>, {0, Zero}},
    {"UnicodeHTM", kRawTypeHtm, Make<FileUnicodeHTMAnalyser>, IsClass<FileUnicodeHTMAnalyser>, {0, "\xFF"}},
    {"WMF", kRawTypeWmf, Make<FileWMFAnalyser>, IsClass<FileWMFAnalyser>, {0, "\x01"}},
    {"WMV", kRawTypeWmv, Make<FileWMVAnalyser>, IsClass<FileWMVAnalyser>, {0, "\x30"}},
    {"WPD", kRawTypeWpd, Make<FileWPDAnalyser>, IsClass<FileWPDAnalyser>, {0, "\xFF"}},
    {"ZIP", kRawTypeZip, Make<FileZIPAnalyser>, IsClass<FileZIPAnalyser>, {0, "P"}},
    {"Custom", kCustomSignatureClass, Make<CustomFileAnalyser>, IsClass<CustomFileAnalyser>, {kAnyOffset, {}}},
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

bool TypeUsesCustomSignatures(uint32_t code) {
    for (const TypeRule& rule : kTypeRules) {
        if (rule.code == code) return false;
    }
    if (code > kBuiltInTypeCount) return true;
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.code == static_cast<int>(code)) return false;
    }
    return true;
}

bool SelectionUsesCustomSignatures(const std::vector<uint32_t>& codes) {
    for (uint32_t code : codes) {
        if (TypeUsesCustomSignatures(code)) return true;
    }
    return false;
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

namespace {

// The row of an analyser object; null for a class no row makes.
const RawAnalyserRow* RowOf(const IRawFileAnalyser& analyser) {
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.isClass(analyser)) return &row;
    }
    return nullptr;
}

}  // namespace

void RawAnalyserDispatch::Build(const RawAnalyserList& registry) {
    m_analysers.clear();
    m_keys.clear();
    m_words = (registry.size() + 63) / 64;
    m_always.assign(m_words, 0);
    for (size_t i = 0; i < registry.size(); ++i) {
        IRawFileAnalyser* analyser = registry[i].get();
        m_analysers.push_back(analyser);
        const uint64_t bit = uint64_t{1} << (i % 64);
        if (const auto* custom = dynamic_cast<const CustomFileAnalyser*>(analyser)) {
            // Without signatures it answers no sector; with them any sector may match.
            if (custom->Signatures().Count() != 0) m_always[i / 64] |= bit;
            continue;
        }
        const RawAnalyserRow* row = RowOf(*analyser);
        if (row == nullptr || row->key.bytes.empty()) {
            m_always[i / 64] |= bit;
            continue;
        }
        KeyTable* table = nullptr;
        for (KeyTable& t : m_keys) {
            if (t.offset == row->key.offset) table = &t;
        }
        if (table == nullptr) {
            m_keys.push_back(KeyTable{row->key.offset, std::vector<uint64_t>(256 * m_words, 0)});
            table = &m_keys.back();
        }
        for (char c : row->key.bytes) table->masks[static_cast<uint8_t>(c) * m_words + i / 64] |= bit;
    }
}

bool RawAnalyserDispatch::IsOver(const RawAnalyserList& registry) const {
    if (registry.size() != m_analysers.size()) return false;
    for (size_t i = 0; i < registry.size(); ++i) {
        if (registry[i].get() != m_analysers[i]) return false;
    }
    return true;
}

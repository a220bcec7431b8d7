// Every analyser in one ordered table, one row a format, and the rule that maps a file type to its analysers.
#include "RawAnalyserRegistry.h"

#include <span>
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

// What the table needs of an analyser class; a class with a signature test for deleted files' first sectors
// names it HeaderMatches and lists the types it answers for in kHeaderTypes.
struct AnalyserClass {
    std::unique_ptr<IRawFileAnalyser> (*create)(int code);
    bool (*isClass)(const IRawFileAnalyser& analyser);
    RawHeaderTest header = nullptr;
    std::span<const RawFileType> headerTypes = {};
};

template <typename T>
std::unique_ptr<IRawFileAnalyser> Make(int code) {
    return std::make_unique<T>(code);
}

template <typename T>
bool IsClass(const IRawFileAnalyser& analyser) {
    return typeid(analyser) == typeid(T);
}

template <typename T>
constexpr AnalyserClass Of() {
    if constexpr (requires { T::kHeaderTypes; }) {
        return {Make<T>, IsClass<T>, T::HeaderMatches, T::kHeaderTypes};
    } else {
        return {Make<T>, IsClass<T>};
    }
}

// How a measured length is bounded.
constexpr uint8_t kCutToMaximum = 0;
constexpr uint8_t kKeepsLongLength = 1;   // kept past the settings' maximum
constexpr uint8_t kMeasuredOnDevice = 2;  // the hits' types are measured only over the whole device

struct RawAnalyserRow {
    const char* name;  // the format part of the class name, File<name>Analyser
    int code;          // the class code every analyser of the row carries
    AnalyserClass analyser;
    SignatureKey key;
    RawFormatFamily family;
    uint8_t length = kCutToMaximum;
    // Types the scan runs the row for beside its own code, before the rows of the type's own code.
    std::span<const RawFileType> serves = {};
};

using F = RawFormatFamily;
constexpr std::string_view Zero("\0", 1);
constexpr size_t kAnyOffset = 0;

constexpr RawFileType kIcoServes[] = {kRawTypeCur};
constexpr RawFileType kOleServes[] = {kRawTypeAdp, kRawTypeDoc, kRawTypeMax, kRawTypeMof, kRawTypeMpp,
                                      kRawTypePpt, kRawTypePub, kRawTypeQpw, kRawTypeShw, kRawTypeVsd,
                                      kRawTypeWpd, kRawTypeWpg, kRawTypeXls};
constexpr RawFileType kPdfServes[] = {kRawTypeAi};
constexpr RawFileType kRiffServes[] = {kRawTypeAni, kRawTypeAvi, kRawTypeCdr, kRawTypeClk,
                                       kRawTypeCmx, kRawTypeCsl, kRawTypeWav};
constexpr RawFileType kWpdServes[] = {kRawTypeShw, kRawTypeWpg};
// Built-in types no analyser carves (and no custom signature serves).
constexpr RawFileType kUncarvedTypes[] = {kRawTypeDll, kRawTypeExe};

// The probing order of a scan of every type: alphabetical by format, the custom-signature analyser (class code
// kCustomSignatureClass) last. A new format is one analyser file and one row here, in its place, with a byte its
// files always hold (the dispatch asks its analyser about no sector without it), its fuzz family, and where they
// apply its length rule and the further types it serves.
constexpr int kCustomSignatureClass = -1;
const RawAnalyserRow kAnalyserRows[] = {
    {"3DS", kRawType3ds, Of<File3DSAnalyser>(), {0, "M"}, F::kDrawings},
    {"3GP", kRawType3gp, Of<File3GPAnalyser>(), {4, "fF"}, F::kNone, kKeepsLongLength | kMeasuredOnDevice},
    {"AIF", kRawTypeAif, Of<FileAIFAnalyser>(), {0, "F"}, F::kAudioVideo},
    {"APE", kRawTypeApe, Of<FileAPEAnalyser>(), {0, "M"}, F::kAudioVideo, kMeasuredOnDevice},
    {"AU", kRawTypeAu, Of<FileAUAnalyser>(), {0, "."}, F::kAudioVideo},
    {"BMP", kRawTypeBmp, Of<FileBMPAnalyser>(), {0, "B"}, F::kPictures},
    {"CAB", kRawTypeCab, Of<FileCABAnalyser>(), {0, "M"}, F::kContainers},
    {"CHM", kRawTypeChm, Of<FileCHMAnalyser>(), {0, "I"}, F::kDocuments},
    {"CPT", kRawTypeCpt, Of<FileCPTAnalyser>(), {0, "C"}, F::kPictures},
    {"CR2", kRawTypeCr2, Of<FileCR2Analyser>(), {0, "IM"}, F::kPictures},
    {"CRW", kRawTypeCrw, Of<FileCRWAnalyser>(), {0, "I"}, F::kPictures},
    {"DBX", kRawTypeDbx, Of<FileDBXAnalyser>(), {0, "\xCF" "J"}, F::kDocuments},
    {"DWG", kRawTypeDwg, Of<FileDWGAnalyser>(), {0, "A"}, F::kDrawings},
    {"DXF", kRawTypeDxf, Of<FileDXFAnalyser>(), {0, " 09"}, F::kDrawings},
    {"EMF", kRawTypeEmf, Of<FileEMFAnalyser>(), {40, " "}, F::kDrawings},
    {"EPS", kRawTypeEps, Of<FileEPSAnalyser>(), {0, "\xC5"}, F::kDrawings},
    {"FH11", kRawTypeFh11, Of<FileFH11Analyser>(), {0, "\x1C"}, F::kDrawings},
    {"FLV", kRawTypeFlv, Of<FileFLVAnalyser>(), {0, "F"}, F::kAudioVideo, kKeepsLongLength},
    {"GIF", kRawTypeGif, Of<FileGIFAnalyser>(), {0, "G"}, F::kPictures},
    {"GZ", kRawTypeGz, Of<FileGZAnalyser>(), {0, "\x1F"}, F::kContainers},
    {"HLP", kRawTypeHlp, Of<FileHLPAnalyser>(), {0, "\x3F"}, F::kDocuments},
    {"HTM", kRawTypeHtm, Of<FileHTMAnalyser>(), {0, "<"}, F::kDocuments},
    {"ICO", kRawTypeIco, Of<FileICOAnalyser>(), {0, Zero}, F::kPictures, kCutToMaximum, kIcoServes},
    {"JPG", kRawTypeJpg, Of<FileJPGAnalyser>(), {0, "\xFF"}, F::kNone},
    {"LZH", kRawTypeLzh, Of<FileLZHAnalyser>(), {2, "-"}, F::kContainers},
    {"LowDoc", kRawTypeDoc, Of<FileLowDocAnalyser>(), {0, "\xDB\x94"}, F::kContainers},
    {"MDB", kRawTypeMdb, Of<FileMDBAnalyser>(), {0, Zero}, F::kDocuments},
    {"MID", kRawTypeMid, Of<FileMIDAnalyser>(), {0, "M"}, F::kAudioVideo},
    {"MKV", kRawTypeMkv, Of<FileMKVAnalyser>(), {0, "\x1A"}, F::kAudioVideo, kKeepsLongLength},
    {"MNY", kRawTypeMny, Of<FileMNYAnalyser>(), {4, "M"}, F::kDocuments},
    {"MOV", kRawTypeMov, Of<FileMOVAnalyser>(), {4, "mfw"}, F::kNone, kKeepsLongLength | kMeasuredOnDevice},
    {"MP3", kRawTypeMp3, Of<FileMP3Analyser>(), {0, "I\xFF"}, F::kAudioVideo},
    {"MP4", kRawTypeMp4, Of<FileMP4Analyser>(), {4, "fF"}, F::kNone, kKeepsLongLength | kMeasuredOnDevice},
    {"MTS", kRawTypeMts, Of<FileMTSAnalyser>(), {4, "\x47"}, F::kAudioVideo, kKeepsLongLength | kMeasuredOnDevice},
    {"NEF", kRawTypeNef, Of<FileNEFAnalyser>(), {0, "IM"}, F::kPictures},
    {"OLE", kRawTypeOle, Of<FileOLEAnalyser>(), {0, "\xD0"}, F::kContainers, kCutToMaximum, kOleServes},
    {"ONE", kRawTypeOne, Of<FileONEAnalyser>(), {0, "\xE4"}, F::kDocuments},
    {"PDF", kRawTypePdf, Of<FilePDFAnalyser>(), {0, "%"}, F::kDocuments, kCutToMaximum, kPdfServes},
    {"PNG", kRawTypePng, Of<FilePNGAnalyser>(), {0, "\x89"}, F::kPictures},
    {"PSD", kRawTypePsd, Of<FilePSDAnalyser>(), {0, "8"}, F::kPictures},
    {"PSP", kRawTypePsp, Of<FilePSPAnalyser>(), {0, "P"}, F::kPictures},
    {"PST", kRawTypePst, Of<FilePSTAnalyser>(), {0, "!"}, F::kDocuments},
    {"RAR", kRawTypeRar, Of<FileRARAnalyser>(), {0, "R"}, F::kContainers, kKeepsLongLength},
    {"RIFF", kRawTypeRiff, Of<FileRIFFAnalyser>(), {0, "R"}, F::kAudioVideo, kCutToMaximum, kRiffServes},
    {"RM", kRawTypeRm, Of<FileRMAnalyser>(), {0, "."}, F::kAudioVideo, kKeepsLongLength},
    {"RTF", kRawTypeRtf, Of<FileRTFAnalyser>(), {0, "{"}, F::kDocuments},
    {"SWF", kRawTypeSwf, Of<FileSWFAnalyser>(), {0, "FC"}, F::kAudioVideo},
    {"TAR", kRawTypeTar, Of<FileTARAnalyser>(), {257, "u"}, F::kContainers},
    {"TIF", kRawTypeTif, Of<FileTIFAnalyser>(), {0, "IM"}, F::kPictures},
    {"TTF", kRawTypeTtf, Of<FileTTFAnalyser>(), {0, Zero}, F::kDocuments},
    {"UnicodeHTM", kRawTypeHtm, Of<FileUnicodeHTMAnalyser>(), {0, "\xFF"}, F::kDocuments},
    {"WMF", kRawTypeWmf, Of<FileWMFAnalyser>(), {0, "\x01\xD7"}, F::kDrawings},
    {"WMV", kRawTypeWmv, Of<FileWMVAnalyser>(), {0, "\x30"}, F::kAudioVideo, kKeepsLongLength},
    {"WPD", kRawTypeWpd, Of<FileWPDAnalyser>(), {0, "\xFF"}, F::kContainers, kCutToMaximum, kWpdServes},
    {"ZIP", kRawTypeZip, Of<FileZIPAnalyser>(), {0, "P"}, F::kContainers},
    {"Custom", kCustomSignatureClass, Of<CustomFileAnalyser>(), {kAnyOffset, {}}, F::kNone},
};

bool Contains(std::span<const RawFileType> types, uint32_t type) {
    for (RawFileType t : types) {
        if (t == type) return true;
    }
    return false;
}

bool Serves(const RawAnalyserRow& row, uint32_t type) { return Contains(row.serves, type); }

void Append(const RawAnalyserRow& row, RawAnalyserList& list) { list.push_back(row.analyser.create(row.code)); }

// A type's analysers: the rows that serve it beside their own code, then the rows of its own code, each in table
// order (a compound file is tried before an old Word document). False when no row serves it.
bool AppendRowsForType(uint32_t type, RawAnalyserList* list) {
    bool any = false;
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (!Serves(row, type)) continue;
        if (list != nullptr) Append(row, *list);
        any = true;
    }
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.code != static_cast<int>(type)) continue;
        if (list != nullptr) Append(row, *list);
        any = true;
    }
    return any;
}

void AppendCustomRow(RawAnalyserList& list) {
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.code == kCustomSignatureClass) Append(row, list);
    }
}

bool RowCodeHasLength(int code, uint8_t rule) {
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.code == code && (row.length & rule) != 0) return true;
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
    for (const RawAnalyserRow& row : kAnalyserRows) Append(row, list);
}

void CreateRawAnalysersOfFamily(RawFormatFamily family, RawAnalyserList& list) {
    for (const RawAnalyserRow& row : kAnalyserRows) {
        if (row.family == family) Append(row, list);
    }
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
    if (Contains(kUncarvedTypes, code)) return false;
    return code > kBuiltInTypeCount || !AppendRowsForType(code, nullptr);
}

bool SelectionUsesCustomSignatures(const std::vector<uint32_t>& codes) {
    for (uint32_t code : codes) {
        if (TypeUsesCustomSignatures(code)) return true;
    }
    return false;
}

void CreateRawAnalysersForType(uint32_t code, RawAnalyserList& list) {
    if (Contains(kUncarvedTypes, code)) return;
    if (code <= kBuiltInTypeCount && AppendRowsForType(code, &list)) return;
    AppendCustomRow(list);
}

bool RawAnalyserKeepsLongLength(int classCode) { return RowCodeHasLength(classCode, kKeepsLongLength); }

bool RawTypeMeasuredOnlyOnDevice(uint32_t type) {
    // Asked for every hit the scan makes: the rows are read once.
    static const std::vector<bool> measured = [] {
        std::vector<bool> byType(kBuiltInTypeCount + 1);
        for (uint32_t t = 0; t <= kBuiltInTypeCount; ++t) byType[t] = RowCodeHasLength(static_cast<int>(t), kMeasuredOnDevice);
        return byType;
    }();
    return type < measured.size() && measured[type];
}

std::span<const RawHeaderTest> RawHeaderTestsOfType(uint32_t type) {
    static const std::vector<std::vector<RawHeaderTest>> tests = [] {
        std::vector<std::vector<RawHeaderTest>> byType(kBuiltInTypeCount + 1);
        for (const RawAnalyserRow& row : kAnalyserRows) {
            for (RawFileType t : row.analyser.headerTypes) byType[t].push_back(row.analyser.header);
        }
        return byType;
    }();
    if (type >= tests.size()) return {};
    return tests[type];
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
        if (row.analyser.isClass(analyser)) return &row;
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

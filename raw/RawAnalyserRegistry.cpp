// Every analyser in one ordered table, one row a format, and the rule that maps a file type to its analysers.
#include "RawAnalyserRegistry.h"

#include <cstring>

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
    {"3DS", kRawType3ds, Make<File3DSAnalyser>},
    {"3GP", kRawType3gp, Make<File3GPAnalyser>},
    {"AIF", kRawTypeAif, Make<FileAIFAnalyser>},
    {"APE", kRawTypeApe, Make<FileAPEAnalyser>},
    {"AU", kRawTypeAu, Make<FileAUAnalyser>},
    {"BMP", kRawTypeBmp, Make<FileBMPAnalyser>},
    {"CAB", kRawTypeCab, Make<FileCABAnalyser>},
    {"CHM", kRawTypeChm, Make<FileCHMAnalyser>},
    {"CPT", kRawTypeCpt, Make<FileCPTAnalyser>},
    {"CR2", kRawTypeCr2, Make<FileCR2Analyser>},
    {"CRW", kRawTypeCrw, Make<FileCRWAnalyser>},
    {"DBX", kRawTypeDbx, Make<FileDBXAnalyser>},
    {"DWG", kRawTypeDwg, Make<FileDWGAnalyser>},
    {"DXF", kRawTypeDxf, Make<FileDXFAnalyser>},
    {"EMF", kRawTypeEmf, Make<FileEMFAnalyser>},
    {"EPS", kRawTypeEps, Make<FileEPSAnalyser>},
    {"FH11", kRawTypeFh11, Make<FileFH11Analyser>},
    {"FLV", kRawTypeFlv, Make<FileFLVAnalyser>},
    {"GIF", kRawTypeGif, Make<FileGIFAnalyser>},
    {"GZ", kRawTypeGz, Make<FileGZAnalyser>},
    {"HLP", kRawTypeHlp, Make<FileHLPAnalyser>},
    {"HTM", kRawTypeHtm, Make<FileHTMAnalyser>},
    {"ICO", kRawTypeIco, Make<FileICOAnalyser>},
    {"JPG", kRawTypeJpg, Make<FileJPGAnalyser>},
    {"LZH", kRawTypeLzh, Make<FileLZHAnalyser>},
    {"LowDoc", kRawTypeDoc, Make<FileLowDocAnalyser>},
    {"MDB", kRawTypeMdb, Make<FileMDBAnalyser>},
    {"MID", kRawTypeMid, Make<FileMIDAnalyser>},
    {"MKV", kRawTypeMkv, Make<FileMKVAnalyser>},
    {"MNY", kRawTypeMny, Make<FileMNYAnalyser>},
    {"MOV", kRawTypeMov, Make<FileMOVAnalyser>},
    {"MP3", kRawTypeMp3, Make<FileMP3Analyser>},
    {"MP4", kRawTypeMp4, Make<FileMP4Analyser>},
    {"MTS", kRawTypeMts, Make<FileMTSAnalyser>},
    {"NEF", kRawTypeNef, Make<FileNEFAnalyser>},
    {"OLE", kRawTypeOle, Make<FileOLEAnalyser>},
    {"ONE", kRawTypeOne, Make<FileONEAnalyser>},
    {"PDF", kRawTypePdf, Make<FilePDFAnalyser>},
    {"PNG", kRawTypePng, Make<FilePNGAnalyser>},
    {"PSD", kRawTypePsd, Make<FilePSDAnalyser>},
    {"PSP", kRawTypePsp, Make<FilePSPAnalyser>},
    {"PST", kRawTypePst, Make<FilePSTAnalyser>},
    {"RAR", kRawTypeRar, Make<FileRARAnalyser>},
    {"RIFF", kRawTypeRiff, Make<FileRIFFAnalyser>},
    {"RM", kRawTypeRm, Make<FileRMAnalyser>},
    {"RTF", kRawTypeRtf, Make<FileRTFAnalyser>},
    {"SWF", kRawTypeSwf, Make<FileSWFAnalyser>},
    {"TAR", kRawTypeTar, Make<FileTARAnalyser>},
    {"TIF", kRawTypeTif, Make<FileTIFAnalyser>},
    {"TTF", kRawTypeTtf, Make<FileTTFAnalyser>},
    {"UnicodeHTM", kRawTypeHtm, Make<FileUnicodeHTMAnalyser>},
    {"WMF", kRawTypeWmf, Make<FileWMFAnalyser>},
    {"WMV", kRawTypeWmv, Make<FileWMVAnalyser>},
    {"WPD", kRawTypeWpd, Make<FileWPDAnalyser>},
    {"ZIP", kRawTypeZip, Make<FileZIPAnalyser>},
    {"Custom", kCustomSignatureClass, Make<CustomFileAnalyser>},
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

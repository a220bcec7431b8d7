// The one table of file-type codes and the extension lookups over it.
#include "RawFileType.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/AsciiCase.h"

namespace {

// Keeps one process-wide table of file types and finds the type that a file name's extension
// stands for. The built-in rows are copied from a constant list into g_table when the table is
// first asked for, while lookups by name use a separate map built once from the same list, so
// neither has to be set up before the other. Custom rows are added later under g_customRowsMutex.
// The map does not take them in, so a lookup by name yields built-in codes or 0.
struct BuiltInType {
    const char* extension;
    const char* description;
};

// Codes 0 to 84, kept exactly as users have always seen them.
constexpr BuiltInType kBuiltInTypes[kBuiltInTypeCount + 1] = {
    {"Raw", "Raw"},
    {"3DS", "3DS file"},
    {"3GP", "3GP Multimedia file"},
    {"ADP", "Access Project file"},
    {"ANI", "ANI file"},
    {"AI", "Adobe Illustrator file"},
    {"AIF", "Audio Interchange File"},
    {"APE", "APE"},
    {"ASF", "Audio Streaming Format file"},
    {"AU", "AU file"},
    {"AVI", "Audio Video Interleave file"},
    {"BMP", "Bitmap file"},
    {"CAB", "Cabinet file"},
    {"CDR", "COREL Darw file"},
    {"CHM", "CHM file"},
    {"CLK", "Corel Draw Corel RAVE Image file"},
    {"CMX", "Corel Draw Vector Image file"},
    {"CPT", "Corel Photo Paint Image file"},
    {"CR2", "Canon Raw 2"},
    {"CRW", "Canon Raw graphics file"},
    {"CSL", "CSL file"},
    {"CUR", "Cursor file"},
    {"DBX", "Outlook Express Email file"},
    {"DLL", "DLL file"},
    {"DOC", "Microsoft Word Document"},
    {"DOCX", "Microsoft Word XML Document"},
    {"DWG", "AutoCAD Drawing file"},
    {"DXF", "AutoCad DX File"},
    {"EMF", "Enhanced Metafile"},
    {"EPS", "Encapsulated Postscript file"},
    {"EXE", "EXE file"},
    {"FH11", "Freehand 10 file"},
    {"FLAC", "Free Lossless Audio Codec"},
    {"FLV", "Flash Video"},
    {"GIF", "GIF graphics file"},
    {"GZ", "GZIP compression file"},
    {"HLP", "Help file"},
    {"HTM", "HTML Documents file"},
    {"HTML", "HTML file format"},
    {"ICO", "Icon file"},
    {"JPG", "JPEG Graphics file"},
    {"LZH", "LZH compression file"},
    {"MAX", "3d Studio Max file"},
    {"MID", "Musical Instrument Digital Interface file"},
    {"MDB", "Access Database file"},
    {"MKV", "MKV file format"},
    {"MNY", "Microsoft Money file"},
    {"MOF", "MOF file"},
    {"MOV", "MOV Multimedia file"},
    {"MP3", "MP3 Music file"},
    {"MP4", "MP4 Multimedia file"},
    {"MPP", "Microsoft Project file"},
    {"M2TS", "MPEG2 Transport Stream"},
    {"MTS", "MPEG Transport Stream"},
    {"NEF", "Nikon Electric Film"},
    {"OLE", "Compound file"},
    {"ONE", "Microsoft OneNote file"},
    {"PDF", "Adobe Portable Document"},
    {"PNG", "Portable Network Graphic file"},
    {"PPT", "Microsoft PowerPoint Presentation file"},
    {"PPTX", "Microsoft PowerPoint Presentation XML file"},
    {"PUB", "Microsoft Publisher Document"},
    {"PSD", "Adobe Photoshop file"},
    {"PSP", "Paint Shop Pro file"},
    {"PST", "Outlook Email file"},
    {"QPW", "QuattroPro 7 File"},
    {"RAR", "RAR compression file"},
    {"RIFF", "RIFF Multimedia file"},
    {"RM", "RealMedia file format"},
    {"RMVB", "RealMedia Variable Bitrate"},
    {"RTF", "Rich Text Document"},
    {"SHW", "Corel Presentation File"},
    {"SWF", "ShockWave Flash file"},
    {"TAR", "TAR archive file"},
    {"TIF", "Tagged Image File"},
    {"TTF", "True Type Font file"},
    {"VSD", "Microsoft Visio Drawing"},
    {"WAV", "WAVE Multimedia file"},
    {"WPD", "WordPerfect file"},
    {"WPG", "WordPerfect Documents and Graphics v8"},
    {"WMF", "WMF Multimedia file"},
    {"WMV", "Windows Media Video"},
    {"XLS", "Microsoft Excel Documents"},
    {"XLSX", "Microsoft Excel XML Documents"},
    {"ZIP", "Zip compression file"},
};

// The named codes are the rows of their extensions.
constexpr bool RowIs(RawFileType code, std::string_view extension) { return kBuiltInTypes[code].extension == extension; }
// Stops the build when an inserted or moved row shifts one of these codes; the codes not listed
// here are not checked.
static_assert(RowIs(kRawType3ds, "3DS") && RowIs(kRawType3gp, "3GP") && RowIs(kRawTypeJpg, "JPG") &&
              RowIs(kRawTypeMov, "MOV") && RowIs(kRawTypeMp4, "MP4") && RowIs(kRawTypeZip, "ZIP"));

// Static storage starts as zeros, so an unused row has an empty extension, which is how
// RegisterCustomRawType recognises a free one.
RawFileTypeRow g_table[kRawFileTypeRows];
// Guards the custom rows: the scan registers them while other threads read the table.
std::mutex g_customRowsMutex;

void FillBuiltInRows() {
    for (uint32_t code = 0; code <= kBuiltInTypeCount; ++code) {
        // Copying one byte less than the field leaves its last zero in place, so the text stays
        // terminated; "DOCX" just fits.
        std::strncpy(g_table[code].extension, kBuiltInTypes[code].extension, sizeof g_table[code].extension - 1);
        std::strncpy(g_table[code].description, kBuiltInTypes[code].description, sizeof g_table[code].description - 1);
    }
}

// Orders keys with a to z folded to upper case, so "jpg" and "JPG" are the same key. Other
// characters compare by their plain value.
struct CaseFoldLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - (u'a' - u'A') : a[i];
            const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - (u'a' - u'A') : b[i];
            if (x != y) return x < y;
        }
        // When one key is the beginning of the other, the shorter comes first, which keeps "HTM"
        // and "HTML" apart.
        return a.size() < b.size();
    }
};

using ExtensionMap = std::map<std::u16string, uint16_t, CaseFoldLess>;

const ExtensionMap& Extensions() {
    static const ExtensionMap map = [] {
        ExtensionMap m;
        // Starts at 1 because code 0 means no type; a name ending in ".raw" therefore gets 0 by
        // not being found.
        for (uint16_t code = 1; code <= kBuiltInTypeCount; ++code) {
            std::u16string key;
            for (const char* p = kBuiltInTypes[code].extension; *p != 0; ++p) key.push_back(static_cast<unsigned char>(*p));
            m.emplace(std::move(key), code);
        }
        return m;
    }();
    return map;
}

template <typename Char>
uint16_t Lookup(const Char* name, size_t nameLength) {
    if (name == nullptr || nameLength <= 2) return 0;
    // The scan stops one past the last dot, or at 0 when there is none. For "a.jpg" it stops at 2,
    // the decrement makes that 1, and the extension length is 5 - 1 - 1 = 3.
    size_t dot = nameLength;
    while (dot > 0 && name[dot - 1] != '.') --dot;
    if (dot == 0) return 0;   // no dot
    --dot;
    if (dot == 0) return 0;   // the dot is the first character
    const size_t extLength = nameLength - dot - 1;
    // Longer extensions cannot be in the map, so no key is built for them. A name ending in a dot
    // passes with an empty key and finds nothing.
    if (extLength > kMaxExtensionLength) return 0;
    std::u16string key;
    // Going through the unsigned type keeps a byte such as 0xE9 at 0x00E9; a signed char would
    // widen to 0xFFE9.
    for (size_t i = 0; i < extLength; ++i) key.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(name[dot + 1 + i])));
    const ExtensionMap& map = Extensions();
    const auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

}  // namespace

// The pointer is handed out without the lock, so custom rows that may be written meanwhile should
// be read through ReadRawFileTypeRow.
RawFileTypeRow* GetRawFileTypeTable() {
    // Filled once on first use, safely from any thread.
    static const bool filled = (FillBuiltInRows(), true);
    (void)filled;
    return g_table;
}

RawFileTypeRow ReadRawFileTypeRow(uint32_t code) {
    RawFileTypeRow row{};
    if (code >= kRawFileTypeRows) return row;
    const RawFileTypeRow* table = GetRawFileTypeTable();
    std::lock_guard<std::mutex> lock(g_customRowsMutex);
    // The returned copy is made before the lock is released, since locals are destroyed after the
    // return value is built.
    return table[code];
}

RawFileType RegisterCustomRawType(std::string_view name) {
    // The row holds what its 5-byte field can: the name's first 4 characters, compared so on every match, so a
    // longer name finds its own row again instead of taking a new one each time.
    const std::string_view stored = name.substr(0, std::min(name.size(), kMaxExtensionLength));
    // An empty name would otherwise get the code of the first free row without claiming it, and
    // the next new name would share that code.
    if (stored.empty()) return 0;
    RawFileTypeRow* table = GetRawFileTypeTable();
    std::lock_guard<std::mutex> lock(g_customRowsMutex);
    // Rows fill from 1000 upwards and are not freed, so the first empty one ends the search: no
    // match can lie behind it. Searching and claiming under one lock keeps two threads from taking
    // the same row.
    for (uint32_t code = kFirstCustomType; code < kRawFileTypeRows; ++code) {
        RawFileTypeRow& row = table[code];
        const std::string_view held(row.extension, strnlen(row.extension, sizeof row.extension));
        if (held.empty()) {
            std::memset(row.extension, 0, sizeof row.extension);
            // At most 4 of the 5 bytes are written, so the terminator remains. "abcde" and "ABCDX"
            // both become "ABCD" and share a code.
            for (size_t i = 0; i < stored.size(); ++i) row.extension[i] = velta::FoldAsciiUpper(stored[i]);
            return static_cast<RawFileType>(code);
        }
        if (velta::EqualsIgnoringAsciiCase(held, stored)) return static_cast<RawFileType>(code);
    }
    return 0;
}

// Calling this early only moves the cost of building the map; Lookup builds it on demand anyway.
void LoadFileTypeTable() { Extensions(); }

// The length comes first here but second in the wide version, so take care when switching between
// them.
uint16_t RawFileTypeFromName(size_t nameLength, const char* name) { return Lookup(name, nameLength); }

uint16_t RawFileTypeFromWideName(const char16_t* name, size_t nameLength) { return Lookup(name, nameLength); }

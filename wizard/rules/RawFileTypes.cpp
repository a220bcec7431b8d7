// The category tables of the RAW settings and the rules of a selection.
#include "wizard/rules/RawFileTypes.h"

#include <cctype>
#include <climits>

namespace {

// Holds the selectable RAW file types by category and turns a user's choices into values for a
// scan. RawTypeCategories exposes the tables, WithCompanionTypes extends the chosen ids with the
// types they depend on, and ParseMaxRawSize reads the size limit. The ids link these parts: the
// companion rules repeat numbers from the tables, so renumbering a row means changing those rules
// too. No id occurs in two rows, and row order has no effect on the rules.
constexpr RawTypeRow kGraphics[] = {
    {"3d Studio Max file(.max)", 42},
    {"ANI file(.ani)", 4},
    {"Adobe Illustrator file(.ai)", 5},
    {"Bitmap file(.bmp)", 11},
    {"COREL Darw file(.cdr)", 13},
    {"Corel Draw Corel RAVE Image file(.clk)", 15},
    {"Corel Draw Vector Image file(.cmx)", 16},
    {"Corel Photo Paint Image file(.cpt)", 17},
    {"Canon Raw 2(.cr2)", 18},
    {"Canon Raw graphics file(.crw)", 19},
    {"Cursor file(.cur)", 21},
    {"AutoCAD Drawing file(.dwg)", 26},
    {"AutoCad DX File(.dxf)", 27},
    {"Enhanced Metafile(.emf)", 28},
    {"Encapsulated Postscript file(.eps)", 29},
    {"Freehand 10 file(.fh11)", 31},
    {"GIF graphics file(.gif)", 34},
    {"Icon file(.ico)", 39},
    {"JPEG Graphics file(.jpg.jpeg)", 40},
    {"Nikon Electric Film(.nef)", 54},
    {"Portable Network Graphic file(.png)", 58},
    {"Adobe Photoshop file(.psd)", 62},
    {"Paint Shop Pro file(.psp)", 63},
    {"QuattroPro 7 File(.qpw)", 65},
    {"Corel Presentation File(.shw)", 71},
    {"Tagged Image File(.tif)", 74},
};

// The older Office formats here, such as 24 and 82, are in kCompoundTypes, while their XML
// counterparts 25 and 83 are not.
constexpr RawTypeRow kDocuments[] = {
    {"Microsoft Word Document(.doc)", 24},
    {"Microsoft Word XML Document(.docx)", 25},
    {"Help file(.hlp)", 36},
    {"HTML Documents file(.htm.html)", 37},
    {"MOF file(.mof)", 47},
    {"Microsoft Project file(.mpp)", 51},
    {"Microsoft OneNote file(.one)", 56},
    {"Adobe Portable Document(.pdf)", 57},
    {"Microsoft PowerPoint Presentation file(.ppt)", 59},
    {"Microsoft PowerPoint XML Presentation file(.pptx)", 60},
    {"Microsoft Publisher Document(.pub)", 61},
    {"Rich Text Document(.rtf)", 70},
    {"True Type Font file(.ttf)", 75},
    {"Microsoft Visio Drawing(.vsd)", 76},
    {"WordPerfect file(.wpd)", 78},
    {"WordPerfect Documents and Graphics v8(.wpg)", 79},
    {"Microsoft Excel Documents(.xls)", 82},
    {"Microsoft Excel XML Documents(.xlsx)", 83},
};

constexpr RawTypeRow kArchives[] = {
    {"3DS file (.3ds)", 1},
    {"Cabinet file(.cab)", 12},
    {"CHM file(.chm)", 14},
    {"CSL file(.csl)", 20},
    {"GZIP compression file(.gz)", 35},
    {"LZH compression file(.lzh)", 41},
    {"RAR compression file(.rar)", 66},
    {"TAR archive file(.tar)", 73},
    {"Zip compression file(.zip)", 84},
};

constexpr RawTypeRow kMultimedia[] = {
    {"3GP Multimedia file(.3gp)", 2},
    {"Audio Interchange File(.aif)", 6},
    {"APE(.ape)", 7},
    {"AU file(.au)", 9},
    {"Audio Video Interleave file(.avi)", 10},
    {"Flash Video(.flv)", 33},
    {"Musical Instrument Digital Interface file(.mid)", 43},
    {"MKV file format(.mkv)", 45},
    {"MOV Multimedia file(.mov)", 48},
    {"MP3 Music file(.mp3)", 49},
    {"MP4 Multimedia file(.mp4)", 50},
    {"MPEG Transport Stream(.mts)", 53},
    {"RealMedia file format(.rm)", 68},
    {"ShockWave Flash file(.swf)", 72},
    {"WAVE Multimedia file(.wav)", 77},
    {"WMF Multimedia file(.wmf)", 80},
    {"Windows Media Video(.wmv)", 81},
};

constexpr RawTypeRow kEmail[] = {
    {"Outlook Express Email file(.dbx)", 22},
    {"Outlook Email file(.pst)", 64},
};

// Of these three only id 3 brings in the compound-file type.
constexpr RawTypeRow kDatabases[] = {
    {"Access Project file(.adp)", 3},
    {"Access Database file(.mdb)", 44},
    {"Microsoft Money file(.mny)", 46},
};

// Each entry refers to its table and does not copy it, so the tables must have static lifetime and
// stand above this array. Callers get the categories in this order.
const RawTypeCategory kCategories[] = {
    {"Graphics", "file.bmp", kGraphics},
    {"Documents", "file.doc", kDocuments},
    {"Archives", "file.cab", kArchives},
    {"Multimedia", "file.wav", kMultimedia},
    {"Email", "file.pst", kEmail},
    {"Databases and Financials", "file.mdb", kDatabases},
};

// No table row carries this id, so it cannot be ticked through the categories and joins a
// selection through WithCompanionTypes.
constexpr uint32_t kCompoundFile = 55;
constexpr uint32_t kPdf = 57;
constexpr uint32_t kIllustrator = 5;
// Types whose files are compound documents: carving them needs the compound-file analyser too.
constexpr uint32_t kCompoundTypes[] = {3, 24, 42, 47, 51, 59, 61, 65, 71, 76, 78, 79, 82};

}  // namespace

// The span points at static data and stays valid for the whole run.
std::span<const RawTypeCategory> RawTypeCategories() { return kCategories; }

// Keeps the ticked ids in order and appends companions behind them. Repeats are not removed: {24,
// 82} becomes {24, 82, 55, 55}, and {5, 57} becomes {5, 57, 57}.
std::vector<uint32_t> WithCompanionTypes(const std::vector<uint32_t>& ticked) {
    std::vector<uint32_t> out = ticked;
    // The loop reads ticked and not out, because appending to a vector while iterating over it
    // would invalidate the iterators.
    for (uint32_t id : ticked) {
        for (uint32_t compound : kCompoundTypes)
            if (id == compound) out.push_back(kCompoundFile);
        if (id == kIllustrator) out.push_back(kPdf);
    }
    return out;
}

// Reads a leading number and ignores what follows: " 12abc" gives 12, while empty text or text
// without leading digits gives 0. The result lies between 0 and INT32_MAX.
int64_t ParseMaxRawSize(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    // At most one sign is consumed, so "+-5" finds no digit after the plus and gives 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // The cast is needed because isdigit is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps the next multiplication far inside 64 bits however long the text is.
        // "99999999999" stops at 9999999999 and is returned as 2147483647.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) break;  // clamped below either way
    }
    // A minus sign gives 0 whatever digits follow, so "-5" and "-99999999999" end alike.
    if (negative) return 0;
    return value > INT32_MAX ? INT32_MAX : value;
}

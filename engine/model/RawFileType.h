// File-type codes: one process-wide table of 2000 rows and the lookup of a type by a file name's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr uint32_t kRawFileTypeRows = 2000;
inline constexpr uint16_t kBuiltInTypeCount = 84;
inline constexpr uint32_t kFirstCustomType = 1000;
inline constexpr size_t kMaxExtensionLength = 4;

// Code 0 "Raw" means no type and is the answer of every failed lookup.
using RawFileType = uint16_t;

// The built-in codes, one a row of the table from 1 on. Scan states store them and users' selections name them,
// so a code never changes.
enum BuiltInRawType : RawFileType {
    kRawType3ds = 1, kRawType3gp = 2, kRawTypeAdp = 3, kRawTypeAni = 4, kRawTypeAi = 5, kRawTypeAif = 6,
    kRawTypeApe = 7, kRawTypeAsf = 8, kRawTypeAu = 9, kRawTypeAvi = 10, kRawTypeBmp = 11, kRawTypeCab = 12,
    kRawTypeCdr = 13, kRawTypeChm = 14, kRawTypeClk = 15, kRawTypeCmx = 16, kRawTypeCpt = 17, kRawTypeCr2 = 18,
    kRawTypeCrw = 19, kRawTypeCsl = 20, kRawTypeCur = 21, kRawTypeDbx = 22, kRawTypeDll = 23, kRawTypeDoc = 24,
    kRawTypeDocx = 25, kRawTypeDwg = 26, kRawTypeDxf = 27, kRawTypeEmf = 28, kRawTypeEps = 29, kRawTypeExe = 30,
    kRawTypeFh11 = 31, kRawTypeFlac = 32, kRawTypeFlv = 33, kRawTypeGif = 34, kRawTypeGz = 35, kRawTypeHlp = 36,
    kRawTypeHtm = 37, kRawTypeHtml = 38, kRawTypeIco = 39, kRawTypeJpg = 40, kRawTypeLzh = 41, kRawTypeMax = 42,
    kRawTypeMid = 43, kRawTypeMdb = 44, kRawTypeMkv = 45, kRawTypeMny = 46, kRawTypeMof = 47, kRawTypeMov = 48,
    kRawTypeMp3 = 49, kRawTypeMp4 = 50, kRawTypeMpp = 51, kRawTypeM2ts = 52, kRawTypeMts = 53, kRawTypeNef = 54,
    kRawTypeOle = 55, kRawTypeOne = 56, kRawTypePdf = 57, kRawTypePng = 58, kRawTypePpt = 59, kRawTypePptx = 60,
    kRawTypePub = 61, kRawTypePsd = 62, kRawTypePsp = 63, kRawTypePst = 64, kRawTypeQpw = 65, kRawTypeRar = 66,
    kRawTypeRiff = 67, kRawTypeRm = 68, kRawTypeRmvb = 69, kRawTypeRtf = 70, kRawTypeShw = 71, kRawTypeSwf = 72,
    kRawTypeTar = 73, kRawTypeTif = 74, kRawTypeTtf = 75, kRawTypeVsd = 76, kRawTypeWav = 77, kRawTypeWpd = 78,
    kRawTypeWpg = 79, kRawTypeWmf = 80, kRawTypeWmv = 81, kRawTypeXls = 82, kRawTypeXlsx = 83, kRawTypeZip = 84,
};
static_assert(kRawTypeZip == kBuiltInTypeCount);

struct RawFileTypeRow {
    char extension[5];     // upper-case ASCII, NUL-padded
    char description[80];  // NUL-padded
};
static_assert(sizeof(RawFileTypeRow) == 85);

// The one table: rows 0 to 84 built in, 85 to 999 unused, 1000 to 1999 for custom signatures.
RawFileTypeRow* GetRawFileTypeTable();

// The row of a code copied under the table's lock (rows 1000 to 1999 are written while a scan runs); an empty row
// for a code outside the table.
RawFileTypeRow ReadRawFileTypeRow(uint32_t code);

// The custom type of a signature's extension: its row when one holds the same first 4 characters (ASCII case
// ignored), else the first empty custom row, which receives them. 0 when the name is empty or every custom row is
// taken by other names. Rows stay for the life of the process; their description stays empty.
RawFileType RegisterCustomRawType(std::string_view name);

// Builds the extension map of rows 1 to 84 (once; later calls do nothing).
void LoadFileTypeTable();

// The type of a name's extension (the part after the last dot, at most 4 characters, ASCII case ignored);
// 0 for names of 2 or fewer characters, without a dot, with the dot first, or with an unknown extension.
RawFileType RawFileTypeFromName(size_t nameLength, const char* name);
RawFileType RawFileTypeFromWideName(const char16_t* name, size_t nameLength);

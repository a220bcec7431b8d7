// The shared UI helper functions: texts, blitters, gradients, skinned backgrounds, volume and root-path tests.
#include "UiHelpers.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/model/FileSystemType.h"
#include "platform/ReadOnlyFile.h"
#include "platform/ui/Seams.h"

namespace {

// Gives the windows their shared text, painting and path functions, none of which keeps state
// between calls. The painting functions recolour copies or compose off-screen, so the images
// passed in stay unchanged. The NTFS test runs in steps: IsNtfsVolume resolves the path to a mount
// point, IsNtfsVolumeIn looks that up in the mount table, and only an unclear FUSE type leads to
// reading the boot sector.
constexpr int64_t kGiB = int64_t{1} << 30;
constexpr int64_t kMiB = int64_t{1} << 20;
constexpr size_t kMaxRootPath = 260;
constexpr int kTitleWidth = 206;
constexpr int kTitleTop = 4;
constexpr uint64_t kTicksPerSecond = 10000000;
// 369 years of 365 days make 134685, and the 89 leap days between 1601 and 1970 bring it to
// 134774.
constexpr int64_t kDaysFrom1601To1970 = 134774;
constexpr size_t kNtfsOemOffset = 3;
constexpr char kNtfsOem[] = "NTFS    ";

std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day comes last and
    // does not disturb the month lengths before it.
    z += 719468;
    // Division rounds toward zero, so a day before year 0 is shifted first to land in the 400-year
    // era (146097 days) below it.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months with March as 0. For 1970-01-01 doy is 306, mp is 10 and d is 1; m becomes
    // 1, and the year 1969 is raised to 1970 below.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

bool IsNtfsType(const std::string& fsType) {
    if (fsType == "ntfs" || fsType == "ntfs3") return true;
    // FUSE mounts that carry their subtype: fuseblk.ntfs-3g, fuse.lowntfs-3g and the like.
    for (const char* prefix : {"fuseblk.", "fuse."}) {
        const size_t n = std::strlen(prefix);
        // Searching from n skips the prefix. A bare "fuseblk" has no dot and fails here, which
        // leaves it to the boot sector test in IsNtfsVolumeIn.
        if (fsType.compare(0, n, prefix) == 0 && fsType.find("ntfs", n) != std::string::npos) return true;
    }
    return false;
}

bool ReadDeviceBootSector(const std::string& device, uint8_t* sector) {
    velta::ReadOnlyFile file;
    // A mount source may be a plain name and not a device path; without the slash test it would be
    // opened relative to the working folder.
    if (device.empty() || device[0] != '/' || !file.Open(device)) return false;
    return file.ReadAt(sector, 512, 0) == 512;
}

}  // namespace

std::string FormatByteSize(int64_t bytes) {
    const double v = static_cast<double>(bytes);
    if (bytes < 0) return Printf("%.2f KB", v / 1024.0);
    // The comparison is strict, so exactly 1 GiB shows as "1024.00 MB".
    if (bytes > kGiB) return Printf("%.2f GB", v / static_cast<double>(kGiB));
    if (bytes > kMiB) return Printf("%.2f MB", v / static_cast<double>(kMiB));
    return Printf("%.2f KB", v / 1024.0);
}

std::string FormatSectorSize(uint64_t sectors) {
    // The product wraps as the platform's 64-bit multiply does; no real disk comes near it.
    return FormatByteSize(static_cast<int64_t>(sectors * 512u));
}

std::string FormatFileTime(uint64_t fileTime) {
    if (fileTime >= (uint64_t{1} << 63)) return std::string();
    const uint64_t seconds = fileTime / kTicksPerSecond;
    // Signed, since dates before 1970 come out negative: a file time of 0 gives -134774 and prints
    // as 1601-1-1 0:0:0.
    const int64_t days = static_cast<int64_t>(seconds / 86400) - kDaysFrom1601To1970;
    const unsigned secOfDay = static_cast<unsigned>(seconds % 86400);
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(days, y, m, d);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d-%d-%d %d:%d:%d", static_cast<int>(y), static_cast<int>(m), static_cast<int>(d),
                  static_cast<int>(secOfDay / 3600), static_cast<int>(secOfDay / 60 % 60), static_cast<int>(secOfDay % 60));
    return buffer;
}

std::string GetFileSystemName(int fileSystemType) {
    if (fileSystemType < 0 || fileSystemType > static_cast<int>(kFsExFat)) return std::string();
    // Windows show "Unknown" where records and logs write "UNKNOWN".
    if (fileSystemType == kFsUnknown) return "Unknown";
    return FileSystemTypeName(static_cast<uint32_t>(fileSystemType));
}

void BlitBitmap(const QPixmap& bitmap, QPainter& painter) {
    if (!bitmap.isNull()) painter.drawPixmap(0, 0, bitmap);
}

void DrawMaskedBitmap(QPainter& painter, const QImage& bitmap, int x, int y) {
    if (bitmap.isNull()) return;
    QImage keyed = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb magenta = qRgb(255, 0, 255);
    for (int row = 0; row < keyed.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
        for (int col = 0; col < keyed.width(); ++col) {
            // Alpha is masked out of the comparison; the 0 written is fully transparent black.
            if ((line[col] & 0x00FFFFFFu) == (magenta & 0x00FFFFFFu)) line[col] = 0;
        }
    }
    painter.drawImage(x, y, keyed);
}

void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, int width, int height, int keyX,
                           int keyY, const QColor& background) {
    if (bitmap.isNull() || width <= 0 || height <= 0) return;
    if (bitmap.hasAlphaChannel()) {
        // A picture with its own transparency needs no key: its soft edges blend into the background.
        painter.fillRect(QRect(x, y, std::min(width, bitmap.width()), std::min(height, bitmap.height())), background);
        painter.drawImage(x, y, bitmap.copy(0, 0, width, height));
        return;
    }
    QImage part = bitmap.copy(0, 0, width, height).convertToFormat(QImage::Format_RGB32);
    if (bitmap.valid(keyX, keyY)) {
        // The key is read from the whole bitmap, as its point may lie outside the part being
        // drawn. pixel() needs a valid point, hence the test before it.
        const QRgb key = bitmap.pixel(keyX, keyY) & 0x00FFFFFFu;
        const QRgb fill = background.rgb();
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col) {
                if ((line[col] & 0x00FFFFFFu) == key) line[col] = fill;
            }
        }
    }
    painter.drawImage(x, y, part);
}

void FillVerticalGradient(velta::ui::ColorRef bottom, velta::ui::ColorRef top, const QRect& rect, QPainter& painter) {
    if (rect.isEmpty()) return;
    // QRect::bottom() is one less than top plus height, so the end is computed to let the gradient
    // span the full height.
    QLinearGradient g(QPointF(rect.left(), rect.top()), QPointF(rect.left(), rect.top() + rect.height()));
    g.setColorAt(0.0, velta::ui::FromColorRef(top));
    g.setColorAt(1.0, velta::ui::FromColorRef(bottom));
    painter.fillRect(rect, g);
}

void PaintSkinBackground(QPainter& painter, const QRect& client, const QImage& background, const QImage& title) {
    if (background.isNull() || client.isEmpty()) return;
    // One composed picture, copied at once, so the dialog never shows a half-painted background.
    QImage canvas(client.size(), QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(QPoint(0, 0), client.size()), background);
        // A client 406 wide puts the title at 100; one narrower than 206 gives a negative place
        // and cuts the title at both sides.
        if (!title.isNull()) p.drawImage((client.width() - kTitleWidth) / 2, kTitleTop, title);
    }
    painter.drawImage(client.topLeft(), canvas);
}

bool IsNtfsVolumeIn(const std::vector<velta::MountEntry>& table, const std::string& path, const BootSectorReader& read) {
    const velta::MountEntry* mount = velta::FindMountOfPath(table, path);
    if (mount == nullptr) return false;
    if (IsNtfsType(mount->fsType)) return true;
    // ntfs-3g mounts often show only "fuseblk": the volume's own boot sector tells.
    if (mount->fsType != "fuseblk" || !read) return false;
    uint8_t sector[512] = {};
    if (!read(mount->source, sector)) return false;
    return std::memcmp(sector + kNtfsOemOffset, kNtfsOem, 8) == 0;
}

bool IsNtfsVolume(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    const std::string root = GetMountRoot(path);
    if (root.empty()) return false;
    return IsNtfsVolumeIn(velta::ReadMountTable(), root, ReadDeviceBootSector);
}

bool GetRootPath(const char* path, std::string& out) {
    if (path == nullptr) return false;
    const size_t len = std::strlen(path);
    if (len <= 1 || len > kMaxRootPath) return false;
    std::string copy(path, len);
    // With the closing backslash added, "C:" becomes "C:\" and the three characters taken below
    // exist.
    if (copy.back() != '\\') copy += '\\';
    if (std::isalpha(static_cast<unsigned char>(copy[0])) && copy[1] == ':') {
        out = copy.substr(0, 3);
        return true;
    }
    if (copy[0] == '\\' && copy[1] == '\\') {
        // The backslash that ends the share name: the second one after the leading pair.
        const size_t server = copy.find('\\', 2);
        const size_t share = server == std::string::npos ? std::string::npos : copy.find('\\', server + 1);
        // For "\\srv\share\x" server is 5 and share is 11, so the first 12 characters remain. With
        // a server name alone the whole copy is the root.
        out = share == std::string::npos ? copy : copy.substr(0, share + 1);
        return true;
    }
    out.clear();
    return true;
}

std::string GetMountRoot(const std::string& path) {
    if (path.empty()) return std::string();
    std::error_code ec;
    // Links are resolved for the part of the path that exists, so the mount found is that of the
    // target; the rest may be missing.
    const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return std::string();
    return velta::MountPointOfPath(absolute.string());
}

int ShowHelpTopic(int contextId) { return velta::ui::GetShell().ShowHelpTopic(contextId); }

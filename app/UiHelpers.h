// The free functions the windows share: size, time and file-system texts, blitters, skinned backgrounds, paths.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/MountTable.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/WinTypes.h"

class QPainter;

// "%.2f GB", "%.2f MB" or "%.2f KB" by the thresholds of the size lists (exactly 1 MiB is still 1024.00 KB).
std::string FormatByteSize(int64_t bytes);
// FormatByteSize of a count of 512-byte sectors.
std::string FormatSectorSize(uint64_t sectors);
// A FILETIME (100-ns ticks since 1601-01-01) as stored, "%d-%d-%d %d:%d:%d" without leading zeros and without a
// time-zone conversion; empty for a value the platform cannot convert (at or above 2^63).
std::string FormatFileTime(uint64_t fileTime);
// 0 "FAT12" ... 8 "EXFAT"; "" for any other code.
std::string GetFileSystemName(int fileSystemType);

// Copies the whole bitmap to (0, 0).
void BlitBitmap(const QPixmap& bitmap, QPainter& painter);
// Draws the bitmap at (x, y) with magenta RGB(255, 0, 255) transparent.
void DrawMaskedBitmap(QPainter& painter, const QImage& bitmap, int x, int y);
// Draws width x height pixels of the bitmap at (x, y); pixels of the colour at (keyX, keyY) of the bitmap become
// the background colour. A key point outside the bitmap keys nothing.
void DrawTransparentBitmap(QPainter& painter, const QImage& bitmap, int x, int y, int width, int height, int keyX,
                           int keyY, const QColor& background);
// The top colour at the rectangle's top down to the bottom colour at its bottom.
void FillVerticalGradient(velta::ui::ColorRef bottom, velta::ui::ColorRef top, const QRect& rect, QPainter& painter);

// The skinned background of the caption-less dialogs: bg stretched over the client, the title image unscaled at
// ((width - 206) / 2, 4). Nothing is painted without a background image.
void PaintSkinBackground(QPainter& painter, const QRect& client, const QImage& background, const QImage& title);

// The user-interface thread's pump of the progress dialogs (Enter and Escape never end them).
using velta::ui::PumpMessages;

// Whether the file system that holds the path is NTFS (kernel ntfs or ntfs3, or an ntfs-3g FUSE mount).
bool IsNtfsVolume(const char* path);
// The same against a given mount table; readBootSector fills 512 bytes of a device for FUSE mounts that do not
// name their type (false when it cannot be read).
using BootSectorReader = std::function<bool(const std::string& device, uint8_t* sector512)>;
bool IsNtfsVolumeIn(const std::vector<velta::MountEntry>& table, const std::string& path, const BootSectorReader& read);

// Drive and share roots of a platform path: "C:\" for "C:\data", "\\srv\share\" for a share path, "" for other
// paths (still true); false for a null path, one of at most 1 or more than 260 characters.
bool GetRootPath(const char* path, std::string& out);
// The mount point of the file system that holds the path (the path made absolute first); empty when unknown.
std::string GetMountRoot(const std::string& path);

// Opens help topic id; 0 when it cannot be opened.
int ShowHelpTopic(int contextId);

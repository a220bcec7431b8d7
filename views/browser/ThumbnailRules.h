// What the thumbnail view decides without a screen: which files are read, how large a thumbnail is, and where the
// marks of an item lie in its 80 x 80 icon area.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>

class IFileProperties;

inline constexpr int kThumbnailSide = 80;
inline constexpr int kThumbnailIconSide = 42;
inline constexpr uint64_t kThumbnailMaxFileBytes = 0x500000;  // 5 MiB
inline constexpr int kThumbnailQueueLimit = 40;
// Decoders refuse pictures that would need more memory than this.
inline constexpr int kThumbnailDecodeLimitMiB = 128;

// Files that are at most 5 MiB and not encrypted are extracted; the others show their type icon.
bool ShouldExtractForThumbnail(const IFileProperties* properties);

// The longer side becomes 80 and the aspect stays, each side at least 1; a picture below 80 on both sides keeps its
// size. An empty size stays empty.
QSize ThumbSize(QSize picture);

// The 80 x 80 icon area of an item cell: centred across, 4 pixels below the top.
QRect ThumbnailIconRect(const QRect& item);
// In an item's icon rectangle: the drawn check box (13 x 13), the square a click ticks in, the deleted mark's corner.
QRect ThumbnailCheckBoxRect(const QRect& icon);
QRect ThumbnailCheckHitRect(const QRect& icon);
QPoint ThumbnailDeletedMarkPos(const QRect& icon);

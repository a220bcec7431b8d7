// Thumbnail sizes, the size and encryption gate, and the geometry of an item's marks.
#include "views/browser/ThumbnailRules.h"

#include <algorithm>

#include "engine/model/IFileProperties.h"

bool ShouldExtractForThumbnail(const IFileProperties* p) {
    if (p == nullptr || p->IsDirectory()) return false;
    if ((p->GetAttributes() & kAttrEncrypted) != 0) return false;
    const int64_t size = p->GetFileSize();
    return size >= 0 && static_cast<uint64_t>(size) <= kThumbnailMaxFileBytes;
}

QSize ThumbSize(QSize picture) {
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0) return {};
    if (w < kThumbnailSide && h < kThumbnailSide) return picture;
    const int64_t longer = std::max(w, h);
    const int tw = static_cast<int>(static_cast<int64_t>(w) * kThumbnailSide / longer);
    const int th = static_cast<int>(static_cast<int64_t>(h) * kThumbnailSide / longer);
    return {std::max(1, tw), std::max(1, th)};
}

QRect ThumbnailIconRect(const QRect& item) {
    return {item.left() + (item.width() - kThumbnailSide) / 2, item.top() + 4, kThumbnailSide, kThumbnailSide};
}

QRect ThumbnailCheckBoxRect(const QRect& icon) { return {icon.left() + 5, icon.bottom() + 1 - 16, 13, 13}; }

// From 5 to 14 pixels right of the left edge and from 16 to 7 pixels above the bottom, both ends taken in.
QRect ThumbnailCheckHitRect(const QRect& icon) {
    return QRect(QPoint(icon.left() + 5, icon.bottom() + 1 - 16), QPoint(icon.left() + 14, icon.bottom() + 1 - 7));
}

QPoint ThumbnailDeletedMarkPos(const QRect& icon) { return {icon.right() + 1 - 15, icon.top() + 5}; }

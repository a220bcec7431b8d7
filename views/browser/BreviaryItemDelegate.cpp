// Drawing of a thumbnail item in the order the marks lie over each other.
#include "views/browser/BreviaryItemDelegate.h"

#include <QPainter>

#include "app/UiHelpers.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "views/browser/CFileListCtrl.h"
#include "views/browser/CThumbnailLoader.h"
#include "views/browser/ThumbnailRules.h"
#include "views/platform/ShellTypeInfo.h"

namespace {

// Paints one cell of the thumbnail view in layers: picture or type icon, name, deleted mark, focus
// frame and, on top, the check box. The row is turned into a file node by the owning list, and the
// picture is taken from the loader's cache if it is there. The mark and check box bitmaps are
// loaded once in the constructor and reused by each paint. Places are derived from
// ThumbnailIconRect, which the view also uses for its click test, so what is drawn and what is
// clicked start from the same square.
constexpr int kDeletedMarkBitmap = 392;
constexpr int kCheckStripBitmap = 314;
constexpr int kCheckImageSide = 16;
constexpr int kCheckDrawnSide = 13;
constexpr int kCheckedImage = 3;
constexpr int kUncheckedImage = 1;
constexpr QRgb kFocusPen = qRgba(0x33, 0x5E, 0xA8, 200);
constexpr int kFocusPenWidth = 2;
const QColor kCompressedColour(0, 0, 255);
const QColor kEncryptedColour(0, 200, 0);

// The 13 x 13 top-left part of one 16-pixel image of the strip, its red mask made transparent.
QImage CheckImage(const QImage& strip, int n) {
    // Image 3 is cut from x = 3 * 16 = 48, 13 pixels wide. The 32-bit format lets a scan line be
    // read as QRgb below and gives the pixels an alpha to clear.
    QImage one = strip.copy(n * kCheckImageSide, 0, kCheckDrawnSide, kCheckDrawnSide).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < one.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(one.scanLine(y));
        for (int x = 0; x < one.width(); ++x) {
            // The alpha byte is left out of the comparison, since an opaque red reads 0xFFFF0000.
            // Only pure red matches; writing 0 makes the pixel fully transparent.
            if ((line[x] & 0xFFFFFF) == 0xFF0000) line[x] = 0;
        }
    }
    return one;
}

}  // namespace

// Owner and loader are kept as plain pointers and must outlive the delegate.
BreviaryItemDelegate::BreviaryItemDelegate(const CFileListCtrl* owner, const CThumbnailLoader* loader, QObject* parent)
    : QStyledItemDelegate(parent),
      m_owner(owner),
      m_loader(loader),
      m_deletedMark(velta::ui::LoadBitmapRes(kDeletedMarkBitmap).toImage()),
      m_checkStrip(velta::ui::LoadBitmapRes(kCheckStripBitmap).toImage()) {}

// Leaves room for two text lines under the picture: with an 80-pixel side and a 14-pixel font the
// cell is 96 x 116.
QSize BreviaryItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {kThumbnailSide + 16, kThumbnailSide + 8 + 2 * option.fontMetrics.height()};
}

void BreviaryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CFileNode* node = m_owner->GetNodeAt(index.row());
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    // Leaves before save(), so the painter's saved states stay balanced.
    if (p == nullptr) return;
    painter->save();
    const QRect icon = ThumbnailIconRect(option.rect);
    // Without valid attributes neither a picture nor an icon is drawn and the name keeps the
    // normal text colour; name, marks and box still appear.
    const bool attributesValid = (p->GetValidFieldMask() & kValidAttributes) != 0;
    const uint32_t attributes = p->GetAttributes();

    if (attributesValid) {
        QImage thumbnail;
        // An entry that is cached but null also falls through to the type icon.
        if (m_loader->Cached(node, &thumbnail) && !thumbnail.isNull()) {
            // Smaller pictures are centred: one of 80 x 60 in an 80 x 80 square starts 10 pixels
            // down.
            const QPoint at(icon.left() + (icon.width() - thumbnail.width()) / 2, icon.top() + (icon.height() - thumbnail.height()) / 2);
            painter->drawImage(at, thumbnail);
        } else {
            const std::string name = p->GetName() != nullptr ? p->GetName() : "";
            // The type hangs on the extension at the end of the name, so the last 20 bytes are
            // enough for the lookup.
            const QIcon type = velta::views::ShellTypeIcon(name.size() > 20 ? name.substr(name.size() - 20) : name,
                                                           velta::views::kLargeIcon);
            const QRect at(icon.left() + (icon.width() - kThumbnailIconSide) / 2,
                           icon.top() + (icon.height() - kThumbnailIconSide) / 2, kThumbnailIconSide, kThumbnailIconSide);
            type.paint(painter, at);
        }
    }

    QColor ink = option.palette.color(QPalette::Text);
    // A file with both bits set gets the compressed colour, as that test comes first.
    if (attributesValid && (attributes & kAttrCompressed) != 0) ink = kCompressedColour;
    else if (attributesValid && (attributes & kAttrEncrypted) != 0) ink = kEncryptedColour;
    const QRect label(option.rect.left() + 2, icon.bottom() + 3, option.rect.width() - 4, option.rect.bottom() - icon.bottom() - 3);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // Eliding in the middle keeps the extension readable in a narrow cell.
    const QString text = option.fontMetrics.elidedText(velta::ui::Qs(p->GetName() != nullptr ? p->GetName() : ""),
                                                       Qt::ElideMiddle, label.width());
    if (selected) {
        // The highlight covers just the text as laid out, 2 pixels wider on each side, not the
        // whole label area.
        QRect band = option.fontMetrics.boundingRect(label, Qt::AlignHCenter | Qt::AlignTop, text).adjusted(-2, 0, 2, 0);
        painter->fillRect(band, option.palette.color(QPalette::Highlight));
        // The selection colour replaces the compressed or encrypted one, which would be hard to
        // read on the highlight.
        ink = option.palette.color(QPalette::HighlightedText);
    }
    painter->setPen(ink);
    painter->drawText(label, Qt::AlignHCenter | Qt::AlignTop, text);

    if ((p->GetValidFieldMask() & kValidStateFlags) != 0 && (p->GetStateFlags() & kStateDeleted) != 0 && !m_deletedMark.isNull()) {
        const QPoint mark = ThumbnailDeletedMarkPos(icon);
        DrawMaskedBitmap(*painter, m_deletedMark, mark.x(), mark.y());
    }
    if ((option.state & QStyle::State_HasFocus) != 0) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor::fromRgba(kFocusPen), kFocusPenWidth));
        painter->setBrush(Qt::NoBrush);
        // The pen is centred on its path: inset by 2 and 2 wide, it covers 1 to 3 pixels inside
        // the edge and stays within the picture square.
        painter->drawRect(QRectF(icon).adjusted(kFocusPenWidth, kFocusPenWidth, -kFocusPenWidth, -kFocusPenWidth));
    }
    if (!m_checkStrip.isNull()) {
        // Any state other than fully checked is drawn as the unchecked box. Coming last, the box
        // is not covered by the mark or the frame.
        const QImage box = CheckImage(m_checkStrip, p->GetCheckState() == kCheckFull ? kCheckedImage : kUncheckedImage);
        painter->drawImage(ThumbnailCheckBoxRect(icon).topLeft(), box);
    }
    painter->restore();
}

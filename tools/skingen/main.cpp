// skingen: draws every skin image and bitmap of the windows into a resource folder (bmp/<id>.png and info/).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "res/SkinCatalog.h"

using namespace velta::res;

namespace {

// QColor::fromRgb ignores the top byte and gives an opaque colour, so plain 0xRRGGBB constants can
// be passed as they are: 0x505050 becomes red 80, green 80, blue 80. Transparent pixels have to
// come from Qt::transparent instead.
QColor C(uint32_t rgb) { return QColor::fromRgb(rgb); }

// The order here is the cell order of the caption button strips: CaptionButton paints cell i with
// kStates[i], so the normal look lies at x = 0 and the disabled one at three button widths.
// Reordering the array reorders the drawn cells.
const uint32_t kStates[4] = {kStateNormal, kStateHover, kStatePressed, kStateDisabled};

// The size is in pixels, not points, so lettering keeps its height whatever resolution the
// platform reports. Where the family isn't installed Qt picks another one, and the pictures with
// text then come out differently from machine to machine.
QFont Font(int px, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Letters on a key colour: without smoothing, so no pixel mixes the ink with the key and every pixel either is
// the key exactly (drawn transparent) or the ink.
QFont KeyedFont(int px, bool bold) {
    QFont f = Font(px, bold);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A new QImage holds uninitialised memory, so the fill has to come before any drawing. RGB32
// carries no alpha; pictures that need transparency create an ARGB32 image themselves.
QImage Blank(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// QRect's right and bottom are its last pixels, not one past them, so QRect(7, 7, 8, 8) gives
// strokes between 7 and 14. The pen stays changed after the call, and callers that draw on must
// set their own.
void Cross(QPainter& p, const QRect& r, const QColor& c, qreal width) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// A folder at (x, 0) of a 16-pixel strip, with an optional letter in its corner.
void SmallFolder(QPainter& p, int x, bool drive, const QString& mark, uint32_t markColour) {
    // Hard edges keep the pixels pure, which the strips on a key colour depend on. Hints, pen and
    // font are left changed on return, which is why Legend wraps its call in save and restore.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (drive) {
        p.fillRect(QRect(x + 1, 5, 14, 7), C(kStateDisabled));
        p.setPen(C(0x505050));
        // An unsmoothed one-pixel outline covers one pixel more than the rectangle's width and
        // height, so 13 x 6 here lands exactly on the rim of the 14 x 7 fill above. The folder's
        // 13 x 9 outline matches its 14 x 10 fill in the same way.
        p.drawRect(QRect(x + 1, 5, 13, 6));
        p.fillRect(QRect(x + 11, 8, 2, 2), C(kIconSuccess));
    } else {
        p.fillRect(QRect(x + 1, 3, 6, 2), C(kFolderYellow));
        p.fillRect(QRect(x + 1, 4, 14, 10), C(kFolderYellow));
        p.setPen(C(0x9C7414));
        p.drawRect(QRect(x + 1, 4, 13, 9));
    }
    // Without a letter the colour argument is never read, so callers drawing a plain folder or a
    // drive can pass 0 for it.
    if (mark.isEmpty()) return;
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(C(markColour));
    p.setFont(KeyedFont(11, true));
    p.drawText(QRect(x + 5, 4, 11, 12), Qt::AlignCenter, mark);
}

// A lighter shade of a state colour for the bodies of light buttons and tiles.
QColor Light(uint32_t state, int percent) {
    const QColor c = C(state);
    // Moves each channel the given percentage of the way to 255, in whole numbers: 100 at 88
    // percent is 100 + 155 * 88 / 100 = 236. At 0 the colour is unchanged and at 100 it is white.
    const auto mix = [percent](int v) { return v + (255 - v) * percent / 100; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// The category pictures: a note, a camera, a film strip, or a stack of the three for "All Files".
void CategoryPicture(QPainter& p, const QString& name, const QRectF& box, const QColor& ink) {
    p.save();
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    // One unit is a tenth of the box height, and every shape is placed in units from the centre,
    // so the picture follows the box. CategoryTile passes a box 110 high, which makes a unit 11
    // pixels. The pen width of 4 does not scale.
    const qreal u = box.height() / 10.0;
    if (name == "Audio") {
        p.setBrush(ink);
        p.drawEllipse(QPointF(c.x() - 2 * u, c.y() + 2.5 * u), 1.4 * u, 1.1 * u);
        p.drawEllipse(QPointF(c.x() + 2.5 * u, c.y() + 1.8 * u), 1.4 * u, 1.1 * u);
        p.setBrush(Qt::NoBrush);
        // The stem stands 0.7 units left of the centre, just inside the right edge of its note
        // head (-2 + 1.4 = -0.6). The second stem at 3.8 fits its head, which ends at 3.9, the
        // same way, so moving a head means moving its stem.
        p.drawLine(QPointF(c.x() - 0.7 * u, c.y() + 2.5 * u), QPointF(c.x() - 0.7 * u, c.y() - 3 * u));
        p.drawLine(QPointF(c.x() + 3.8 * u, c.y() + 1.8 * u), QPointF(c.x() + 3.8 * u, c.y() - 3.7 * u));
        p.drawLine(QPointF(c.x() - 0.7 * u, c.y() - 3 * u), QPointF(c.x() + 3.8 * u, c.y() - 3.7 * u));
    } else if (name == "Photo") {
        p.drawRoundedRect(QRectF(c.x() - 4 * u, c.y() - 2.5 * u, 8 * u, 5.5 * u), u, u);
        p.drawRect(QRectF(c.x() - 1.5 * u, c.y() - 3.5 * u, 3 * u, u));
        p.drawEllipse(c + QPointF(0, 0.3 * u), 1.6 * u, 1.6 * u);
    } else if (name == "Video") {
        const QRectF film(c.x() - 4.5 * u, c.y() - 3 * u, 9 * u, 6 * u);
        p.drawRect(film);
        for (int i = 0; i < 5; ++i) {
            // The film is split into five equal parts with a hole in the middle of each, at 10,
            // 30, 50, 70 and 90 percent of the width. A point is drawn as large as the pen, so
            // each hole shows as a round dot of 4 pixels.
            const qreal x = film.left() + (i + 0.5) * film.width() / 5;
            p.drawPoint(QPointF(x, film.top() + 0.8 * u));
            p.drawPoint(QPointF(x, film.bottom() - 0.8 * u));
        }
        QPolygonF play({c + QPointF(-u, -1.3 * u), c + QPointF(1.5 * u, 0), c + QPointF(-u, 1.3 * u)});
        p.setBrush(ink);
        p.drawPolygon(play);
    } else {
        // Any name other than the three above lands here. The pages are drawn from the back,
        // lowest and furthest right, to the front; each is filled white so that it hides the part
        // of the earlier pages beneath it.
        for (int i = 2; i >= 0; --i) {
            const QRectF page(c.x() - 3 * u + i * 1.2 * u, c.y() - 3.5 * u + i * 0.8 * u, 5 * u, 6 * u);
            p.setBrush(Qt::white);
            p.drawRect(page);
        }
    }
    p.restore();
}

// The lost-partition tile's picture: a disk whose partition bar has a gap outlined where a partition was lost.
void LostPartitionPicture(QPainter& p, QPointF c, bool disabled) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = disabled ? C(kStateDisabled).lighter(130) : C(kGlyph);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(c.x() - 32, c.y() - 20, 64, 40), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRect(QRectF(c.x() - 25, c.y() - 11, 14, 12));
    p.drawRect(QRectF(c.x() + 11, c.y() - 11, 14, 12));
    p.setPen(QPen(ink, 1.5, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // The three slots are equally wide with equal gaps: -25 to -11, -7 to 7 and 11 to 25 from the
    // centre. The middle one is only a dashed outline, so it reads as the missing partition
    // between two that are present.
    p.drawRect(QRectF(c.x() - 7, c.y() - 11, 14, 12));
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 25, c.y() + 10), QPointF(c.x() + 6, c.y() + 10));
    p.drawEllipse(QPointF(c.x() + 20, c.y() + 10), 2, 2);
    p.restore();
}

// The state comes in as the tile's colour and the tick as a separate flag, so each state can be
// drawn with or without it. For the ink the disabled colour wins over the ticked one.
QImage CategoryTile(const BitmapSpec& b, bool ticked) {
    const bool disabled = b.colour == kStateDisabled;
    QImage img = Blank(b.width, b.height, Light(b.colour, b.colour == kStateNormal ? 88 : 78));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, b.width, 4), C(b.colour));
    p.setPen(QPen(C(b.colour), 2));
    // A pen 2 wide is centred on its line, so insetting the rectangle by 1 puts the whole stroke
    // on the outermost two pixels. Without the inset half of it would fall outside the image.
    p.drawRect(QRectF(1, 1, b.width - 2, b.height - 2));
    const QColor ink = disabled ? C(kStateDisabled) : C(ticked ? kStatePressed : 0x6E7887);
    const QRectF box(18, 18, 30, 30);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 4, 4);
    if (ticked) {
        p.setPen(QPen(C(kIconSuccess), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(24, 33), QPointF(31, 40), QPointF(43, 24)}));
    }
    const QString name = QString::fromLatin1(b.text);
    // The picture's box ends at y = 140, above the name's row, which starts at 150. It is 120 wide
    // and centred on the tile, so only the height of the tile is fixed by these numbers.
    CategoryPicture(p, name, QRectF(b.width / 2 - 60, 30, 120, 110), ink);
    p.setPen(ink);
    p.setFont(Font(24, true));
    p.drawText(QRect(0, 150, b.width, 36), Qt::AlignCenter, name);
    return img;
}

// The bin takes the left 40 pixels and the caption starts after it, ending 4 pixels before the
// right edge. Bin and caption share one pen, because Qt draws text in the pen's colour.
QImage DeletedModeButton(const BitmapSpec& b) {
    QImage img = Blank(b.width, b.height, C(b.colour));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The bin: a lid and a tapered body with three ribs.
    p.setPen(QPen(C(kGlyph), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(10, 10), QPointF(30, 10));
    p.drawLine(QPointF(17, 7), QPointF(23, 7));
    QPolygonF body({QPointF(12, 12), QPointF(28, 12), QPointF(26, 34), QPointF(14, 34)});
    // The painter still has its default empty brush, so only the outline is drawn and the state
    // colour shows through between the ribs.
    p.drawPolygon(body);
    for (qreal x : {16.5, 20.0, 23.5}) p.drawLine(QPointF(x, 15), QPointF(x, 31));
    p.setFont(Font(15, true));
    p.drawText(QRect(40, 0, b.width - 44, b.height), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(b.text));
    return img;
}

QImage SmallIconButton(const BitmapSpec& b) {
    QImage img = Blank(b.width, b.height, Light(b.colour, 85));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(C(b.colour), 2));
    p.drawRoundedRect(QRectF(1, 1, b.width - 2, b.height - 2), 5, 5);
    const QString icon = QString::fromLatin1(b.text);
    // Wide buttons carry their picture in the 38 pixels left of a small-icon caption; narrow ones a smaller one.
    const bool narrow = b.width < 100;
    const QPointF c(narrow ? 12 : 20, b.height / 2.0);
    // Shifting to c, scaling and shifting back keeps c where it is and pulls everything else
    // towards it, so all the pictures below can use the same offsets. A gear tooth ending 10 from
    // the centre ends at 5.5 on a narrow button, and the pen of 3 thins to 1.65.
    if (narrow) {
        p.translate(c);
        p.scale(0.55, 0.55);
        p.translate(-c);
    }
    p.setPen(QPen(C(b.colour), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (icon == "gear") {
        p.drawEllipse(c, 4.5, 4.5);
        // Eight teeth, 45 degrees apart, each a short stroke outwards from radius 7 to radius 10,
        // clear of the inner ring.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * 3.14159265 / 4;
            p.drawLine(c + QPointF(7 * std::cos(a), 7 * std::sin(a)), c + QPointF(10 * std::cos(a), 10 * std::sin(a)));
        }
    } else if (icon == "refresh") {
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // This arc starts at 30 degrees and runs 300, leaving a gap at the right. Its start, 9 *
        // cos 30 = 7.8 across and 9 * sin 30 = 4.5 up, is the point where both strokes of the
        // arrowhead meet.
        p.drawArc(QRectF(c.x() - 9, c.y() - 9, 18, 18), 30 * 16, 300 * 16);
        p.drawLine(c + QPointF(7.8, -4.5), c + QPointF(9.5, -10));
        p.drawLine(c + QPointF(7.8, -4.5), c + QPointF(2.5, -5.5));
    } else if (icon == "search") {
        p.drawEllipse(c + QPointF(-2, -2), 6.5, 6.5);
        p.drawLine(c + QPointF(3, 3), c + QPointF(9, 9));
    } else if (icon == "disk") {
        p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 7, 20, 14), 2, 2);
        p.drawPoint(c + QPointF(6, 3));
    } else if (icon == "legend") {
        // Three lines of a key, each led by a mark in the legend's own colours.
        const uint32_t marks[3] = {kMarkUnknown, kMarkDeleted, kNameEncrypted};
        for (int i = 0; i < 3; ++i) {
            const qreal y = c.y() + (i - 1) * 7;
            p.setPen(Qt::NoPen);
            // On a disabled button the marks take the button's own colour, so no bright dot is
            // left on a greyed picture.
            p.setBrush(C(b.colour == kStateDisabled ? b.colour : marks[i]));
            p.drawEllipse(QPointF(c.x() - 7, y), 2.5, 2.5);
            p.setPen(QPen(C(b.colour), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(c.x() - 1, y), QPointF(c.x() + 9, y));
        }
    }
    return img;
}

// Laid out from the top with fixed steps, so the bitmap must be tall enough for what is listed:
// the rows start at 24, 46 and 68, leaving y at 90, and the last line of text then has its
// baseline at 146. Another row pushes everything after it down by 22.
QImage Legend(const BitmapSpec& b) {
    QImage img(b.width, b.height, QImage::Format_RGB32);
    img.fill(C(kLegendBody));
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setFont(Font(13, true));
    p.drawText(QPoint(4, 16), QStringLiteral("Icons"));
    struct Row {
        const char* mark;
        uint32_t colour;
        const char* text;
    };
    const Row rows[] = {{"u", kMarkUnknown, "unknown (lost) folder"},
                        {"d", kMarkDeleted, "deleted file or folder"},
                        {"?", kMarkDeleted, "lost or RAW file"}};
    int y = 24;
    for (const Row& r : rows) {
        p.save();
        // SmallFolder draws at the top of whatever it is given, so the origin is moved down to the
        // row. The restore undoes that move, and also the hints, pen and font that SmallFolder
        // changes.
        p.translate(0, y);
        SmallFolder(p, 6, false, QString::fromLatin1(r.mark), r.colour);
        p.restore();
        p.setPen(Qt::black);
        p.setFont(Font(11, false));
        p.drawText(QPoint(28, y + 12), QString::fromLatin1(r.text));
        y += 22;
    }
    p.setFont(Font(13, true));
    p.setPen(Qt::black);
    p.drawText(QPoint(4, y + 16), QStringLiteral("File Name Colors"));
    p.setFont(Font(11, false));
    p.setPen(C(kNameCompressed));
    p.drawText(QPoint(10, y + 36), QStringLiteral("compressed file"));
    p.setPen(C(kNameEncrypted));
    p.drawText(QPoint(10, y + 56), QStringLiteral("encrypted file"));
    return img;
}

// The kind of a file drawn on its page (16 units wide): a landscape, a note, a film frame, lines of text, a
// zipped box, a sheet with a coloured head, or a program window.
void FileKindGlyph(QPainter& p, const QString& kind, qreal u) {
    // An empty kind leaves the page plain. A kind that matches none of the names below also draws
    // nothing, so a misspelt one shows up as a blank page rather than as an error.
    if (kind.isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // These two turn page units into pixels, so the shapes are written once for every icon size.
    // With u = 2, an icon 32 pixels wide, pt(4, 6) is the pixel position (8, 12). Pen widths are
    // multiplied by u as well, or the lines would look thinner on larger icons.
    const auto pt = [u](qreal x, qreal y) { return QPointF(x * u, y * u); };
    const auto rect = [u](qreal x, qreal y, qreal w, qreal h) { return QRectF(x * u, y * u, w * u, h * u); };
    if (kind == "picture") {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x5AAAF0));
        p.drawRect(rect(4, 6, 8, 7));
        p.setBrush(C(0x28A046));
        p.drawPolygon(QPolygonF({pt(4, 13), pt(7, 9), pt(9, 11), pt(10, 10), pt(12, 13)}));
        p.setBrush(C(0xF5BE00));
        p.drawEllipse(pt(10, 7.6), 1.1 * u, 1.1 * u);
    } else if (kind == "audio") {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x7850A0));
        p.drawEllipse(pt(6.3, 12), 1.7 * u, 1.3 * u);
        p.drawEllipse(pt(10.3, 11), 1.7 * u, 1.3 * u);
        p.setPen(QPen(C(0x7850A0), 1.1 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({pt(7.6, 12), pt(7.6, 6), pt(11.6, 5), pt(11.6, 11)}));
    } else if (kind == "video") {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x283C5A));
        p.drawRect(rect(4, 6, 8, 7));
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i) {
            // Three holes per edge, at 4.6, 7.2 and 9.8 units, each 1.2 wide; the last ends at 11,
            // still inside the frame, which runs from 4 to 12.
            p.drawRect(rect(4.6 + i * 2.6, 6.5, 1.2, 0.9));
            p.drawRect(rect(4.6 + i * 2.6, 11.6, 1.2, 0.9));
        }
        p.setBrush(C(0xD22828));
        p.drawPolygon(QPolygonF({pt(7, 8), pt(10, 9.5), pt(7, 11)}));
    } else if (kind == "text") {
        p.setPen(QPen(C(0x465A78), 0.9 * u));
        // The last line stops at 9 instead of 11, like the short end of a paragraph.
        for (int i = 0; i < 4; ++i) p.drawLine(pt(5, 6.5 + 2 * i), pt(i == 3 ? 9 : 11, 6.5 + 2 * i));
    } else if (kind == "archive") {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0xB46E1E));
        p.drawRect(rect(4, 7, 8, 6));
        p.setBrush(C(0xE8B030));
        p.drawRect(rect(7.2, 7, 1.6, 6));
        p.setBrush(C(0x505050));
        for (int i = 0; i < 3; ++i) p.drawRect(rect(7.5, 7.4 + i * 1.8, 1, 0.9));
    } else if (kind == "document") {
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x286ED2));
        p.drawRect(rect(4, 5.5, 8, 2.5));
        p.setPen(QPen(C(0x707070), 0.8 * u));
        for (int i = 0; i < 3; ++i) p.drawLine(pt(5, 9.5 + 1.7 * i), pt(11, 9.5 + 1.7 * i));
    } else if (kind == "program") {
        p.setPen(QPen(C(0x3C78C8), 0.9 * u));
        p.setBrush(Qt::white);
        p.drawRect(rect(4, 6, 8, 7));
        p.setPen(Qt::NoPen);
        p.setBrush(C(0x3C78C8));
        p.drawRect(rect(4, 6, 8, 1.8));
        p.setBrush(C(0x28A046));
        p.drawPolygon(QPolygonF({pt(6.5, 9), pt(9.5, 10.8), pt(6.5, 12.4)}));
    }
    p.restore();
}

// A cylinder: the usual picture of a volume; its top a lighter ellipse.
void Cylinder(QPainter& p, const QRectF& r, const QColor& body) {
    // The top ellipse is a quarter of the height, so the straight sides start half of that below
    // the top, where the ellipse is widest. For a height of 25 the ellipse is 6.25 high and the
    // sides begin 3.125 down.
    const qreal cap = r.height() / 4;
    QPainterPath side;
    side.moveTo(r.left(), r.top() + cap / 2);
    side.lineTo(r.left(), r.bottom() - cap / 2);
    // Starting at 180 degrees and turning 180 counterclockwise, the arc runs from the left side
    // through the lowest point to the right side. A negative span would bulge upwards into the
    // body instead.
    side.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
    side.lineTo(r.right(), r.top() + cap / 2);
    side.closeSubpath();
    QLinearGradient shade(r.topLeft(), r.topRight());
    shade.setColorAt(0, body.lighter(125));
    shade.setColorAt(1, body.darker(125));
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(shade);
    p.drawPath(side);
    // The lid has to be drawn after the body, because closing the body's path leaves a straight
    // line across its top, and the ellipse covers it.
    p.setBrush(body.lighter(150));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

// A hard-disk case seen from the front: a dark body, a light top plate and a green activity light.
void DiskCase(QPainter& p, const QRectF& r, const QColor& body) {
    // The gradient runs from top to bottom, so the case seems lit from above. The light and the
    // slots are placed from the right, left and bottom edges and so keep their place in a case of
    // any size, but their own sizes are fixed.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, body.lighter(140));
    shade.setColorAt(1, body.darker(115));
    p.setPen(QPen(body.darker(170), 1));
    p.setBrush(shade);
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(QPen(body.lighter(175), 1));
    p.drawLine(QPointF(r.left() + 3, r.top() + r.height() * 0.4), QPointF(r.right() - 3, r.top() + r.height() * 0.4));
    p.setPen(Qt::NoPen);
    p.setBrush(C(0x46D264));
    p.drawEllipse(QPointF(r.right() - 4.5, r.bottom() - 4), 1.6, 1.6);
    p.setBrush(body.darker(150));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(r.left() + 3.5 + i * 3, r.bottom() - 5, 1.5, 2.5));
}

// The pictures of the device rows and the layout band: each kind its own shape, so a row is told at a glance.
QImage DevicePictogram(const BitmapSpec& b) {
    if (b.width > 32 || b.height > 32) {
        // The pictograms are drawn on a 32-pixel grid; a larger one is that drawing scaled up.
        BitmapSpec grid = b;
        // The copy keeps the kind and changes only the size. At 32 x 32 it no longer meets the
        // condition above, so the call goes one level deep. A 48 x 48 picture is thus drawn at 32
        // and smoothed up; a size that isn't square is stretched.
        grid.width = 32;
        grid.height = 32;
        return DevicePictogram(grid).scaled(b.width, b.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage img(b.width, b.height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The kind selects one of the shapes below, and an unknown kind leaves the picture fully
    // transparent. Only disk, volume and lost measure themselves by the bitmap's size; the others
    // use fixed positions on the 32-pixel grid, so in a smaller bitmap they would be cut off.
    const QString kind = QString::fromLatin1(b.text);
    const qreal w = b.width;
    const qreal h = b.height;
    if (kind == "disk") {
        // The half-pixel positions are deliberate: with smoothing on, a line one pixel wide
        // centred on 2.5 fills exactly one pixel column, while at a whole number it would spread
        // as a paler line over two.
        DiskCase(p, QRectF(2.5, 9.5, w - 5, h - 17), C(kDeviceDisk));
    } else if (kind == "usb") {
        // A memory stick lying down: the metal plug at the left, the body in the kind's colour.
        p.setPen(QPen(C(0x707070), 1));
        p.setBrush(C(0xD8D8D8));
        p.drawRect(QRectF(2.5, 11.5, 8, 9));
        p.setBrush(C(0x707070));
        p.drawRect(QRectF(4.5, 13.5, 2, 2));
        p.drawRect(QRectF(4.5, 16.5, 2, 2));
        QLinearGradient shade(QPointF(0, 8), QPointF(0, 24));
        shade.setColorAt(0, C(kDeviceUsb).lighter(130));
        shade.setColorAt(1, C(kDeviceUsb).darker(120));
        p.setPen(QPen(C(kDeviceUsb).darker(160), 1));
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(10.5, 8.5, 19, 15), 3, 3);
        // The trident of the bus, in white.
        p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(14, 16), QPointF(26, 16));
        p.drawLine(QPointF(18, 16), QPointF(21, 12.5));
        p.drawLine(QPointF(21, 12.5), QPointF(23.5, 12.5));
        p.drawLine(QPointF(19, 16), QPointF(22, 19.5));
        p.drawLine(QPointF(22, 19.5), QPointF(23.5, 19.5));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(14, 16), 1.3, 1.3);
    } else if (kind == "volume" || kind == "lost") {
        const bool lost = kind == "lost";
        // Small icons use nearly the whole area, larger ones a narrower and taller cylinder: a
        // 16-pixel icon gets 11 x 11, a 32-pixel one 19 x 25.
        const QRectF r = w < 24 ? QRectF(2.5, 2.5, w - 5, h - 5) : QRectF(6.5, 3.5, w - 13, h - 7);
        Cylinder(p, r, C(lost ? kDeviceLost : kDeviceVolume));
        if (lost) {
            p.setPen(Qt::white);
            p.setFont(Font(15, true));
            // Lowering the top of the text area by a fifth moves the centred question mark down by
            // a tenth, from the middle of the whole cylinder towards the middle of the wall below
            // the lid.
            p.drawText(r.adjusted(0, r.height() / 5, 0, 0), Qt::AlignCenter, QStringLiteral("?"));
        }
    } else if (kind == "floppy") {
        const QColor body = C(kDeviceFloppy);
        QPainterPath disk;
        disk.moveTo(4.5, 4.5);
        disk.lineTo(25, 4.5);
        disk.lineTo(27.5, 7);
        disk.lineTo(27.5, 27.5);
        disk.lineTo(4.5, 27.5);
        disk.closeSubpath();
        p.setPen(QPen(body.darker(160), 1));
        p.setBrush(body);
        p.drawPath(disk);
        p.setPen(Qt::NoPen);
        p.setBrush(C(0xD0D0D8));
        p.drawRect(QRectF(10, 4.5, 12, 8));  // the shutter
        p.setBrush(body);
        p.drawRect(QRectF(17, 6, 3, 5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 16, 16, 11.5));  // the label
        p.setPen(QPen(C(0x9090A0), 1));
        p.drawLine(QPointF(10, 20), QPointF(22, 20));
        p.drawLine(QPointF(10, 23), QPointF(22, 23));
    } else if (kind == "image") {
        // A file holding a disk: a page with a folded corner and a disc on it.
        QPainterPath page;
        page.moveTo(6.5, 2.5);
        page.lineTo(20, 2.5);
        page.lineTo(26.5, 9);
        page.lineTo(26.5, 29.5);
        page.lineTo(6.5, 29.5);
        page.closeSubpath();
        p.setPen(QPen(C(0x707070), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(20, 2.5), QPointF(20, 9), QPointF(26.5, 9)}));
        QRadialGradient disc(QPointF(16.5, 19), 8);
        disc.setColorAt(0, C(kDeviceImage).lighter(170));
        disc.setColorAt(1, C(kDeviceImage));
        p.setPen(QPen(C(kDeviceImage).darker(150), 1));
        p.setBrush(disc);
        p.drawEllipse(QPointF(16.5, 19), 7.5, 7.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16.5, 19), 2, 2);
    } else if (kind == "previous") {
        // A saved scan: a sheet with a clock's arrow coming back around it.
        const QColor ink = C(kDevicePrevious);
        p.setPen(QPen(C(0x707070), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 8.5, 14, 17));
        p.setPen(QPen(ink, 1));
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(12, 12.5 + 3 * i), QPointF(21, 12.5 + 3 * i));
        p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc starts at 110 degrees, a little left of the top, and turns counterclockwise for
        // 280, leaving the gap between 30 and 110 degrees. It starts near (11.6, 3.8), where the
        // arrowhead is placed, so the two must be moved together.
        p.drawArc(QRectF(3, 3, 26, 26), 110 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(4.5, 3), QPointF(12.5, 4.5), QPointF(6, 10)}));
    }
    return img;
}

// The program's icon: a hard-disk platter with a green arrow turning back out of it.
QImage AppIcon(const BitmapSpec& b) {
    QImage img(b.width, b.height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = b.width / 16.0;
    // Everything below is in sixteenths of the width, and the painter scales shapes and pens
    // alike, so each size is drawn afresh instead of being enlarged from pixels. The height isn't
    // looked at, so the bitmap is expected to be square.
    p.scale(u, u);
    QRadialGradient platter(QPointF(7.5, 8.5), 7);
    platter.setColorAt(0, C(0xECF2F8));
    platter.setColorAt(1, C(kStateNormal));
    p.setPen(QPen(C(kFrameCaption), 1));
    p.setBrush(platter);
    p.drawEllipse(QPointF(7.5, 8.5), 6.5, 6.5);
    p.setBrush(C(kFrameCaption));
    p.drawEllipse(QPointF(7.5, 8.5), 1.4, 1.4);
    p.setPen(QPen(C(kIconSuccess), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The negative span turns clockwise: from the left of the small circle, over its top and on to
    // 20 degrees below its right side. That end, about (14.8, 6.4), lies inside the arrowhead
    // drawn next.
    p.drawArc(QRectF(7, 1, 8, 8), 180 * 16, -200 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(C(kIconSuccess));
    p.drawPolygon(QPolygonF({QPointF(12.5, 7.5), QPointF(16, 5.5), QPointF(15.5, 10)}));
    return img;
}

// A strip of four 16 x 16 check images: a box in each cell from firstCell on (cell 0 is the greyed box), a filled
// square in cell 2 (partly ticked) and a tick in cell 3.
struct CheckBoxLook {
    int firstCell;
    QRectF box;         // in cell 0
    bool wholePixels;   // the box filled and outlined on whole pixels without smoothing, else smoothed on its edges
    uint32_t face;
    uint32_t greyFrame;  // cell 0's outline
    uint32_t frame;
    QMarginsF partialInset;
    uint32_t partial;
    QPen tick;  // always smoothed
    QPointF tickPoints[3];  // from the cell's top-left corner
};

// Paints over what is already there: the caller fills the image first and, for the smoothed look,
// leaves smoothing switched on. With firstCell at 1 the leftmost cell keeps the plain fill and
// greyFrame is never used.
void CheckBoxes(QPainter& p, const CheckBoxLook& look) {
    for (int i = look.firstCell; i < 4; ++i) {
        const QPointF cell(i * 16, 0);
        const QRectF box = look.box.translated(cell);
        const uint32_t frame = i == 0 ? look.greyFrame : look.frame;
        if (look.wholePixels) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(box.toRect(), C(look.face));
            p.setPen(C(frame));
            // Taking one off the width and height keeps the unsmoothed outline on the fill's own
            // rim. A 13 x 13 box covers pixels 0 to 12, and without the correction the outline
            // would reach pixel 13.
            p.drawRect(box.toRect().adjusted(0, 0, -1, -1));
        } else {
            p.setPen(QPen(C(frame), 1));
            p.setBrush(C(look.face));
            p.drawRect(box);
        }
        if (i == 2) {
            // The margins are taken off the box already moved to its cell. For a 13-pixel box with
            // margins of 3, the square in cell 2 starts at 32 + 3 = 35 and is 7 pixels wide.
            const QRectF square = box.marginsRemoved(look.partialInset);
            if (look.wholePixels) p.fillRect(square.toRect(), C(look.partial));
            else p.fillRect(square, C(look.partial));
        }
        if (i == 3) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(look.tick);
            p.drawPolyline(QPolygonF({look.tickPoints[0] + cell, look.tickPoints[1] + cell, look.tickPoints[2] + cell}));
        }
    }
}

// Turns one catalogue entry into its image, chosen by the entry's look. The simple looks draw on
// the image prepared here and break out to the return at the end; the larger ones end this painter
// and return an image made by their own function.
QImage DrawBitmap(const BitmapSpec& b) {
    // Icons sit on whatever skin is behind them, so they carry alpha.
    QImage img(b.width, b.height, b.look == Look::Icon ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    img.fill(b.look == Look::Icon ? QColor(Qt::transparent) : C(b.colour));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (b.look) {
    case Look::State:
    case Look::Picture:
        p.setPen(C(kGlyph));
        p.drawRect(img.rect().adjusted(0, 0, -1, -1));
        break;
    case Look::StateText:
        p.setPen(C(kGlyph));
        p.setFont(Font(13, true));
        p.drawText(img.rect(), Qt::AlignCenter, QString::fromLatin1(b.text));
        break;
    case Look::CloseGlyph:
        Cross(p, QRect(7, 7, 8, 8), C(kGlyph), 2);
        break;
    case Look::Icon: {
        p.setPen(Qt::NoPen);
        p.setBrush(C(b.colour));
        const QRectF r(1, 1, b.width - 2, b.height - 2);
        // The outline is picked by the colour, not by the glyph: an entry in the warning colour
        // gets a triangle and any other a disc. The glyph inside is chosen separately below.
        if (b.colour == kIconWarning) {
            QPainterPath tri;
            tri.moveTo(r.center().x(), r.top());
            tri.lineTo(r.right(), r.bottom());
            tri.lineTo(r.left(), r.bottom());
            tri.closeSubpath();
            p.drawPath(tri);
        } else {
            p.drawEllipse(r);
        }
        const QString glyph = QString::fromLatin1(b.text);
        // Glyph positions are written for an icon 48 pixels wide and scaled from there. At 32
        // pixels u is 2/3, so the tick starts at x = 9.3 and its stroke is 3.3 wide.
        const qreal u = b.width / 48.0;
        if (glyph == "v") {
            p.setPen(QPen(C(kGlyph), 5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(14 * u, 25 * u), QPointF(21 * u, 32 * u), QPointF(34 * u, 16 * u)}));
        } else if (glyph == "x") {
            Cross(p, QRectF(16 * u, 16 * u, 16 * u, 16 * u).toRect(), C(kGlyph), 5 * u);
        } else {
            p.setPen(C(kGlyph));
            p.setFont(Font(b.height / 2, true));
            // Starting the area an eighth of the height lower shifts the centred letter down by a
            // sixteenth, 3 pixels on a 48-pixel icon, which suits the triangle with its wide lower
            // part.
            p.drawText(r.adjusted(0, b.height / 8.0, 0, 0), Qt::AlignCenter, glyph);
        }
        break;
    }
    case Look::Expand:
    case Look::Collapse:
        p.fillRect(img.rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(C(kStateNormal));
        // Without smoothing this outline covers pixels 0 to 8, a 9 x 9 box with its middle at 4.
        // The minus is shared by both looks and only Expand adds the upright stroke that makes it
        // a plus.
        p.drawRect(0, 0, 8, 8);
        p.drawLine(2, 4, 6, 4);
        if (b.look == Look::Expand) p.drawLine(4, 2, 4, 6);
        break;
    case Look::Device:
        p.end();
        return DevicePictogram(b);
    case Look::AppIcon:
        p.end();
        return AppIcon(b);
    case Look::Tile:
        p.fillRect(QRect(0, kTileFooterTop, b.width, b.height - kTileFooterTop), C(kTileFooter));
        p.setPen(QPen(C(kGlyph), 2));
        // The circle spans y = 60 to 160, so its centre is at 110, the same point that is handed
        // to LostPartitionPicture. Moving one means moving the other.
        p.drawEllipse(QRect(b.width / 2 - 50, 60, 100, 100));
        LostPartitionPicture(p, QPointF(b.width / 2.0, 110), b.colour == kStateDisabled);
        break;
    case Look::FolderStrip:
        img.fill(C(kMagentaKey));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The five pictures stand in cells of 16 pixels: drive, plain folder, then the marks d, ?
        // and u. The strip has to be 80 pixels wide to hold them, and a picture's place in it is
        // its index, so new ones belong at the end.
        SmallFolder(p, 0, true, {}, 0);
        SmallFolder(p, 16, false, {}, 0);
        SmallFolder(p, 32, false, QStringLiteral("d"), kMarkDeleted);
        SmallFolder(p, 48, false, QStringLiteral("?"), kMarkDeleted);
        SmallFolder(p, 64, false, QStringLiteral("u"), kMarkUnknown);
        break;
    case Look::CheckStrip:
        // Drawn 13 x 13 from each image's top-left corner; the rest is the red mask.
        img.fill(C(0xFF0000));
        // Named initialisers must follow the order in which CheckBoxLook declares its fields, or
        // the code won't compile. Unlike the other check strip, this one fills its boxes with the
        // entry's own colour.
        CheckBoxes(p, {.firstCell = 0,
                       .box = QRectF(0, 0, 13, 13),
                       .wholePixels = true,
                       .face = b.colour,
                       .greyFrame = 0xA0A0A0,
                       .frame = 0x1C5180,
                       .partialInset = QMarginsF(3, 3, 3, 3),
                       .partial = 0x3C78C8,
                       .tick = QPen(C(0x21A121), 2),
                       .tickPoints = {QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}});
        break;
    case Look::DeletedMark:
        img.fill(C(kMagentaKey));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(C(kMarkDeleted));
        p.setFont(KeyedFont(11, true));
        p.drawText(QRect(1, 0, 10, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("d"));
        break;
    case Look::SortArrows: {
        // Hard edges: every pixel is the key or the ink, so no magenta shows around the arrows.
        img.fill(C(kMagentaKey));
        p.setRenderHint(QPainter::Antialiasing, false);
        // Rows of 2 to 10 pixels: narrow at the top for the up arrow (cell 1), at the bottom for the down one.
        for (int i = 0; i < 5; ++i) {
            // Each row is centred in its 12-pixel cell: for i = 0 it covers 2 pixels from x = 17,
            // for i = 4 it covers 10 from x = 13. The down arrow uses the same widths but counts
            // its rows upwards from 7, and cell 0 stays empty.
            p.fillRect(QRect(12 + 5 - i, 3 + i, 2 + 2 * i, 1), C(kSortArrow));
            p.fillRect(QRect(24 + 5 - i, 7 - i, 2 + 2 * i, 1), C(kSortArrow));
        }
        break;
    }
    case Look::Legend:
        p.end();
        return Legend(b);
    case Look::CategoryOn:
    case Look::CategoryOff:
        p.end();
        return CategoryTile(b, b.look == Look::CategoryOn);
    case Look::DeletedMode:
        p.end();
        return DeletedModeButton(b);
    case Look::CheckStates:
        // Starting at cell 1 leaves the first cell as the bare background, filled with the entry's
        // colour, so the grey frame given here is only a placeholder. The box lies on half pixels
        // because this look is drawn smoothed.
        CheckBoxes(p, {.firstCell = 1,
                       .box = QRectF(2.5, 2.5, 11, 11),
                       .wholePixels = false,
                       .face = 0xFFFFFF,
                       .greyFrame = 0,
                       .frame = 0x1C5180,
                       .partialInset = QMarginsF(2.5, 2.5, 2, 2),
                       .partial = 0x7F9DB9,
                       .tick = QPen(C(kIconSuccess), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
                       .tickPoints = {QPointF(5, 8), QPointF(7.5, 10.5), QPointF(11.5, 5)}});
        break;
    case Look::SmallIcon:
        p.end();
        return SmallIconButton(b);
    case Look::FileIcon: {
        // The painter has to let go of the image before it is replaced on the next line. A new one
        // is needed because the image made above has alpha only for Look::Icon, and the area
        // around the page must be transparent.
        p.end();
        img = QImage(b.width, b.height, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter f(&img);
        const qreal u = b.width / 16.0;
        QPainterPath page;
        page.moveTo(3 * u, 1 * u);
        page.lineTo(10 * u, 1 * u);
        page.lineTo(13 * u, 4 * u);
        page.lineTo(13 * u, 15 * u);
        page.lineTo(3 * u, 15 * u);
        page.closeSubpath();
        f.setPen(QPen(C(0x707070), u));
        f.setBrush(Qt::white);
        f.drawPath(page);
        f.drawLine(QPointF(10 * u, 1 * u), QPointF(10 * u, 4 * u));
        f.drawLine(QPointF(10 * u, 4 * u), QPointF(13 * u, 4 * u));
        // An entry without text means a file of no particular kind; it is passed on as an empty
        // name, which leaves the page plain.
        FileKindGlyph(f, b.text != nullptr ? QString::fromLatin1(b.text) : QString(), u);
        return img;
    }
    }
    return img;
}

// The side borders start below the caption, and the bottom border is painted last across the full
// width, so it owns both lower corners. Whatever the four bands don't cover keeps the body colour.
QImage FrameSkin() {
    QImage img = Blank(120, 120, C(kSkinBody));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 120, kMainCaptionHeight), C(kFrameCaption));
    p.fillRect(QRect(0, kMainCaptionHeight, kMainBorder, 120 - kMainCaptionHeight), C(kFrameBorder));
    p.fillRect(QRect(120 - kMainBorder, kMainCaptionHeight, kMainBorder, 120 - kMainCaptionHeight), C(kFrameBorder));
    p.fillRect(QRect(0, 120 - kMainBorder, 120, kMainBorder), C(kFrameBorder));
    return img;
}

QImage DialogSkin() {
    QImage img = Blank(445, 250, C(kSkinBody));
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 445, kDialogBandHeight), C(kDialogBand));
    // The outline has the band's colour, so it merges with the band at the top and shows as a thin
    // frame around the rest.
    p.setPen(C(kDialogBand));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

QImage TitleLogo(int w, int h) {
    QImage img = Blank(w, h, C(kTitleLogo));
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(C(kFrameCaption));
    // The letters are 8 pixels smaller than the picture is high: 18 for the 26-pixel logo and 14
    // for the 22-pixel one. A height of 8 or less would give a font size Qt doesn't accept.
    p.setFont(Font(h - 8, true));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Velta Recovery"));
    return img;
}

enum class Glyph { Min, Max, Close, Restore, Menu };

// Draws one button as a strip of four cells side by side, one for each state, with the same glyph
// in all of them and only the background changing.
QImage CaptionButton(Glyph g) {
    const int s = kCaptionButtonSize;
    QImage img = Blank(4 * s, s, C(kStateNormal));
    QPainter p(&img);
    for (int i = 0; i < 4; ++i) {
        const QRect cell(i * s, 0, s, s);
        p.fillRect(cell, C(kStates[i]));
        p.setPen(QPen(C(kGlyph), 2));
        // The far sides are pulled in by 7 rather than 6 because drawRect puts its right and
        // bottom lines one pixel beyond the rectangle. In a cell of 22 pixels, for example, the
        // area runs from 6 to 14 and the line falls on 15, leaving 6 pixels on either side.
        const QRect in = cell.adjusted(6, 6, -7, -7);
        switch (g) {
        case Glyph::Min: p.drawLine(in.left(), in.bottom(), in.right(), in.bottom()); break;
        case Glyph::Max: p.drawRect(in); break;
        case Glyph::Close: Cross(p, in, C(kGlyph), 2); break;
        case Glyph::Restore:
            // Two equal outlines, each 2 pixels smaller than the area: this one in the upper right
            // corner, the next in the lower left, like two overlapping windows. Neither is filled,
            // so both stay fully visible.
            p.drawRect(in.adjusted(2, 0, 0, -2));
            p.drawRect(in.adjusted(0, 2, -2, 0));
            break;
        case Glyph::Menu:
            for (int k = 0; k < 3; ++k) p.drawLine(in.left(), in.top() + k * 4, in.right(), in.top() + k * 4);
            break;
        }
    }
    return img;
}

QImage UpgradePicture(bool info) {
    QImage img = Blank(75, 75, C(kSkinBody));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(C(info ? kIconInformation : kIconSuccess));
    p.drawEllipse(QRect(8, 8, 59, 59));
    p.setBrush(C(kGlyph));
    if (info) {
        p.drawRect(QRect(34, 32, 7, 24));
        p.drawEllipse(QRect(34, 19, 7, 7));
    } else {
        QPolygon arrow({QPoint(37, 18), QPoint(56, 40), QPoint(44, 40), QPoint(44, 57), QPoint(30, 57), QPoint(30, 40), QPoint(18, 40)});
        p.drawPolygon(arrow);
    }
    return img;
}

QImage SpinnerFrame(int frame) {
    QImage img = Blank(75, 75, C(kSkinBody));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin in the middle of the picture, each dot is drawn at the same spot above it
    // and the painter is then turned by one step. Qt turns clockwise, so the lit dot moves
    // clockwise as the frame number grows; with 8 frames, say, frame 2 lights the dot at 90
    // degrees. Dots reach 26 + 6 = 32 from the centre, inside the half width of 37.5.
    p.translate(37.5, 37.5);
    for (int i = 0; i < kWaitFrames; ++i) {
        const bool lit = i == frame;
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? C(kStatePressed) : C(kStateDisabled));
        p.drawEllipse(QPointF(0, -26), 6, 6);
        p.rotate(360.0 / kWaitFrames);
    }
    return img;
}

// Reports a failed write and lets the caller go on, so one run names every picture that couldn't
// be written. The format is passed explicitly and doesn't depend on the file's suffix.
bool Save(const QImage& img, const QString& path, const char* format) {
    if (img.save(path, format)) return true;
    std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

// Exit codes: 0 when everything was written, 1 when a folder, a picture or the GIF failed, 2 for a
// wrong call. The catalogue's bitmaps are drawn first, then the skins and buttons in info, and
// last the animation.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is built, so this has to come
    // before it. The offscreen platform lets the tool run without a display, for example in a
    // build; the application object itself is still needed for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because that removes Qt's own options from argc
    // and argv. What is left must be the program name and the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <resource folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // the tool can be run again over its earlier output.
    if (!out.mkpath("bmp") || !out.mkpath("info")) {
        std::fprintf(stderr, "skingen: cannot create the output folders\n");
        return 1;
    }
    bool ok = true;
    // The &= operator, unlike &&, always evaluates its right side, so a failure is remembered but
    // the remaining bitmaps are still written. The id becomes the file name, so two entries with
    // the same id would overwrite each other.
    for (const BitmapSpec& b : kBitmaps) ok &= Save(DrawBitmap(b), out.filePath(QStringLiteral("bmp/%1.png").arg(b.id)), "PNG");

    // The trailing slash stays in the path, so the file names below can simply be appended.
    const QString info = out.filePath("info/");
    ok &= Save(FrameSkin(), info + "mainbg.png", "PNG");
    ok &= Save(TitleLogo(266, 26), info + "titlebk.png", "PNG");
    ok &= Save(DialogSkin(), info + "mainbg2.png", "PNG");
    ok &= Save(TitleLogo(206, 22), info + "titlebk2.png", "PNG");
    ok &= Save(CaptionButton(Glyph::Min), info + "min-button.bmp", "BMP");
    ok &= Save(CaptionButton(Glyph::Max), info + "max-button.bmp", "BMP");
    ok &= Save(CaptionButton(Glyph::Close), info + "close-button.bmp", "BMP");
    ok &= Save(CaptionButton(Glyph::Restore), info + "restore-button.bmp", "BMP");
    ok &= Save(CaptionButton(Glyph::Menu), info + "menu-button.bmp", "BMP");
    ok &= Save(CaptionButton(Glyph::Min), info + "min-button2.bmp", "BMP");
    ok &= Save(UpgradePicture(false), info + "upupgrade.bmp", "BMP");
    ok &= Save(UpgradePicture(true), info + "infoupgrade.bmp", "BMP");

    // Qt writes no GIF; ImageMagick joins the frames (only needed when the pictures are redrawn).
    QTemporaryDir frames;
    // ImageMagick counts the delay in hundredths of a second, so 10 shows each frame for a tenth
    // of a second; a loop count of 0 repeats without end. Both options must stand before the
    // frames they apply to.
    QStringList args{"-delay", "10", "-loop", "0"};
    for (int i = 0; i < kWaitFrames && frames.isValid(); ++i) {
        const QString f = frames.filePath(QStringLiteral("f%1.png").arg(i));
        ok &= Save(SpinnerFrame(i), f, "PNG");
        // The frames are joined in the order in which they are listed, and the output file has to
        // be the last argument.
        args << f;
    }
    args << info + "waitupgrade.gif";
    // Waits for the program to finish, which keeps the temporary frames in place while they are
    // read; they are deleted when main ends. A program that can't be started gives a negative
    // result, so a missing ImageMagick is reported here too.
    if (QProcess::execute(QStringLiteral("convert"), args) != 0) {
        std::fprintf(stderr, "skingen: ImageMagick's convert failed; waitupgrade.gif not written\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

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

QColor C(uint32_t rgb) { return QColor::fromRgb(rgb); }

const uint32_t kStates[4] = {kStateNormal, kStateHover, kStatePressed, kStateDisabled};

QFont Font(int px, bool bold) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QImage Blank(int w, int h, const QColor& fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

void Cross(QPainter& p, const QRect& r, const QColor& c, qreal width) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// A folder at (x, 0) of a 16-pixel strip, with an optional letter in its corner.
void SmallFolder(QPainter& p, int x, bool drive, const QString& mark, uint32_t markColour) {
    p.setRenderHint(QPainter::Antialiasing, false);
    if (drive) {
        p.fillRect(QRect(x + 1, 5, 14, 7), C(kStateDisabled));
        p.setPen(C(0x505050));
        p.drawRect(QRect(x + 1, 5, 13, 6));
        p.fillRect(QRect(x + 11, 8, 2, 2), C(kIconSuccess));
    } else {
        p.fillRect(QRect(x + 1, 3, 6, 2), C(kFolderYellow));
        p.fillRect(QRect(x + 1, 4, 14, 10), C(kFolderYellow));
        p.setPen(C(0x9C7414));
        p.drawRect(QRect(x + 1, 4, 13, 9));
    }
    if (mark.isEmpty()) return;
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(C(markColour));
    p.setFont(Font(11, true));
    p.drawText(QRect(x + 5, 4, 11, 12), Qt::AlignCenter, mark);
}

// A lighter shade of a state colour for the bodies of light buttons and tiles.
QColor Light(uint32_t state, int percent) {
    const QColor c = C(state);
    const auto mix = [percent](int v) { return v + (255 - v) * percent / 100; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// The category pictures: a note, a camera, a film strip, or a stack of the three for "All Files".
void CategoryPicture(QPainter& p, const QString& name, const QRectF& box, const QColor& ink) {
    p.save();
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    const qreal u = box.height() / 10.0;
    if (name == "Audio") {
        p.setBrush(ink);
        p.drawEllipse(QPointF(c.x() - 2 * u, c.y() + 2.5 * u), 1.4 * u, 1.1 * u);
        p.drawEllipse(QPointF(c.x() + 2.5 * u, c.y() + 1.8 * u), 1.4 * u, 1.1 * u);
        p.setBrush(Qt::NoBrush);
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
            const qreal x = film.left() + (i + 0.5) * film.width() / 5;
            p.drawPoint(QPointF(x, film.top() + 0.8 * u));
            p.drawPoint(QPointF(x, film.bottom() - 0.8 * u));
        }
        QPolygonF play({c + QPointF(-u, -1.3 * u), c + QPointF(1.5 * u, 0), c + QPointF(-u, 1.3 * u)});
        p.setBrush(ink);
        p.drawPolygon(play);
    } else {
        for (int i = 2; i >= 0; --i) {
            const QRectF page(c.x() - 3 * u + i * 1.2 * u, c.y() - 3.5 * u + i * 0.8 * u, 5 * u, 6 * u);
            p.setBrush(Qt::white);
            p.drawRect(page);
        }
    }
    p.restore();
}

QImage CategoryTile(const BitmapSpec& b, bool ticked) {
    const bool disabled = b.colour == kStateDisabled;
    QImage img = Blank(b.width, b.height, Light(b.colour, b.colour == kStateNormal ? 88 : 78));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, b.width, 4), C(b.colour));
    p.setPen(QPen(C(b.colour), 2));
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
    CategoryPicture(p, name, QRectF(b.width / 2 - 60, 30, 120, 110), ink);
    p.setPen(ink);
    p.setFont(Font(24, true));
    p.drawText(QRect(0, 150, b.width, 36), Qt::AlignCenter, name);
    return img;
}

QImage DeletedModeButton(const BitmapSpec& b) {
    QImage img = Blank(b.width, b.height, C(b.colour));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The bin: a lid and a tapered body with three ribs.
    p.setPen(QPen(C(kGlyph), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(10, 10), QPointF(30, 10));
    p.drawLine(QPointF(17, 7), QPointF(23, 7));
    QPolygonF body({QPointF(12, 12), QPointF(28, 12), QPointF(26, 34), QPointF(14, 34)});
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
    if (narrow) {
        p.translate(c);
        p.scale(0.55, 0.55);
        p.translate(-c);
    }
    p.setPen(QPen(C(b.colour), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (icon == "gear") {
        p.drawEllipse(c, 4.5, 4.5);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * 3.14159265 / 4;
            p.drawLine(c + QPointF(7 * std::cos(a), 7 * std::sin(a)), c + QPointF(10 * std::cos(a), 10 * std::sin(a)));
        }
    } else if (icon == "refresh") {
        p.drawArc(QRectF(c.x() - 9, c.y() - 9, 18, 18), 30 * 16, 300 * 16);
        p.drawLine(c + QPointF(7.8, -4.5), c + QPointF(9.5, -10));
        p.drawLine(c + QPointF(7.8, -4.5), c + QPointF(2.5, -5.5));
    } else if (icon == "search") {
        p.drawEllipse(c + QPointF(-2, -2), 6.5, 6.5);
        p.drawLine(c + QPointF(3, 3), c + QPointF(9, 9));
    } else if (icon == "disk") {
        p.drawRoundedRect(QRectF(c.x() - 10, c.y() - 7, 20, 14), 2, 2);
        p.drawPoint(c + QPointF(6, 3));
    }
    return img;
}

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
        const qreal u = b.width / 48.0;
        if (glyph == "v") {
            p.setPen(QPen(C(kGlyph), 5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(14 * u, 25 * u), QPointF(21 * u, 32 * u), QPointF(34 * u, 16 * u)}));
        } else if (glyph == "x") {
            Cross(p, QRectF(16 * u, 16 * u, 16 * u, 16 * u).toRect(), C(kGlyph), 5 * u);
        } else {
            p.setPen(C(kGlyph));
            p.setFont(Font(b.height / 2, true));
            p.drawText(r.adjusted(0, b.height / 8.0, 0, 0), Qt::AlignCenter, glyph);
        }
        break;
    }
    case Look::Expand:
    case Look::Collapse:
        p.fillRect(img.rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(C(kStateNormal));
        p.drawRect(0, 0, 8, 8);
        p.drawLine(2, 4, 6, 4);
        if (b.look == Look::Expand) p.drawLine(4, 2, 4, 6);
        break;
    case Look::Device: {
        // A white margin of two pixels, so the view's top-left key and the layout's (1, 1) key both remove it;
        // the body in the kind's colour with its caption.
        img.fill(Qt::white);
        const QRect body(2, 2, b.width - 4, b.height - 4);
        p.fillRect(body, C(b.colour));
        p.setPen(C(kGlyph));
        p.setFont(Font(std::max(7, b.height / 4), true));
        p.drawText(body, Qt::AlignCenter, QString::fromLatin1(b.text));
        break;
    }
    case Look::Tile:
        p.fillRect(QRect(0, kTileFooterTop, b.width, b.height - kTileFooterTop), C(kTileFooter));
        p.setPen(QPen(C(kGlyph), 2));
        p.drawEllipse(QRect(b.width / 2 - 50, 60, 100, 100));
        break;
    case Look::FolderStrip:
        img.fill(C(kMagentaKey));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        SmallFolder(p, 0, true, {}, 0);
        SmallFolder(p, 16, false, {}, 0);
        SmallFolder(p, 32, false, QStringLiteral("d"), kMarkDeleted);
        SmallFolder(p, 48, false, QStringLiteral("?"), kMarkDeleted);
        SmallFolder(p, 64, false, QStringLiteral("u"), kMarkUnknown);
        break;
    case Look::CheckStrip:
        // Drawn 13 x 13 from each image's top-left corner; the rest is the red mask.
        img.fill(C(0xFF0000));
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 0; i < 4; ++i) {
            const QRect box(i * 16, 0, 13, 13);
            p.fillRect(box, C(b.colour));
            p.setPen(C(i == 0 ? 0xA0A0A0 : 0x1C5180));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            if (i == 2) p.fillRect(box.adjusted(3, 3, -3, -3), C(0x3C78C8));
            if (i == 3) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(C(0x21A121), 2));
                p.drawPolyline(QPolygonF({QPointF(box.left() + 3, box.top() + 6.5), QPointF(box.left() + 5.5, box.top() + 9),
                                          QPointF(box.left() + 10, box.top() + 3.5)}));
                p.setRenderHint(QPainter::Antialiasing, false);
            }
        }
        break;
    case Look::DeletedMark:
        img.fill(C(kMagentaKey));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setPen(C(kMarkDeleted));
        p.setFont(Font(11, true));
        p.drawText(QRect(1, 0, 10, 12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("d"));
        break;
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
        for (int i = 1; i < 4; ++i) {
            const QRectF box(i * 16 + 2.5, 2.5, 11, 11);
            p.setPen(QPen(C(0x1C5180), 1));
            p.setBrush(Qt::white);
            p.drawRect(box);
            if (i == 2) p.fillRect(box.adjusted(2.5, 2.5, -2, -2), C(0x7F9DB9));
            if (i == 3) {
                p.setPen(QPen(C(kIconSuccess), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF({QPointF(i * 16 + 5, 8), QPointF(i * 16 + 7.5, 10.5), QPointF(i * 16 + 11.5, 5)}));
            }
        }
        break;
    case Look::SmallIcon:
        p.end();
        return SmallIconButton(b);
    case Look::FileIcon: {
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
        return img;
    }
    }
    return img;
}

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
    p.setPen(C(kDialogBand));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    return img;
}

QImage TitleLogo(int w, int h) {
    QImage img = Blank(w, h, C(kTitleLogo));
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(C(kFrameCaption));
    p.setFont(Font(h - 8, true));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Velta Recovery"));
    return img;
}

enum class Glyph { Min, Max, Close, Restore, Menu };

QImage CaptionButton(Glyph g) {
    const int s = kCaptionButtonSize;
    QImage img = Blank(4 * s, s, C(kStateNormal));
    QPainter p(&img);
    for (int i = 0; i < 4; ++i) {
        const QRect cell(i * s, 0, s, s);
        p.fillRect(cell, C(kStates[i]));
        p.setPen(QPen(C(kGlyph), 2));
        const QRect in = cell.adjusted(6, 6, -7, -7);
        switch (g) {
        case Glyph::Min: p.drawLine(in.left(), in.bottom(), in.right(), in.bottom()); break;
        case Glyph::Max: p.drawRect(in); break;
        case Glyph::Close: Cross(p, in, C(kGlyph), 2); break;
        case Glyph::Restore:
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

bool Save(const QImage& img, const QString& path, const char* format) {
    if (img.save(path, format)) return true;
    std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <resource folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath("bmp") || !out.mkpath("info")) {
        std::fprintf(stderr, "skingen: cannot create the output folders\n");
        return 1;
    }
    bool ok = true;
    for (const BitmapSpec& b : kBitmaps) ok &= Save(DrawBitmap(b), out.filePath(QStringLiteral("bmp/%1.png").arg(b.id)), "PNG");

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
    QStringList args{"-delay", "10", "-loop", "0"};
    for (int i = 0; i < kWaitFrames && frames.isValid(); ++i) {
        const QString f = frames.filePath(QStringLiteral("f%1.png").arg(i));
        ok &= Save(SpinnerFrame(i), f, "PNG");
        args << f;
    }
    args << info + "waitupgrade.gif";
    if (QProcess::execute(QStringLiteral("convert"), args) != 0) {
        std::fprintf(stderr, "skingen: ImageMagick's convert failed; waitupgrade.gif not written\n");
        ok = false;
    }
    return ok ? 0 : 1;
}

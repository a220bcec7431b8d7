// ui-sample-dialog: a skinned caption-less dialog built from a template, for screenshots of the adapter at work.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/UiHelpers.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/OwnerDrawButton.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

using namespace velta::ui;

namespace {

// Shows one skinned dialog and can save a picture of it. main queues a callback and enters
// DoModal; the callback runs inside the modal loop, moves the window and, when a path was given,
// grabs it to a PNG and ends the dialog. SampleDlg binds its two bitmap buttons and loads the skin
// images up front, then replaces the template's layout with pixel positions in OnInitDialog.
constexpr int kClose = 1159;
constexpr int kPicture = 1227;
constexpr int kText = 1232;
constexpr int kProgress = 1014;

const DlgTemplate kTemplate{515, QSize(296, 154), "MS Shell Dlg", 8, kDlgPopup,
                            {
                                {IDOK, CtlKind::Button, "OK", QRect(116, 124, 63, 24), kStyleOwnerDraw},
                                {kClose, CtlKind::Button, "", QRect(270, 4, 14, 13), kStyleOwnerDraw},
                                {kPicture, CtlKind::Static, "", QRect(20, 54, 32, 30), kStyleBitmap},
                                {kText, CtlKind::Static, "", QRect(72, 62, 200, 30), 0},
                                {kProgress, CtlKind::Progress, "", QRect(72, 100, 200, 9), 0},
                            }};

// Four state bitmaps, with an optional caption drawn over them.
class StateBitmapButton : public OwnerDrawButton {
public:
    StateBitmapButton(int normal, int hover, int pressed, int disabled, QString caption = {})
        : m_caption(std::move(caption)) {
        m_states[0] = LoadBitmapRes(normal);
        m_states[1] = LoadBitmapRes(hover);
        m_states[2] = LoadBitmapRes(pressed);
        m_states[3] = LoadBitmapRes(disabled);
        setFont(MakeFont("Arial", 20));
        setCursor(Qt::PointingHandCursor);
    }
    QSize BitmapSize() const { return m_states[0].size(); }

protected:
    void DrawItem(QPainter& p, const DrawItemState& s) override {
        // Disabled wins over pressed, and pressed over hover, so a pressed button under the mouse
        // shows m_states[2].
        const QPixmap& pm = s.disabled ? m_states[3] : (s.selected ? m_states[2] : (s.hover ? m_states[1] : m_states[0]));
        p.drawPixmap(0, 0, pm);
        if (!m_caption.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(rect(), Qt::AlignCenter, m_caption);
        }
    }

private:
    QPixmap m_states[4];
    QString m_caption;
};

class SampleDlg : public DialogBase {
public:
    // The buttons are bound here because DoModal builds the window later and must find them
    // already in place.
    SampleDlg()
        : DialogBase(kTemplate), m_ok(581, 582, 583, 584, QString::fromStdString(LoadStr(331))), m_close(449, 448, 450, 451) {
        BindControl(IDOK, &m_ok);
        BindControl(kClose, &m_close);
        SetDragByTitleBand(true);
        m_bg = LoadSkinImage("mainbg2.png");
        m_title = LoadSkinImage("titlebk2.png");
    }

protected:
    bool OnInitDialog() override {
        DialogBase::OnInitDialog();
        SetRoundRegion(this, 5, 5);
        // The template's 296 x 154 units come to 444 x 250 pixels, so the close button lands at x
        // = 419, OK at (174, 201), and the text and bar are 316 wide, ending 20 pixels from the
        // right side.
        const int w = width();
        m_close.setGeometry(QRect(QPoint(w - 25, 7), m_close.BitmapSize()));
        m_ok.setGeometry(QRect(QPoint((w - 95) / 2, height() - 39 - 10), m_ok.BitmapSize()));
        auto* picture = ItemAs<QLabel>(kPicture);
        picture->setPixmap(LoadBitmapRes(506));
        picture->setGeometry(30, 88, 48, 48);
        auto* text = ItemAs<QLabel>(kText);
        text->setFont(MakeFont("Arial", 20));
        text->setText(QString::fromUtf8("Text drawn straight onto the skin."));
        text->setGeometry(108, 92, w - 128, 50);
        auto* bar = ItemAs<ProgressCtrl>(kProgress);
        bar->SetBarColor(RGB(97, 185, 228));
        bar->SetBkColor(RGB(242, 247, 250));
        bar->SetRange32(0, 100);
        bar->SetPos(60);
        bar->setGeometry(108, 150, w - 128, 14);
        return true;
    }
    bool OnCommand(int id) override {
        // The close button ends the dialog as a cancel and stops here; other commands, IDOK among
        // them, go on to the base class.
        if (id == kClose) {
            EndDialog(IDCANCEL);
            return true;
        }
        return DialogBase::OnCommand(id);
    }
    void OnEraseBackground(QPainter& p) override {
        // Filled first, so that the skin is painted over it and not hidden by it.
        p.fillRect(rect(), QColor(254, 254, 254));
        PaintSkinBackground(p, rect(), m_bg, m_title);
    }

private:
    StateBitmapButton m_ok;
    StateBitmapButton m_close;
    QImage m_bg;
    QImage m_title;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* grabPath = (argc == 3 && std::strcmp(argv[1], "--grab") == 0) ? argv[2] : nullptr;
    SampleDlg dlg;
    // Queued before DoModal, which blocks until the dialog ends.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.move(100, 100);
        if (grabPath == nullptr) return;
        const bool saved = dlg.grab().save(QString::fromLocal8Bit(grabPath), "PNG");
        if (!saved) std::fprintf(stderr, "cannot write %s\n", grabPath);
        // A failed save ends as IDCANCEL, which main turns into exit code 1.
        dlg.EndDialog(saved ? IDOK : IDCANCEL);
    });
    return dlg.DoModal() == IDOK ? 0 : 1;
}

// The disk-image wizards' shared frame.
#include "views/diskimage/CDiskImageWizardFrame.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/UiHelpers.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "res/Dialogs.h"
#include "views/diskimage/DiskImageFramePaint.h"
#include "views/diskimage/DiskImageStrings.h"

using namespace velta::ui;

namespace {

// Gives the wizard dialogs their common window. The constructor binds the four buttons to the
// control ids that the derived wizard passes, and PrepareFrame then shapes the window, dresses the
// buttons and creates the header panel. PrepareFrame measures from the current width, so it needs
// the frame at its final size. A title set later is kept here and handed to the header.
constexpr int kCornerEllipse = 9;
constexpr int kCloseFromRight = 25;
constexpr int kCloseTop = 7;
constexpr int kHeaderLeft = 5;
constexpr int kHeaderTop = 35;

}  // namespace

CDiskImageWizardFrame::CDiskImageWizardFrame(int templateId, int cancelId, int backId, int nextId, int closeId)
    : DialogBase(velta::res::DialogTemplate(templateId), nullptr),
      m_close(449, 448, 450, 451),
      m_cancelId(cancelId),
      m_backId(backId),
      m_nextId(nextId),
      m_closeId(closeId) {
    BindControl(nextId, &m_next);
    BindControl(backId, &m_back);
    BindControl(cancelId, &m_cancel);
    BindControl(closeId, &m_close);
    SetDragByTitleBand(true);
}

void CDiskImageWizardFrame::PrepareFrame(int headerHeight) {
    SetRoundRegion(this, kCornerEllipse, kCornerEllipse);
    const QSize closeSize = m_close.BitmapSize();
    // Close is placed from the right edge and takes its bitmap's size: in a 500-pixel frame its
    // left side is at 475.
    m_close.setGeometry(width() - kCloseFromRight, kCloseTop, closeSize.width(), closeSize.height());
    struct {
        CTextCenterSimpleButtonPlus* button;
        int caption;
    } const buttons[] = {{&m_next, kStrNext}, {&m_back, kStrBack}, {&m_cancel, kStrCancel}};
    // Next, Back and Cancel share bitmaps and insets and differ only in their captions.
    for (const auto& b : buttons) {
        b.button->LoadBitmaps(345, 346, 344, 347);
        b.button->SetInsets(1, 1, 9, 1);
        b.button->setText(Qs(LoadStr(b.caption)));
    }
    // The header keeps 5 pixels free on both sides, so a 500-pixel frame gets a 490-pixel header.
    m_header.CreateAsChild(this, QRect(kHeaderLeft, kHeaderTop, width() - 2 * kHeaderLeft, headerHeight));
}

void CDiskImageWizardFrame::SetWizardTitle(const std::string& text) {
    m_title = text;
    m_header.SetWizardTitle(text);
}

void CDiskImageWizardFrame::OnEraseBackground(QPainter& painter) { PaintDiskImageFrame(painter, width(), height()); }

bool CDiskImageWizardFrame::PreTranslateKey(QKeyEvent* event) {
    // Only the press of F1 opens the help; its release goes on to FilterWizardKey like other keys.
    if (event->key() == Qt::Key_F1 && event->type() == QEvent::KeyPress) {
        ShowHelpTopic(kWizardHelpContext);
        return true;
    }
    return FilterWizardKey(event, true, false);
}

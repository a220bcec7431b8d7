// The page background: grey with a dark line at the top and the bottom, then the page's own painting.
#include "wizard/CWizardPage.h"

#include <QAbstractButton>
#include <QPainter>
#include <QResizeEvent>

#include "platform/ui/DialogBase.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/WinTypes.h"

using velta::ui::FromColorRef;
using velta::ui::RGB;

namespace {
// Gives wizard pages a common background, a layout call on each resize and a single gate for
// commands. A routed button click goes to SendCommand, which refuses it while the main window is
// locked and otherwise hands it to the derived page's OnCommand. Painting runs from the common
// background to the page's own PaintBackground.
constexpr velta::ui::ColorRef kPageLine = RGB(131, 131, 135);
constexpr velta::ui::ColorRef kPageFill = RGB(205, 205, 205);
}  // namespace

CWizardPage::CWizardPage(QWidget* parent) : QWidget(parent) {}

bool CWizardPage::IsBusy() { return velta::ui::MainWindowLock::IsLocked(); }

bool CWizardPage::SendCommand(int id) {
    if (IsBusy()) return false;
    return OnCommand(id);
}

void CWizardPage::RouteClicks(QAbstractButton* button, int id) {
    velta::ui::SetDlgCtrlID(button, id);
    // The id is captured by value because the lambda outlives this call.
    connect(button, &QAbstractButton::clicked, this, [this, id] { SendCommand(id); });
}

void CWizardPage::HideAndDisable(QWidget* control) {
    control->hide();
    control->setEnabled(false);
}

void CWizardPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(QRect(0, 0, w, 1), FromColorRef(kPageLine));
    // At height 100 the fill covers rows 1 to 98, leaving rows 0 and 99 to the lines.
    p.fillRect(QRect(0, 1, w, h - 2), FromColorRef(kPageFill));
    p.fillRect(QRect(0, h - 1, w, 1), FromColorRef(kPageLine));
    PaintBackground(p);
}

void CWizardPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutChildren(e->size().width(), e->size().height());
}

void CWizardPage::PaintListPanel(QPainter& p) const {
    constexpr int kInset = 43;
    constexpr QColor kColour(0xCD, 0xCD, 0xCD);
    const int w = width();
    const int h = height();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kColour);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRect(kInset, 40, w - 2 * kInset, h - 40), 5, 5);
    p.setRenderHint(QPainter::Antialiasing, false);
    // This square fill runs to the bottom edge and covers the rounded lower corners, so only the
    // upper ones stay round.
    p.fillRect(QRect(kInset, 60, w - 2 * kInset, h - 60), kColour);
    p.restore();
}

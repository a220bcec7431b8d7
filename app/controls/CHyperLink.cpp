// The link control: the look follows the over and visited flags; a click goes through the desktop seam.
#include "CHyperLink.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <algorithm>
#include <sys/stat.h>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"

using namespace velta::ui;

namespace {

// Shows a link label and opens its target on a click. Enter, leave and font events end in
// ApplyLook, which turns the over, visited and underline settings into a font and a text colour.
// OnClicked either shows a folder or opens an address through the shell seam; a failure ends in a
// message box whose wording comes mostly from the string resources.
constexpr int kStrPathInvalid = 61305;
constexpr int kStrUnableToOpen = 61306;
constexpr int kStrUnknownOpenError = 61320;

struct OpenError {
    int code;
    int stringId;
};
// Searched from the top by OpenErrorText: code 31, for example, gives string 61318, and a code
// without an entry gets the general text with its number put in.
constexpr OpenError kOpenErrors[] = {
    {0, 61307}, {2, 61308}, {3, 61309}, {5, 61310}, {8, 61311}, {11, 61312}, {26, 61313},
    {27, 61314}, {28, 61315}, {29, 61316}, {30, 61317}, {31, 61318}, {32, 61319},
};

bool IsFolder(const std::string& path) {
    // stat, not a change of the process's current folder: workers may be writing relative to it.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CHyperLink::CHyperLink(int folderLink, QWidget* parent) : QLabel(parent), m_folderLink(folderLink) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    ApplyLook();
}

// Set the label's text first: the size is measured here, and a later text change does not measure
// it again.
void CHyperLink::SetLinkTarget(const std::string& target) {
    m_target = target;
    setToolTip(Qs(target));
    FitWindowToText();
}

void CHyperLink::SetUnderlineMode(int mode) {
    m_underline = mode;
    ApplyLook();
}

QColor CHyperLink::CurrentColor() const {
    if (m_over) return m_hoverColor;
    return m_visited ? m_visitedColor : m_linkColor;
}

void CHyperLink::ApplyLook() {
    // setFont sends a font change back through changeEvent while this method is still running; the
    // flag stops that from starting it again.
    if (m_applying) return;
    m_applying = true;
    QFont f = font();
    f.setUnderline(m_underline == kUnderlineAlways || (m_underline == kUnderlineHover && m_over));
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, CurrentColor());
    setPalette(p);
    m_applying = false;
    update();
}

void CHyperLink::FitWindowToText() {
    if (!m_fitToText) return;
    // Measured with the underline on, whatever the mode, so the size need not change when hovering
    // switches it.
    QFont underlined = font();
    underlined.setUnderline(true);
    const QFontMetrics metrics(underlined);
    const QSize text = metrics.size(Qt::TextSingleLine, this->text());
    resize(text.width() + 2, std::max(text.height(), 1));  // the top-left corner stays
}

void CHyperLink::enterEvent(QEnterEvent* e) {
    m_over = true;
    ApplyLook();
    QLabel::enterEvent(e);
}

void CHyperLink::leaveEvent(QEvent* e) {
    m_over = false;
    ApplyLook();
    QLabel::leaveEvent(e);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        OnClicked();
        return;
    }
    QLabel::mouseReleaseEvent(e);
}

void CHyperLink::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    // A font set from outside brings its own underline setting, so the mode has to be applied to
    // it again.
    if (e->type() == QEvent::FontChange && !m_applying) ApplyLook();
}

void CHyperLink::OnClicked() {
    // Dropped before anything opens, so the link does not keep its hover colour while a message
    // box is up.
    m_over = false;
    ApplyLook();
    if (IsFolderLink()) {
        if (!IsFolder(m_target)) {
            CMessageBoxDlg box;
            ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrPathInvalid), 0);
            return;
        }
        // With nothing to select the folder itself is shown; without a file manager the user is told where it is.
        if (!GetShell().ShowItemsInFolder(m_files.empty() ? std::vector<std::string>{m_target} : m_files)) {
            CMessageBoxDlg box;
            std::string text = kNoFileManagerText;
            // Relies on the %s in the constant: without it find returns npos and replace throws.
            text.replace(text.find("%s"), 2, m_target);
            ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, text, -25);  // the path takes lines of its own
        }
        return;
    }
    if (GetShell().OpenUrl(m_target)) {
        m_visited = true;
        ApplyLook();
        return;
    }
    QApplication::beep();
    // The result of OpenUrl is used only as success or failure, so a failed open is reported as
    // code 31.
    ShowOpenError(kNoAssociation);
}

std::string CHyperLink::OpenErrorText(int code) {
    for (const OpenError& e : kOpenErrors) {
        if (e.code == code) return LoadStr(e.stringId);
    }
    std::string text = LoadStr(kStrUnknownOpenError);
    if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(code));
    return text;
}

void CHyperLink::ShowOpenError(int code) {
    CMessageBoxDlg box;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrUnableToOpen) + OpenErrorText(code), 0);
}

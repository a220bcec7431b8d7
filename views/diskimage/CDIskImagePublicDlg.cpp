// The wizards' header panel.
#include "views/diskimage/CDIskImagePublicDlg.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "res/Dialogs.h"
#include "views/diskimage/DiskImageFramePaint.h"

namespace ids = velta::res::image_header;

// Sets up a header panel that lives inside a wizard frame. The constructor ties the two labels to
// their template controls, CreateAsChild puts the panel into its frame, and OnInitDialog gives the
// title its font and the picture its bitmap.
CDIskImagePublicDlg::CDIskImagePublicDlg() : DialogBase(velta::res::DialogTemplate(kTemplate), nullptr) {
    BindControl(ids::kPicture, &m_picture);
    BindControl(ids::kTitle, &m_title);
    SetBackgroundColor(kWizardBodyColor);
}

void CDIskImagePublicDlg::CreateAsChild(QWidget* frame, const QRect& place) {
    // Qt::Widget drops the window flags, so the panel becomes part of the frame instead of a
    // window of its own.
    setParent(frame, Qt::Widget);
    Create();
    setGeometry(place);
}

bool CDIskImagePublicDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    m_title.setFont(velta::ui::MakeFont("Arial", 18));
    const QPixmap picture = velta::ui::LoadBitmapRes(kPictureId);
    m_picture.setPixmap(picture);
    // A bitmap that did not load leaves the label at its present size.
    if (!picture.isNull()) m_picture.resize(picture.size());
    return true;
}

void CDIskImagePublicDlg::SetWizardTitle(const std::string& text) {
    SetItemText(ids::kTitle, text);
    update();
}

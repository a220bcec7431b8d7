// The settings pages as child windows: the template's controls, the page font on the boxes, the ground colour.
#include "wizard/CAdvanceSettingPage.h"

#include <QCheckBox>
#include <QLabel>

#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "res/Dialogs.h"

namespace {
// Gives the settings pages their common start: CreatePage embeds the page in the dialog and builds
// its controls, and OnInitDialog sets the box font and marks the page created. Derived pages call
// this OnInitDialog first, then show their pictures and values.
constexpr int kInfoBitmap = 379;
}

CAdvanceSettingPage::CAdvanceSettingPage(int templateId, QWidget* parent)
    : DialogBase(velta::res::DialogTemplate(templateId), parent), m_boxFont(velta::ui::MakeFont("Arial", 14)) {
    SetBackgroundColor(kPageColor);
}

bool CAdvanceSettingPage::CreatePage(QWidget* parent, const QRect& rect) {
    setParent(parent);
    // Qt::Widget makes the page an embedded child instead of a window of its own.
    setWindowFlags(Qt::Widget);
    if (!Create()) return false;
    setGeometry(rect);
    return true;
}

bool CAdvanceSettingPage::OnInitDialog() {
    DialogBase::OnInitDialog();
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setFont(m_boxFont);
    m_pageCreated = true;
    return true;
}

void CAdvanceSettingPage::ShowInfoPictures(std::initializer_list<int> ids) {
    // An id that yields no label is passed over.
    for (int id : ids)
        if (auto* picture = ItemAs<QLabel>(id)) picture->setPixmap(velta::ui::LoadBitmapRes(kInfoBitmap));
}

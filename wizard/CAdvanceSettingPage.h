// What the four pages of the advanced settings share: a child window of the dialog built from its template, an
// Arial font on its check boxes, its light grey ground, and whether it was created.
#pragma once

#include <QFont>

#include "platform/ui/DialogBase.h"

class CAdvanceSettingPage : public velta::ui::DialogBase {
    Q_OBJECT
public:
    static constexpr velta::ui::ColorRef kPageColor = velta::ui::RGB(239, 239, 239);

    bool IsPageCreated() const { return m_pageCreated; }
    // Creates the page as a child of parent over rect (pixels).
    bool CreatePage(QWidget* parent, const QRect& rect);

protected:
    CAdvanceSettingPage(int templateId, QWidget* parent);
    bool OnInitDialog() override;
    // Info pictures: bitmap 379 in each of these statics.
    void ShowInfoPictures(std::initializer_list<int> ids);

    QFont m_boxFont;

private:
    bool m_pageCreated = false;
};

// The program's skinned message box: an icon, an optional title line, the text and the buttons of a mask.
#pragma once

#include <QFont>
#include <QImage>
#include <QLabel>
#include <cstdint>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/dialogs/CPublicInterface.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg515MessageBox.h"

class IStorageDevice;

enum MessageBoxIcon { MB_WARNING_ICON = 0, MB_ERROR_ICON = 1, MB_INFORMATION_ICON = 2, MB_SUCCESS_ICON = 3, MB_QUESTION_ICON = 4 };
// MB_DEFAULT_NO: Enter and Space answer No until the user moves to Yes (a click, or Tab to it).
enum MessageBoxButtons : uint16_t {
    MB_BUTTON_OK = 1,
    MB_BUTTON_YES = 2,
    MB_BUTTON_CANCEL = 4,
    MB_BUTTON_NO = 8,
    MB_DEFAULT_NO = 16
};

class CMessageBoxDlg : public CSearchSuperDlg, public CPublicInterface {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::message_box::kId;
    static constexpr int kClose = velta::res::message_box::kClose;
    static constexpr int kPicture = velta::res::message_box::kPicture;
    static constexpr int kYes = velta::res::message_box::kYes;
    static constexpr int kNo = velta::res::message_box::kNo;
    static constexpr int kTitle = velta::res::message_box::kTitle;
    static constexpr int kText = velta::res::message_box::kText;

    CMessageBoxDlg();

    // Filled by ShowMessageBox, or directly by callers before DoModal.
    int m_icon = -1;
    uint16_t m_buttons = 0;
    std::string m_text;
    std::string m_title;  // empty: no title line
    int m_pictureOffset = 0;
    int m_textOffset = 0;
    int m_titleOffset = 0;

    // Answered by the test seam when one is set, else shown modally: IDOK for OK and Yes, IDCANCEL otherwise.
    int DoModal();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    void GrowForText();
    void PlaceButtons();

    CTextCenterButtonPlus m_ok;
    CButtonPlus m_close;
    CTextCenterButtonPlus m_cancel;
    CTextCenterButtonPlus m_yes;
    CTextCenterButtonPlus m_no;
    QLabel m_picture;
    QFont m_titleFont;
    QFont m_buttonFont;
    QFont m_textFont;
    QLabel m_titleLine;
    QLabel m_textLine;
    QImage m_background;
    QImage m_titleImage;
};

// Stores the fields (picture and title offsets 0), runs the box and returns its result.
int ShowMessageBox(int icon, uint16_t buttons, CMessageBoxDlg& box, const char* title, const std::string& text, int textOffset);
// When a read found device gone, tells the user how far it answered and returns true; else shows nothing.
bool ShowDeviceGoneMessage(IStorageDevice* device);

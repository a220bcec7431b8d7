// The dialog template types: controls and dialogs in dialog units, their styles and the ids every dialog shares.
// Plain tables that res/ fills and the adapter builds windows from, so they sit below both.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

namespace velta::ui {

enum class CtlKind {
    Button,        // push button (owner-drawn when the style says so)
    CheckBox,
    RadioButton,
    Static,        // text, or a picture with kStyleBitmap
    Edit,
    ComboBox,
    ListBox,
    GroupBox,
    Progress,      // ProgressCtrl
    Custom,        // only a bound member makes sense here; unbound it becomes a plain QWidget
};

// Control styles, each named for the Windows style it stands for; combined as bits.
enum CtlStyle : uint32_t {
    kStyleHidden = 1u << 0,
    kStyleDisabled = 1u << 1,
    kStyleCenter = 1u << 2,       // SS_CENTER
    kStyleCenterImage = 1u << 3,  // SS_CENTERIMAGE: text vertically centred
    kStyleBitmap = 1u << 4,       // SS_BITMAP
    kStyleOwnerDraw = 1u << 5,    // BS_OWNERDRAW
    kStyleNotify = 1u << 6,       // SS_NOTIFY: a static that reports clicks as commands
    kStyleRight = 1u << 7,        // SS_RIGHT
    kStyleDefault = 1u << 8,      // BS_DEFPUSHBUTTON
    kStyleMultiline = 1u << 9,    // ES_MULTILINE
    kStyleReadOnly = 1u << 10,    // ES_READONLY
    kStylePassword = 1u << 11,    // ES_PASSWORD
};

// Window styles of the dialog itself.
enum DlgStyle : uint32_t {
    kDlgPopup = 1u << 0,    // caption-less top-level
    kDlgCaption = 1u << 1,  // system caption
    kDlgFrame = 1u << 2,    // thin dialog frame
    kDlgCentre = 1u << 3,   // DS_CENTER
};

// The id of a static that no code looks up.
inline constexpr int IDC_STATIC = -1;

// Dialog results, also the ids of the buttons that end a dialog with them.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct CtlTemplate {
    int id = IDC_STATIC;
    CtlKind kind = CtlKind::Static;
    std::string text;  // UTF-8
    QRect rectDlu;     // x, y, width, height in dialog units
    uint32_t style = 0;
};

struct DlgTemplate {
    int id = 0;
    QSize sizeDlu;
    std::string fontFace = "MS Shell Dlg";
    int fontPoints = 8;
    uint32_t style = kDlgPopup;
    std::vector<CtlTemplate> controls;
};

}  // namespace velta::ui

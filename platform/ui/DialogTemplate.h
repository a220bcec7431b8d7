// Dialog templates in dialog units and their conversion to pixels for the template's font.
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

// The dialog base units of a template font (average character width and height in pixels at 96 dpi).
struct BaseUnits {
    int x = 6;
    int y = 13;
};

// Fixed per font so that layouts do not move with whatever fonts the system has: "MS Shell Dlg" 8 gives 6 x 13,
// "Arial" 12 gives 9 x 19 and "Microsoft Sans Serif" 9 gives 7 x 15 (measured once on the metric-compatible
// faces); any other font uses the first pair.
BaseUnits BaseUnitsFor(const std::string& face, int points);

// MapDialogRect: horizontal edges scale by baseX / 4, vertical edges by baseY / 8, each rounded as MulDiv rounds.
QRect MapDialogRect(const QRect& dlu, BaseUnits units);
QSize MapDialogSize(const QSize& dlu, BaseUnits units);

// MulDiv: a * b / c rounded half away from zero, in 64 bits; c == 0 gives -1 as the platform's does.
int MulDiv(int a, int b, int c);

}  // namespace velta::ui

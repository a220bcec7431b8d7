// ui-control-gallery: the kit's grid, tab strips, tab control and pictures in one window, and the new-version dialog
// ("upgrade", "latest", "failure", "waiting"), for screenshots of what a user sees.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstring>

#include "app/controls/CAdvanceSettingPropSheet.h"
#include "app/controls/CCopyLimitedRichEditCtrl.h"
#include "app/controls/CExtendListCtrl.h"
#include "app/controls/CPictureEx.h"
#include "app/controls/CTabCtrlPlus.h"
#include "app/controls/CTabCtrlSTEx.h"
#include "app/dialogs/CCheckingNewVersionDlg.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WinTypes.h"

using namespace velta::ui;

namespace {

// Puts the kit's controls on screen to be looked at; nothing is checked. With one argument, main
// runs the new-version dialog in the state that word names and exits when it closes. Otherwise it
// stacks the controls in one window and stays in the event loop. ShowDialog sets the dialog's
// fields before DoModal, since that call returns only after the dialog has been shown and closed.
int ShowDialog(const char* kind) {
    CCheckingNewVersionDlg dlg;
    if (std::strcmp(kind, "upgrade") == 0) {
        dlg.m_message = LoadStr(218);
        dlg.m_pictureKind = CCheckingNewVersionDlg::kUpgradePicture;
        dlg.m_showUpgrade = 1;
        dlg.m_textOffset = 17;
    } else if (std::strcmp(kind, "latest") == 0) {
        dlg.m_message = LoadStr(219);
        dlg.m_pictureKind = CCheckingNewVersionDlg::kInformation;
        dlg.m_secondIsCancel = 0;
        dlg.m_textOffset = 27;
    } else if (std::strcmp(kind, "failure") == 0) {
        dlg.m_message = LoadStr(217);
        dlg.m_pictureKind = CCheckingNewVersionDlg::kInformation;
        dlg.m_textOffset = 19;
    } else {
        // "waiting" lands here, as does any unknown word: message and picture stay as the
        // constructor left them.
        dlg.m_textOffset = 27;
    }
    return dlg.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has by now taken its own options, such as -platform, out of argc, so they do
    // not count as the dialog word.
    if (argc == 2) return ShowDialog(argv[1]) >= 0 ? 0 : 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Control gallery"));
    auto* column = new QVBoxLayout(&window);

    // Widgets made with new get the window as parent through the layout, and go when the window
    // leaves main's stack.
    auto* grid = new CExtendListCtrl;
    grid->InsertColumn("Partition", 160, 0);
    grid->InsertColumn("Size", 90, 1);
    grid->InsertColumn("File System", 110, 0);
    for (int r = 0; r < 12; ++r) {
        grid->InsertRow();
        GridCell name;
        name.itemCount = 1;
        name.items[0].hasCheckBox = 1;
        // Ticks rows 0, 3, 6 and 9, shown as Partition 1, 4, 7 and 10.
        name.items[0].checked = r % 3 == 0;
        name.items[0].SetText("Partition " + std::to_string(r + 1));
        grid->AddCell(r, name);
        GridCell size;
        size.itemCount = 1;
        size.items[0].SetText(std::to_string((r + 1) * 1024) + " MB");
        // AddCell is given a row but no column, so the cells are added in the order of the
        // columns: name, size, file system.
        grid->AddCell(r, size);
        GridCell fs;
        // Two items share this cell, each with its own check box, and only the second is ticked.
        fs.itemCount = 2;
        fs.items[0].hasCheckBox = 1;
        fs.items[0].SetText("NTFS");
        fs.items[1].hasCheckBox = 1;
        fs.items[1].checked = 1;
        fs.items[1].SetText("RAW");
        fs.textColor = RGB(0, 0, 160);
        grid->AddCell(r, fs);
    }
    grid->SelectRow(grid->GetRow(1));
    grid->setMinimumHeight(200);
    column->addWidget(grid);

    auto* strip = new CTabCtrlPlus;
    strip->setMinimumSize(500, 90);
    for (int i = 0; i < 3; ++i) strip->AddPage(new QLabel(QStringLiteral("Page %1").arg(i + 1)));
    column->addWidget(strip);

    auto* bar = new CTabCtrlSTEx;
    bar->addTab(QStringLiteral("Preview"));
    bar->addTab(QStringLiteral("Hex"));
    bar->addTab(QStringLiteral("Text"));
    column->addWidget(bar);

    auto* sheet = new CAdvanceSettingPropSheet;
    sheet->addTab(new QLabel(QStringLiteral("RAW file types")), QStringLiteral("RAW"));
    sheet->addTab(new QLabel(QStringLiteral("NTFS")), QStringLiteral("NTFS"));
    sheet->addTab(new QLabel(QStringLiteral("FAT")), QStringLiteral("FAT"));
    sheet->SetPaintWhole(true);
    // Called by hand because the sheet sits in a layout here instead of running as a dialog; its
    // tabs and paint setting are in place first.
    sheet->OnInitDialog();
    sheet->setMinimumHeight(80);
    column->addWidget(sheet);

    auto* row = new QHBoxLayout;
    auto* wait = new CPictureEx;
    wait->LoadFromFile(GetSkinFilePath("waitupgrade.gif"));
    // Drawing starts only after the picture has been loaded.
    wait->StartDrawing();
    auto* info = new CPictureEx;
    info->LoadFromFile(GetSkinFilePath("infoupgrade.bmp"));
    info->StartDrawing();
    auto* text = new CCopyLimitedRichEditCtrl;
    text->setHtml(QStringLiteral("<b>Read-only</b> rich text: it <i>scrolls</i> but cannot be selected or copied."));
    text->setMaximumHeight(80);
    row->addWidget(wait);
    row->addWidget(info);
    row->addWidget(text);
    column->addLayout(row);

    window.resize(640, 640);
    window.show();
    // The captions are added after the window is shown; their numbers 0 to 2 cover the same range
    // as the three pages added above.
    strip->AddTab("Files", 0);
    strip->AddTab("Search result 1", 1);
    strip->AddTab("A long search caption", 2);
    strip->SelectTab(1);
    return app.exec();
}

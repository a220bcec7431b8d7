// The creation and open-image wizards as a device page runs them, and what each hands back for the list.
#include "wizard/DiskImageCommands.h"

#include <cstdio>
#include <utility>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/Resources.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "views/diskimage/COpenDiskImageMasterDlg.h"
#include "wizard/WizardStrings.h"

// Runs the two image wizards modally and fills a DiskImageToList only when the user wants the
// image listed; otherwise false comes back and the struct stays as it was. Creation takes path,
// caption and size from the wizard itself, while opening reads the name and sector count from the
// chosen file. An opened image then goes through TellImageState, whose boxes inform the user
// without changing the result.
bool CreateDiskImageToList(IStorageDevice* source, const std::string& caption, int tracksPerCylinder,
                           CImageDiskMasterDlg::DestinationGuard guard, DiskImageToList& made) {
    CImageDiskMasterDlg wizard(source, caption.c_str(), tracksPerCylinder);
    wizard.SetDestinationGuard(std::move(guard));
    wizard.DoModal();
    if (!wizard.OpenInDeviceList()) return false;
    made.path = wizard.ImagePath();
    made.caption = wizard.SourceCaption();
    // Both ends belong to the region, hence the + 1: first 2048 and last 4095 give 2048 sectors.
    made.sectorCount = wizard.LastSector() - wizard.FirstSector() + 1;
    return true;
}

bool OpenDiskImageToList(DiskImageToList& chosen) {
    COpenDiskImageMasterDlg wizard;
    wizard.DoModal();
    if (!wizard.OpenFlag()) return false;
    chosen.path = wizard.Path();
    // Zeroed, so the caption is an empty string if no name gets written into it.
    char name[kImageSourceNameSize] = {};
    CImageFileDeviceWithDecompress image(chosen.path.c_str());
    image.ReadSourceName(name);
    chosen.caption = name;
    chosen.sectorCount = image.GetTotalSectors();
    // Its blocks are listed all the same: they may be all a failing disk still gave.
    TellImageState(image);
    return true;
}

namespace {

void Inform(const char* text) {
    CMessageBoxDlg box;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, text, 0);
}

}  // namespace

// The three checks are independent, so one image can bring up several boxes, one after another.
void TellImageState(CImageFileDeviceWithDecompress& image) {
    char text[300];
    const ImageDamage& d = image.GetDamage();
    if (d.indexShort) {
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrImageIndexShort).c_str(),
                      static_cast<unsigned long long>(d.indexHolds), static_cast<unsigned long long>(d.headerCounts));
        Inform(text);
    }
    if (d.tooManySlices || d.tableOff || d.misplacedBlocks != 0) {
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrImageTablesDisagree).c_str(),
                      static_cast<unsigned long long>(d.misplacedBlocks));
        Inform(text);
    }
    if (image.IsUnfinished()) {
        const ImageAmount given = ImageAmountOf(image.GetTotalSectors());
        // The kilobytes flag picks the text whose unit fits given.value, so both must come from
        // the same ImageAmount.
        std::snprintf(text, sizeof text,
                      velta::ui::LoadStr(given.kilobytes ? kStrImageUnfinishedKb : kStrImageUnfinished).c_str(),
                      static_cast<unsigned long long>(given.value));
        Inform(text);
    }
}

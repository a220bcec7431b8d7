// The sheet's per-page table of buttons, captions and titles.
#include "wizard/SheetPageTable.h"

#include "platform/ui/Resources.h"
#include "wizard/WizardStrings.h"
#include "wizard/WizardCodes.h"

// Works out which buttons, next caption and title the sheet shows, from the page and mode alone.
// It starts from a default look; the first switch turns on the session and deep-scan buttons, the
// second picks the title. A page number out of range is treated as the mode page.
SheetPageLook SheetLookForPage(int page, int mode) {
    if (page < 0 || page >= kWizardPageCount) page = kPageModeSelect;
    SheetPageLook look;
    const ButtonLook shown{true, true};
    // The mode page alone keeps the default look for these three buttons.
    if (page != kPageModeSelect) look.home = look.back = look.next = shown;
    look.nextCaptionId = page == kPageFileSelect ? kStrRecover : kStrNext;
    switch (page) {
    case kPageCompletePartitionSelect:
    case kPageLostDiskSelect: look.loadSession = shown; break;
    case kPageCompleteScanPartitionSelect:
    case kPageLostScanPartitionSelect: look.saveSession = shown; break;
    case kPageFileSelect:
        // The mode matters only here: a deleted-file result offers a deep scan where the other
        // modes offer to save the session.
        if (mode == kModeDelete) look.deepScan = shown;
        else look.saveSession = shown;
        break;
    default: break;
    }
    switch (page) {
    case kPageDeletePartitionSelect:
    case kPageCompletePartitionSelect:
    case kPageLostPartitionSelect: look.title = velta::ui::LoadStr(kStrSelectCardTitle); break;
    case kPageLostDiskSelect: look.title = velta::ui::LoadStr(kStrSelectDiskTitle); break;
    case kPageCompleteScanPartitionSelect:
    case kPageLostScanPartitionSelect: look.title = velta::ui::LoadStr(kStrSelectPartitionTitle); break;
    case kPageFileSelect: look.title = velta::ui::LoadStr(kStrSelectFilesTitle); break;
    default: break;
    }
    return look;
}

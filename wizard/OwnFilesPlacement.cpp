// The program's own files and the source of a job: placed by the recovery's same-drive rule, told once a place.
#include "wizard/OwnFilesPlacement.h"

#include <cstdio>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Resources.h"
#include "wizard/SingleFileRecovery.h"
#include "wizard/WizardStrings.h"
#include "wizard/rules/OwnFolderOnSource.h"

namespace {

// The place last told, so that a job read again, or the next on the same source, is not told twice.
std::string g_told;

}  // namespace

void PlaceOwnFilesForSource(const DeviceListItem& source) {
    if (!velta::OwnFilesManaged()) return;
    const DeviceListItem entry = source;
    const velta::OwnFilesPlace place =
        velta::PlaceOwnFiles([&entry](const std::string& folder) { return OwnFolderLiesOnSource(folder, entry); });
    if (place.state == velta::OwnFilesState::kProgramFolder) {
        g_told.clear();
        return;
    }
    const bool nowhere = place.state == velta::OwnFilesState::kNowhere;
    const std::string key = nowhere ? std::string(1, '\0') : place.folder;
    if (key == g_told) return;
    g_told = key;
    std::string text;
    if (nowhere) {
        text = velta::ui::LoadStr(kStrOwnFilesNowhere);
    } else {
        char buffer[2048];
        std::snprintf(buffer, sizeof buffer, velta::ui::LoadStr(kStrOwnFilesElsewhere).c_str(), place.folder.c_str());
        text = buffer;
    }
    CMessageBoxDlg box;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, text, -25);
}

void PlaceOwnFilesForSource(const DiskListItem& source) {
    PlaceOwnFilesForSource(SelectedDevice{kSelectedDisk, const_cast<DiskListItem*>(&source)});
}

void PlaceOwnFilesForSource(const SelectedDevice& source) {
    DeviceListItem entry;
    if (SourceEntryOf(source, entry)) PlaceOwnFilesForSource(entry);
}

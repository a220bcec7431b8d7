// The deleted-file volume list: volumes that open, shown by letter, then the image entries the user added.
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectController.h"

#include <cstdio>
#include <memory>

#include "app/dialogs/CBuildDirectoryDlg.h"
#include "app/dialogs/CDIRBuildCallback.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/FileSystemType.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UiThread.h"
#include "storage/device/IStorageDevice.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "views/devices/DeviceRowTexts.h"
#include "views/diskimage/ImageSourceGuard.h"
#include "wizard/CDeleteRecoveryPartitionDeviceSelectPage.h"
#include "wizard/CFileSelectController.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/DiskImageCommands.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/RecoveryLog.h"
#include "wizard/WizardStrings.h"
#include "wizard/rules/DeletedFilesTree.h"
#include "wizard/rules/FileSystemTreeBuild.h"
#include "wizard/rules/ImageCaption.h"

// Lists volumes and images and turns the chosen one into a tree of deleted files for the file
// page. Each row's data points to an entry owned by m_lists or m_imageEntries, so rows and
// pointers have to go before the entries do. m_chosenEntry is what GoNext scans; m_currentEntry is
// what SelectCurrentDevice last found, for creating or removing an image. The scanned tree is held
// in m_scannedTree beside the view made from it, until Activate, Reset or the next scan releases
// it.
CDeleteRecoveryPartitionDeviceSelectController* CDeleteRecoveryPartitionDeviceSelectController::GetInstance() {
    static CDeleteRecoveryPartitionDeviceSelectController instance;
    return &instance;
}

CDeleteRecoveryPartitionDeviceSelectController::~CDeleteRecoveryPartitionDeviceSelectController() {
    // Reset leaves the image entries alone, so they are freed separately, after the rows and
    // pointers that refer to them are gone.
    Reset();
    m_imageEntries.clear();
}

void CDeleteRecoveryPartitionDeviceSelectController::ReleaseScannedTree() { m_scannedTree.reset(); }

// The list is rebuilt and the last scan's tree released before the page is shown. Without a wizard
// sheet only the showing is left out.
void CDeleteRecoveryPartitionDeviceSelectController::Activate() {
    velta::HoldOwnFilesForNewSource();
    RefreshDeviceList();
    ReleaseScannedTree();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageDeletePartitionSelect);
}

void CDeleteRecoveryPartitionDeviceSelectController::Reset() {
    // The rows hold pointers into m_lists, so they are removed before it is cleared.
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    m_currentEntry = nullptr;
    m_chosenEntry = nullptr;
    m_lists.Clear();
    ReleaseScannedTree();
}

void CDeleteRecoveryPartitionDeviceSelectController::RefreshDeviceList() {
    if (m_page != nullptr) m_page->DeviceView().RemoveAllRows();
    m_currentEntry = nullptr;
    m_chosenEntry = nullptr;
    {
        // The inner block ends the notice as soon as the devices are collected, before any row is
        // added.
        DeviceRefreshNotice notice;
        m_lists.Collect();
    }
    InitVolumeDeviceSelectCtrl();
    // Image entries stay listed without any disk, which is the usual case for a user without disk rights.
    for (const OwnedDeviceEntry& entry : m_imageEntries) AddImageEntry(entry.get());
}

void CDeleteRecoveryPartitionDeviceSelectController::InitVolumeDeviceSelectCtrl() {
    if (m_page == nullptr) return;
    for (DeviceListItem* item : m_lists.volumes) {
        const bool ext = item->fileSystemType == kFsExt2 || item->fileSystemType == kFsExt3;
        // A volume without a drive letter is listed only when it is ext2 or ext3. The '*' is
        // written into the entry itself, so it also stands in the caption CreateDiskImage builds.
        if (item->driveLetter == 0) {
            if (!ext) continue;
            item->driveLetter = '*';
        }
        if (item->fileSystemType == kFsUnknown) continue;
        // Lettered volumes other than ext must let their first sector be read. An NTFS volume that
        // fails this gets no row, but its entry stays in m_lists.volumes.
        if (item->driveLetter != '*' && !ext && !VolumeReadsFirstSector(*item)) continue;
        DeviceRowInfo row = VolumeRowInfo(*item);
        row.itemData = item;
        m_page->DeviceView().AddDeviceRow(row);
    }
}

void CDeleteRecoveryPartitionDeviceSelectController::AddImageEntry(DeviceListItem* entry) {
    // Without a page the entry is merely kept; RefreshDeviceList adds its row once there is one.
    if (m_page == nullptr) return;
    m_page->DeviceView().AddDeviceRow(
        {kDeviceIconImage, velta::ui::LoadStr(kStrImageFilePrefix) + entry->caption, entry->sectorCount, "", entry});
}

void CDeleteRecoveryPartitionDeviceSelectController::GoNext() {
    if (m_page == nullptr) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    // Null both when no row is selected and when the row carries no entry; either way the user is
    // asked to choose.
    m_chosenEntry = row >= 0 ? static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row)) : nullptr;
    if (m_chosenEntry == nullptr) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr,
                       velta::ui::LoadStr(kStrChoosePartitionPlease), 0);
        return;
    }
    PlaceOwnFilesForSource(*m_chosenEntry);
    LogSearchDeviceLine(*m_chosenEntry, true);
    // An image entry has its type in guessedFileSystemType, filled from the caption by
    // OpenImageFileDevice, while a volume has it in fileSystemType.
    const uint32_t type =
        m_chosenEntry->kind == kDeviceEntryImage ? m_chosenEntry->guessedFileSystemType : m_chosenEntry->fileSystemType;
    FileSystemTreeBuild build;
    {
        // The block limits the window lock and the progress dialog to the build, so both are gone
        // before a message or the next page appears. The callback points to the dialog and is
        // therefore declared after it.
        CBuildDirectoryDlg progress;
        CDIRBuildCallback callback(&progress);
        velta::ui::MainWindowLock locked;
        progress.Create();
        build = BuildFileSystemTree(type, m_chosenEntry->device, &callback, velta::ui::WaitForWorker);
        progress.EndDialog(0);
        progress.DestroyWindow();
    }
    // The previous scan's tree goes even when this build was cancelled.
    ReleaseScannedTree();
    if (build.cancelled) {
        LogRecoveryMode(kLogUserAbort);
        return;
    }
    FileTreeHandle<CFileSystemNode> view;
    if (!build.root) {
        LogRecoveryMode(kLogFoundNothing);
    } else {
        LogRecoveryMode(kLogSearchDone);
        view = MakeDeletedFilesView(build.root);
        // The view shares the scanned tree's properties, so the scanned tree stays until the view has gone.
        m_scannedTree = std::move(build.root);
    }
    // The deleted files read before the device went are shown, after the user is told; "no deleted files" would
    // not say why.
    const bool gone = ShowDeviceGoneMessage(m_chosenEntry->device);
    // A root without children means that no deleted file was found, so it is not handed to the
    // file page.
    if (view && view->GetFirstChild() != nullptr) {
        CFileSelectController* files = CFileSelectController::GetInstance();
        files->SetPrevious(this);
        files->ShowFileTree(std::move(view));
        files->Activate();
        return;
    }
    // The view goes first because it shares properties with the scanned tree.
    view.reset();
    ReleaseScannedTree();
    if (gone) return;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(kStrNoDeletedFiles), 0);
}

DeviceListItem* CDeleteRecoveryPartitionDeviceSelectController::OpenImageFileDevice(uint64_t sectorCount,
                                                                                   const std::string& caption,
                                                                                   const std::string& path) {
    m_imageFsType = GuessFileSystemFromCaption(caption, m_imageFsType);
    auto device = std::make_unique<CImageFileDeviceWithDecompress>(path.c_str());
    // On failure no entry or row is added, and the caller gets null.
    if (!device->IsOpen()) return nullptr;
    OwnedDeviceEntry owned(new DeviceListItem);
    DeviceListItem* entry = owned.get();
    entry->kind = kDeviceEntryImage;
    entry->device = device.release();
    // RemoveImageEntry finds an entry by this number. It only counts up, so a removed image's
    // number is not handed to the next one.
    entry->entryNumber = m_nextImageId++;
    std::snprintf(entry->caption, sizeof entry->caption, "%s", caption.c_str());
    entry->sectorCount = sectorCount;
    std::snprintf(entry->imagePath, sizeof entry->imagePath, "%s", path.c_str());
    entry->guessedFileSystemType = m_imageFsType;
    // The list holds owning pointers, so moving the owner in, or the list growing later, leaves
    // the entry's address unchanged for the row and the caller.
    m_imageEntries.push_back(std::move(owned));
    AddImageEntry(entry);
    return entry;
}

void CDeleteRecoveryPartitionDeviceSelectController::CreateDiskImage() {
    if (!SelectCurrentDevice() || m_currentEntry->device == nullptr) return;
    DeviceListItem* entry = m_currentEntry;
    PlaceOwnFilesForSource(*entry);
    char caption[kDeviceCaptionSize];
    const char* fsName = entry->fileSystemType <= kFsExFat ? FileSystemTypeName(entry->fileSystemType) : "UNKNOWN";
    std::snprintf(caption, sizeof caption, "%s (%c:\\ %s)", entry->label, entry->driveLetter, fsName);
    DiskImageToList made;
    if (CreateDiskImageToList(entry->device, caption, kImageDefaultTracks,
                              [entry](const std::string& path) { return ImageDestinationRefusal(*entry, path); }, made))
        OpenImageFileDevice(made.sectorCount, made.caption, made.path);
}

void CDeleteRecoveryPartitionDeviceSelectController::OpenDiskImage() {
    DiskImageToList chosen;
    if (OpenDiskImageToList(chosen)) OpenImageFileDevice(chosen.sectorCount, chosen.caption, chosen.path);
}

void CDeleteRecoveryPartitionDeviceSelectController::ShowAdvancedSettings() { RunAdvancedSettings(m_page, true, true); }

// Acts on m_currentEntry, so SelectCurrentDevice must have run for the row that is selected now.
// The row is removed before the entry its data points to.
void CDeleteRecoveryPartitionDeviceSelectController::RemoveImageEntry() {
    if (m_page == nullptr || m_currentEntry == nullptr || m_currentEntry->kind != kDeviceEntryImage) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_page->DeviceView().RemoveRow(row);
    for (auto it = m_imageEntries.begin(); it != m_imageEntries.end(); ++it) {
        if ((*it)->entryNumber != m_currentEntry->entryNumber) continue;
        if (m_chosenEntry == it->get()) m_chosenEntry = nullptr;
        m_imageEntries.erase(it);
        // The erase frees the entry m_currentEntry points to and invalidates the iterator, so
        // another pass would read freed memory.
        break;
    }
    m_currentEntry = nullptr;
}

bool CDeleteRecoveryPartitionDeviceSelectController::SelectCurrentDevice() {
    // Cleared first, so a missing page or an empty selection cannot leave the earlier entry
    // current.
    m_currentEntry = nullptr;
    if (m_page == nullptr) return false;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_currentEntry = static_cast<DeviceListItem*>(m_page->DeviceView().GetRowData(row));
    return m_currentEntry != nullptr;
}

bool CDeleteRecoveryPartitionDeviceSelectController::IsImageSelected() {
    // Answers from the last SelectCurrentDevice, not from the row selected at this moment.
    return m_currentEntry != nullptr && m_currentEntry->kind == kDeviceEntryImage;
}

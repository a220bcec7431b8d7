// The file page's controller: Recover asks for a folder, checks it, copies the ticked files and shows the result.
#include "wizard/CFileSelectController.h"

#include <QApplication>

#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRecoveringDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/scanstate/ScanStateSections.h"
#include "engine/search/FoundPartition.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "storage/device/IStorageDevice.h"
#include "wizard/CFileSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeepScanRuns.h"
#include "wizard/RecoveryLog.h"
#include "wizard/ScanStateProgress.h"
#include "wizard/rules/RecoveryRun.h"
#include "wizard/rules/SavePathCheck.h"
#include "wizard/SingleFileRecovery.h"
#include "engine/writer/TargetOnSource.h"
#include "wizard/rules/TargetFileSystem.h"
#include "wizard/WizardStrings.h"

using velta::ui::LoadStr;

// Links the recovery modes, which hand over a finished file tree, with the page that shows it. The
// page owns the tree; m_tree is only a borrowed pointer and has to be set and cleared together
// with the page's copy. A recovery in GoNext keeps a fixed order: count the ticks, choose a
// folder, judge it in AcceptTarget, check free space, copy, then store the counts, folders and
// failures that the save dialog reads back through the getters. One static instance serves all
// callers.
CFileSelectController* CFileSelectController::GetInstance() {
    static CFileSelectController instance;
    return &instance;
}

void CFileSelectController::Activate() {
    if (m_tree == nullptr) return;
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(kPageFileSelect);
}

// ClearTrees frees the nodes, so m_tree must go to null here too or it would point at a freed
// root.
void CFileSelectController::Reset() {
    if (m_page != nullptr) m_page->ClearTrees();
    m_tree = nullptr;
}

void CFileSelectController::GoHome() {
    Reset();
    if (m_page != nullptr) m_page->StoreCategoryFlags();
    if (GetPrevious() != nullptr) GetPrevious()->GoHome();
}

// The question comes first, because Reset drops the tree and its ticks. Yes arrives as IDOK, and
// on any other answer nothing has changed.
void CFileSelectController::GoBack() {
    if (m_page == nullptr) return;
    const int answer = ShowMessageBox(MB_QUESTION_ICON, MB_BUTTON_YES | MB_BUTTON_NO, m_page->MessageBox(), nullptr,
                                      LoadStr(kStrQuitSearching), 0);
    if (answer != velta::ui::IDOK) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Reset();
    m_page->StoreCategoryFlags();
    if (GetPrevious() != nullptr) GetPrevious()->Activate();
    QApplication::restoreOverrideCursor();
}

void CFileSelectController::ShowFileTree(FileTreeHandle<CFileSystemNode> root) {
    if (m_page == nullptr) {
        m_tree = nullptr;
        return;
    }
    // The pointer is taken before the move, since the handle is empty afterwards.
    m_tree = root.get();
    m_page->ShowTree(std::move(root));
    LogRecoveryMode(kLogShowTree);
    // Modes other than the deleted-file mode keep their state with the tree.
    const int mode = GetRecoveryMode();
    std::string reason;
    if ((mode == kModeComplete || mode == kModeLost) && !SaveRecoveryStatesAsync(this, &reason)) TellStateSaveFailed(reason);
}

bool CFileSelectController::SaveState(IRSData* file, IDIRBuildCallback* progress) {
    return SaveFileTree(file, m_tree, progress);
}

// The old tree is dropped before the read, so a failed load leaves the page empty, not on its
// former tree.
bool CFileSelectController::LoadState(IRSData* file, IDIRBuildCallback* progress) {
    Reset();
    FileTreeHandle<CFileSystemNode> loaded = LoadFileTree(file, progress);
    if (loaded == nullptr) return false;
    // The stored root comes back as the file system's root: the "Root" folder's properties take its place.
    CFileSystemNode* shell = CreateRootNode();
    // Only the properties move over from the fresh root; the emptied node is then freed here, as
    // no handle owns it.
    loaded->SetProperties(shell->TakeProperties());
    FreeFileNode(shell);
    if (m_page == nullptr) return false;
    m_tree = loaded.get();
    m_page->ShowTree(std::move(loaded));
    return true;
}

// The kind tells which type the untyped object pointer has, so each case must cast to the type
// stored under that kind. The result is null for no selection or another kind.
IStorageDevice* CFileSelectController::GetSelectedStorageDevice() {
    const SelectedDevice device = GetSelectedDevice();
    if (device.object == nullptr) return nullptr;
    switch (device.kind) {
    case kSelectedDisk: return static_cast<DiskListItem*>(device.object)->device;
    case kSelectedDeviceItem: return static_cast<DeviceListItem*>(device.object)->device;
    case kSelectedFoundPartition: return static_cast<FoundPartition*>(device.object)->partitionDevice;
    default: return nullptr;
    }
}

std::string CFileSelectController::GetOutputFolder(int index) {
    if (index < 0 || index >= GetOutputFolderCount()) return {};
    return m_outputFolders[static_cast<size_t>(index)];
}

void CFileSelectController::GoNext() {
    if (m_page == nullptr || m_page->Root() == nullptr) return;
    CFileSystemNode* root = m_page->Root();
    // The ticks may have changed since the last count, so the statistics are renewed before the
    // ticked files are read from them.
    root->RecomputeStatistics();
    const TickedSelection ticked = TickedFilesOf(root);
    if (ticked.files == 0) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, LoadStr(kStrSelectFilesToSave), 0);
        return;
    }
    m_page->SetBytesToWrite(ticked.bytes);
    // Trailing spaces are cut from the answer, so "/mnt/usb  " becomes "/mnt/usb" and a path of
    // spaces alone counts as no choice.
    std::string path = velta::ui::GetFileChooser().BrowseForFolder(nullptr, LoadStr(kStrChooseTargetFolder), "");
    while (!path.empty() && path.back() == ' ') path.pop_back();
    if (path.empty()) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, LoadStr(kStrSelectPathToSave), 0);
        return;
    }
    // The folder is judged before its space is measured, and both refuse before the copy dialog
    // exists, so a refused target gets no recovered files.
    if (!AcceptTarget(path)) return;
    if (!m_page->CheckFreeSpace(path)) return;
    LogRecoveryMode(kLogRestoringFiles);
    CRecoveringDlg recovering(root, GetSelectedStorageDevice(), path);
    recovering.DoModal();
    // These members replace the previous run's results and must be filled before ShowSaveDialog,
    // which fetches them through this controller.
    m_toRecover = recovering.FilesToRecover();
    m_recovered = recovering.FilesRecovered();
    LogRecoveredCount(m_recovered, m_toRecover, path);
    m_outputFolders = recovering.OutputFolders();
    m_failures = recovering.Failures();
    // The files written before the device went stay, but the save result would call the run a success.
    if (ShowDeviceGoneMessage(GetSelectedStorageDevice())) return;
    m_page->ShowSaveDialog();
    // Runs the link's handler at once, without a click; the dialog has its folders by then.
    m_page->SaveDialog().Link().OnClicked();
}

bool CFileSelectController::AcceptTarget(const std::string& path) {
    // Every mode's device, the lost partitions' disks too.
    DeviceListItem source;
    const bool onSource = SourceEntryOf(GetSelectedDevice(), source) && IsSaveOnSourceDrive(path, &source);
    // The writability probe is a file made in the folder: on the source it waits for the user's Yes, since even a
    // file made and removed at once takes a free inode and blocks that a deleted file may need.
    int code = ValidateSavePath(path, ReadTargetFileSystem, !onSource);
    // The caution appears only when the path passed the other checks, and No is the default
    // button. The probe skipped above is made up for after Yes, and its failure joins the common
    // error message below.
    if (code == kSavePathOk && onSource) {
        const int answer = ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_YES | MB_BUTTON_NO | MB_DEFAULT_NO, m_page->MessageBox(), nullptr,
                                          LoadStr(kStrSaveOnSourceCaution), -25);
        if (answer != velta::ui::IDOK) return false;
        if (!ProbeFolderWritable(path)) code = kSavePathNotWritable;
    }
    if (code != kSavePathOk) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(SavePathErrorStringId(code)), 0);
        return false;
    }
    // The last check looks at the ticked tree as well as the path. The kNoStatistics verdict
    // refuses without a message from here.
    switch (CheckEncryptedTarget(m_page->Root(), path)) {
    case EncryptedTargetVerdict::kAccepted: return true;
    case EncryptedTargetVerdict::kNoStatistics: return false;
    case EncryptedTargetVerdict::kNeedsNtfs:
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, m_page->MessageBox(), nullptr, LoadStr(kStrEncryptedNeedsNtfs), 0);
        return false;
    }
    return false;
}

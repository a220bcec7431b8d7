// One file out of the file page: asked for with Save As, checked, copied to a fresh name beside the target and
// renamed over it at the end.
#include "wizard/SingleFileRecovery.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <unistd.h>

#include "app/dialogs/CMessageBoxDlg.h"
#include "app/dialogs/CRBClickRecoverFileDlg.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "engine/search/FoundPartition.h"
#include "engine/writer/RecoveredName.h"
#include "platform/FileOutput.h"
#include "platform/Log.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "platform/ui/Text.h"
#include "storage/device/CBasicPartitionDevice.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "views/platform/ShellTypeInfo.h"
#include "wizard/CLostRecoveryDiskDeviceSelectController.h"
#include "wizard/WizardStrings.h"
#include "engine/writer/TargetOnSource.h"

using velta::ui::LoadStr;

namespace {

// Recovers one file by way of a temporary sibling. RecoverSingleFile takes the name and filter
// from the node, asks for a path, runs AcceptSingleFileTarget and hands the path to
// CopyFileToChosenPath. The source checks rest on SourceEntryOf, which turns each supported kind
// of selection into one DeviceListItem. The copy is written to the partial file and reaches the
// chosen name only by a rename, so the checks must come before the copy and the rename after it.
// FolderOf gives "/" for "/a" and "." for "a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const CFileNode* node) {
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p == nullptr || p->GetName() == nullptr) return {};
    // A non-zero stored length bounds the scan, so the name need not be terminated within it, and
    // an earlier zero byte still ends it. A length of zero means the name is read as an ordinary
    // terminated string.
    const size_t length = p->GetNameLength() != 0 ? strnlen(p->GetName(), p->GetNameLength()) : std::strlen(p->GetName());
    return std::string(p->GetName(), length);
}

// A disk-list entry as the device-list entry of the same disk or image.
void FromDiskEntry(const DiskListItem& disk, uint64_t start, uint64_t sectors, bool whole, DeviceListItem& out) {
    if (disk.kind == kDiskEntryImage) {
        out.kind = kDeviceEntryImage;
        std::snprintf(out.imagePath, sizeof out.imagePath, "%s", disk.imagePath);
        return;
    }
    out.kind = kDeviceEntryVolume;
    // Neither '*' nor 0 counts as a letter in IsDriveOnChosenDevice, so these entries are compared
    // by the disk and sectors in the extent, not by letter.
    out.driveLetter = whole ? '*' : 0;
    out.extents[0] = {start, sectors, disk.disk};
}

// A new empty file "<path>.partial-<random>" of our own beside the target, so that no other file can be behind it.
// It is created as every recovered file is (0666 less the umask), since the rename makes it the user's file.
std::string CreatePartialBeside(const std::string& path) {
    // The temporary file must share the target's folder, because a rename cannot cross file
    // systems. A path ending in a slash has no file name and is given up with an empty result.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    velta::OutputFolder folder;
    if (name.empty() || folder.Open(FolderOf(path)) != velta::kWinErrorSuccess) return {};
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        // The mask keeps 48 bits, which print as exactly 12 hex digits. With the 9 characters of
        // ".partial-" and the terminator that is 22 bytes, within the 32 of the buffer.
        std::snprintf(suffix, sizeof suffix, ".partial-%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        velta::OutputFile file;
        const int error = folder.CreateNewFile(name + suffix, file);
        if (error == velta::kWinErrorSuccess) return path + suffix;
        // Only a name already in use is worth another random suffix; other errors would meet the
        // next name as well. The caller sees both this and 100 collisions as an empty string.
        if (error != velta::kWinErrorFileExists) return {};
    }
    return {};
}

}  // namespace

std::string ProposedSaveName(const CFileNode* node) { return CleanNameComponent(NameOf(node)); }

std::string SaveAsFilter(const std::string& fileName) {
    // Only the last dot counts: "a.tar.gz" gives ".gz", and a name without a dot gives an empty
    // extension.
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    const std::string type = velta::ui::Utf8(velta::views::ShellTypeName(fileName));
    char text[1024];
    // The loaded string is itself the format, so its text must take exactly three strings, in the
    // order type, extension, extension. A result over 1023 bytes is cut.
    std::snprintf(text, sizeof text, LoadStr(kStrSaveAsFilter).c_str(), type.c_str(), extension.c_str(), extension.c_str());
    return text;
}

bool SourceEntryOf(const SelectedDevice& selected, DeviceListItem& out) {
    // Resetting first means a false return leaves a default entry, not one from an earlier call.
    out = DeviceListItem{};
    if (selected.object == nullptr) return false;
    switch (selected.kind) {
    case kSelectedDeviceItem: out = *static_cast<const DeviceListItem*>(selected.object); return true;
    case kSelectedDisk: {
        const auto* disk = static_cast<const DiskListItem*>(selected.object);
        // A disk entry is identified by its disk pointer, so without one there is nothing to
        // compare. An image entry is identified by its path and passes without a disk.
        if (disk->kind == kDiskEntryDisk && disk->disk == nullptr) return false;
        FromDiskEntry(*disk, 0, 0, true, out);
        return true;
    }
    case kSelectedFoundPartition: {
        // The found partition supplies only its start and length; the disk comes from the shared
        // controller's current choice. That choice must still be the disk on which the partition
        // was found.
        const DiskListItem* disk = CLostRecoveryDiskDeviceSelectController::GetInstance()->ChosenEntry();
        const auto* found = static_cast<const FoundPartition*>(selected.object);
        if (disk == nullptr || (disk->kind == kDiskEntryDisk && disk->disk == nullptr)) return false;
        FromDiskEntry(*disk, found->start, found->sectors, false, out);
        return true;
    }
    default: return false;
    }
}

uint64_t FreeBytesAt(const std::string& folder, const TargetFileSystemReader& read) {
    const TargetFileSystem target = read(folder);
    if (target.error != 0) {
        DebugTrace("get disk free info failed.\n");
        // Zero makes the size check in AcceptSingleFileTarget refuse every file that has a
        // positive size, so an unreadable target counts as full.
        return 0;
    }
    return target.availableBytes;
}

bool RefuseSourceFileTarget(CMessageBoxDlg& box, const std::string& path, const SelectedDevice& source) {
    DeviceListItem entry;
    // A selection that cannot be turned into an entry is not refused here, since there is no place
    // to compare the path with.
    if (!SourceEntryOf(source, entry) || !IsFileOfSource(path, PlaceOfSource(entry))) return false;
    ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrSaveOverSource), -25);
    return true;
}

bool AcceptSingleFileTarget(CMessageBoxDlg& box, const CFileNode* node, const std::string& path,
                            const SelectedDevice& source, const TargetFileSystemReader& read) {
    // The Save As predicate asks the same question, but this function must hold the rule for a
    // path that reached it another way.
    if (RefuseSourceFileTarget(box, path, source)) return false;
    const std::string folder = FolderOf(path);
    DeviceListItem entry;
    if (SourceEntryOf(source, entry) && IsSaveOnSourceDrive(folder, &entry)) {
        const int answer = ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_YES | MB_BUTTON_NO | MB_DEFAULT_NO, box, nullptr,
                                          LoadStr(kStrSaveOnSourceDriveCaution), 0);
        if (answer != velta::ui::IDOK) return false;
    }
    const IFileProperties* p = node != nullptr ? node->GetProperties() : nullptr;
    if (p != nullptr && (p->GetAttributes() & kAttrEncrypted) != 0) {
        const TargetFileSystem target = read(folder);
        // A target that cannot be read is not refused as being off NTFS. It falls through to the
        // size check, where its free space counts as zero.
        if (target.error == 0 && !IsNtfsTarget(target)) {
            ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrEncryptedFileNeedsNtfs), 0);
            return false;
        }
    }
    const int64_t size = p != nullptr ? p->GetFileSize() : 0;
    // Missing properties and sizes of zero or below skip the check, which also keeps a negative
    // size from becoming a huge unsigned one. The comparison is strict: 4096 bytes fit into
    // exactly 4096 available.
    if (size > 0 && static_cast<uint64_t>(size) > FreeBytesAt(folder, read)) {
        ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrNotEnoughSpaceAvailable), 0);
        return false;
    }
    return true;
}

bool CopyFileToChosenPath(QWidget* owner, IStorageDevice* device, CFileNode* node, const std::string& path) {
    // The file is created before the dialog opens, which reserves the name and shows early whether
    // the folder can be written.
    const std::string partial = CreatePartialBeside(path);
    if (partial.empty()) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToRecoverFile), 0);
        return false;
    }
    int result = velta::ui::IDCANCEL;
    {
        // The inner scope destroys the dialog before the rename or the unlink touches the file it
        // was given.
        CRBClickRecoverFileDlg dialog(owner, device, node, partial);
        result = dialog.DoModal();
    }
    // Within one folder the rename replaces an existing target in a single step, so the chosen
    // name shows either the old file or the finished copy.
    if (result == velta::ui::IDOK && ::rename(partial.c_str(), path.c_str()) == 0) return true;
    // An OK result that gets this far can only mean that the rename failed. It is noted before the
    // clean-up so that the message below appears for this case and not for a cancelled dialog.
    const bool renameFailed = result == velta::ui::IDOK;
    ::unlink(partial.c_str());
    if (renameFailed) {
        CMessageBoxDlg box;
        ShowMessageBox(MB_WARNING_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrFailedToRecoverFile), 0);
    }
    return false;
}

void RecoverSingleFile(QWidget* owner, CMessageBoxDlg& box, CFileNode* node, IStorageDevice* device,
                       const SelectedDevice& source) {
    if (node == nullptr || node->GetProperties() == nullptr) {
        ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrSelectFileToRecover), 0);
        return;
    }
    const std::string name = ProposedSaveName(node);
    // The predicate lets the chooser test a candidate path while its box is still open. It
    // captures box and source by reference, so both must outlive the call.
    const std::string path = velta::ui::GetFileChooser().SaveFileUnless(
        nullptr, "", name, SaveAsFilter(name), [&](const std::string& chosen) { return RefuseSourceFileTarget(box, chosen, source); });
    if (path.empty()) return;
    if (!AcceptSingleFileTarget(box, node, path, source)) return;
    // CopyFileToChosenPath reports a failed creation or rename itself, so a second message here
    // would repeat it.
    if (!CopyFileToChosenPath(owner, device, node, path)) return;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, LoadStr(kStrRecoverComplete), 0);
}

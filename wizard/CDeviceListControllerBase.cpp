// The device pages' shared entries: image entries, the previous-recovery row and the selection questions.
#include "wizard/CDeviceListControllerBase.h"

#include <cstdio>
#include <memory>

#include "app/UiHelpers.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/model/FileSystemType.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Resources.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "storage/image/CImageFileDeviceWithDecompress.h"
#include "storage/partition/LostPartitionSearcher.h"
#include "views/diskimage/ImageSourceGuard.h"
#include "wizard/CAdvanceSettingMasterDlg.h"
#include "wizard/CDeviceSelectPage.h"
#include "wizard/CWizardSheet.h"
#include "wizard/DeviceRefreshNotice.h"
#include "wizard/DiskImageCommands.h"
#include "wizard/OwnFilesPlacement.h"
#include "wizard/ICompleteRecoveryPartitionDeviceSelectController.h"
#include "wizard/ILostRecoveryDiskDeviceSelectController.h"
#include "wizard/WizardStrings.h"
#include "wizard/scanstate/StateFiles.h"
#include "wizard/scanstate/StateRuns.h"
#include "wizard/state/DeviceRecordSections.h"

namespace {

// Implements the device list of two wizard pages as one template, with the small overloads at the
// top absorbing what differs between volume and disk entries. Activate ends up in
// RefreshDeviceList, for which CollectDevices and the image row methods are the building blocks.
// Table rows carry raw pointers to the entries, and SelectCurrentDevice turns the selected row
// back into m_currentEntry for the image commands. Image entries are owned by m_imageEntries, so a
// row and the current and chosen pointers have to let go of an entry before it is freed.
std::string FileSystemNameOrUnknown(uint32_t type) {
    const std::string name = GetFileSystemName(static_cast<int>(type));
    return name.empty() ? "UNKNOWN" : name;
}

bool IsImageEntry(const DeviceListItem& entry) { return entry.kind == kDeviceEntryImage; }
bool IsImageEntry(const DiskListItem& entry) { return entry.kind == kDiskEntryImage; }

void MakeImageEntry(DeviceListItem& entry, IStorageDevice*) { entry.kind = kDeviceEntryImage; }
// The lost-partition search walks an image by the geometry its boot records give.
void MakeImageEntry(DiskListItem& entry, IStorageDevice* device) {
    entry.kind = kDiskEntryImage;
    entry.tracksPerCylinder = TracksPerCylinderOf(device);
}

void DescribeEntry(const DeviceListItem& entry, char* text, size_t size) {
    // A volume without a letter is shown as '*'. snprintf cuts the line at the given size and
    // still terminates it.
    std::snprintf(text, size, velta::ui::LoadStr(kStrResultsForPartition).c_str(), entry.driveLetter != 0 ? entry.driveLetter : '*',
                  entry.label, FileSystemNameOrUnknown(entry.fileSystemType).c_str());
}
void DescribeEntry(const DiskListItem& entry, char* text, size_t size) {
    std::snprintf(text, size, velta::ui::LoadStr(kStrResultsForDisk).c_str(), entry.description);
}

// What the creation wizard names the source by, and the tracks per cylinder it stores in the image header: a
// volume's letter, label and file system with the default 255; a disk's description with its own value.
std::string ImageSourceCaption(const DeviceListItem& entry) {
    char caption[kDeviceCaptionSize];
    // The range check keeps types above kFsExFat away from the name lookup. Letter E, label Data
    // and a type named NTFS give "E : Data  (NTFS)".
    const char* fsName = entry.fileSystemType <= kFsExFat ? FileSystemTypeName(entry.fileSystemType) : "UNKNOWN";
    std::snprintf(caption, sizeof caption, "%c : %s  (%s)", entry.driveLetter != 0 ? entry.driveLetter : '*', entry.label,
                  fsName);
    return caption;
}
std::string ImageSourceCaption(const DiskListItem& entry) {
    // OpenImageFileDevice fills in an image entry's caption but not its description, so the
    // caption has to be used for images.
    return entry.kind == kDiskEntryImage ? entry.caption : entry.description;
}
int ImageSourceTracks(const DeviceListItem&) { return kImageDefaultTracks; }
int ImageSourceTracks(const DiskListItem& entry) { return static_cast<int>(entry.tracksPerCylinder); }

void SaveEntrySection(const DeviceListItem& entry, IRSData* file) { SaveVolumeSection(entry, file); }
void SaveEntrySection(const DiskListItem& entry, IRSData* file) { SaveDeviceSection(entry, file); }

}  // namespace

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::Tell(int icon, int stringId) {
    // Without a page there is no message box to show, so the message is dropped silently.
    if (m_page != nullptr) ShowMessageBox(icon, MB_BUTTON_OK, m_page->MessageBox(), nullptr, velta::ui::LoadStr(stringId), 0);
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::Activate() {
    velta::HoldOwnFilesForNewSource();
    // exchange returns the old value, so the promotion runs on the first activation only. It has
    // to come before the refresh, because the previous-recovery row is built from the last saved
    // state that the promotion puts in place.
    if (m_firstActivation.exchange(false)) velta::scanstate::PromoteTempStateFile(this);
    velta::scanstate::SaveCurrentMode(this);
    this->RefreshDeviceList();
    if (CWizardSheet* sheet = CWizardSheet::GetInstance()) sheet->ShowPage(m_mode.page);
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::GoHome() {
    // Home passes along the chain: this page is emptied, then the previous controller does its own
    // GoHome. GoBack stops one step earlier and activates the previous page instead.
    this->Reset();
    DeleteOpenedEntries();
    if (this->GetPrevious() != nullptr) this->GetPrevious()->GoHome();
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::GoBack() {
    this->Reset();
    DeleteOpenedEntries();
    if (this->GetPrevious() != nullptr) this->GetPrevious()->Activate();
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::ReleaseEntries() {
    // With the page pointer cleared first, the steps guarded by m_page do nothing, so no widget is
    // touched during destruction. The call belongs in the derived destructor, where the virtual
    // Reset and DeleteOpenedEntries still reach the derived versions; from the base destructor
    // they would not.
    m_page = nullptr;
    this->Reset();
    DeleteOpenedEntries();
}

template <class Interface, class Entry>
bool CDeviceListControllerBase<Interface, Entry>::CollectDevices() {
    // Reset comes before collecting because Collect frees the volumes and disks of the previous
    // refresh, which rows and selection pointers may still refer to.
    this->Reset();
    bool collected = false;
    {
        // The inner block ends the notice's life as soon as the collection is done, before the
        // previous-recovery row is added.
        DeviceRefreshNotice notice;
        collected = m_lists.Collect();
    }
    if (collected) AddPreviousRecoveryEntry();
    return collected;
}

template <class Interface, class Entry>
bool CDeviceListControllerBase<Interface, Entry>::SaveState(IRSData* file, IDIRBuildCallback*) {
    if (m_chosenEntry == nullptr) return false;
    char text[velta::scanstate::kResultInfoSize];
    // Images are tested first: DescribeEntry prints the letter and label or the description, which
    // OpenImageFileDevice leaves unset, while the caption is filled in.
    if (IsImageEntry(*m_chosenEntry))
        std::snprintf(text, sizeof text, velta::ui::LoadStr(kStrResultsForImage).c_str(), m_chosenEntry->caption);
    else
        DescribeEntry(*m_chosenEntry, text, sizeof text);
    velta::scanstate::SetResultInfo(file, text);
    SaveEntrySection(*m_chosenEntry, file);
    return true;
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::DeleteImageEntries() {
    for (Entry* entry : m_imageEntries) {
        // Both pointers are compared and cleared while the entries still exist; after the clear
        // below they would dangle.
        if (m_chosenEntry == entry) m_chosenEntry = nullptr;
        if (m_currentEntry == entry) m_currentEntry = nullptr;
    }
    m_imageEntries.clear();
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::AddPreviousRecoveryEntry() {
    std::string info;
    if (m_page == nullptr || !velta::scanstate::ReadLastResultInfo(this, info)) return;
    // The null item data is what marks this row. SelectCurrentDevice reports no device for it, and
    // RemovePreviousRecoveryEntry recognises it by the same null.
    m_page->DeviceView().AddDeviceRow({kDeviceIconPrevious, velta::ui::LoadStr(m_mode.previousRecoveryText), 0, info, nullptr});
    m_previousRowListed = true;
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::AddImageRow(Entry* entry) {
    if (m_page == nullptr) return;
    // The row keeps the raw entry pointer as its data, so it must leave the table before the entry
    // is freed, as RemoveImageEntry does.
    m_page->DeviceView().AddDeviceRow(
        {kDeviceIconImage, velta::ui::LoadStr(kStrImageFilePrefix) + entry->caption, entry->sectorCount, "", entry});
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::AddImageRows() {
    for (Entry* entry : m_imageEntries) AddImageRow(entry);
}

template <class Interface, class Entry>
bool CDeviceListControllerBase<Interface, Entry>::OpenImageFileDevice(uint64_t sectorCount, const std::string& caption,
                                                                      const std::string& path) {
    for (const Entry* entry : m_imageEntries) {
        // Compares the exact path text. A match is refused with false, which also stops the
        // callers from adding a second row.
        if (path == entry->imagePath) {
            Tell(MB_INFORMATION_ICON, m_mode.imageOpenText);
            return false;
        }
    }
    // The unique_ptr holds the device until the entry takes it over, so a failed slice check frees
    // it on return.
    auto device = std::make_unique<CImageFileDeviceWithDecompress>(path.c_str());
    if (!device->VerifySliceFiles()) {
        Tell(MB_WARNING_ICON, m_mode.invalidImageText);
        return false;
    }
    typename ImageEntryList::Owned entry(new Entry);
    MakeImageEntry(*entry, device.get());
    // Ownership moves to the entry here, whose deleter frees the device with it. MakeImageEntry
    // above needs the device pointer, so it runs before the release.
    entry->device = device.release();
    // The number identifies the entry for removal, and removal does not wind the counter back:
    // with 0, 1 and 2 opened and 1 removed, the next image gets 3.
    entry->entryNumber = m_nextImageId++;
    entry->sectorCount = sectorCount;
    std::snprintf(entry->caption, sizeof entry->caption, "%s", caption.c_str());
    std::snprintf(entry->imagePath, sizeof entry->imagePath, "%s", path.c_str());
    m_imageEntries.push_back(std::move(entry));
    return true;
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::CreateDiskImage() {
    // Reads the selection afresh. The previous-recovery row has no entry behind it, so it is
    // turned away here along with an empty selection.
    if (!SelectCurrentDevice() || m_currentEntry->device == nullptr) return;
    Entry* entry = m_currentEntry;
    PlaceOwnFilesForSource(*entry);
    DiskImageToList made;
    // The lambda captures the local entry pointer by value, so destinations are checked against
    // the source picked at the start even if m_currentEntry changes meanwhile.
    if (!CreateDiskImageToList(entry->device, ImageSourceCaption(*entry), ImageSourceTracks(*entry),
                               [entry](const std::string& path) { return ImageDestinationRefusal(*entry, path); }, made))
        return;
    // back() is the new entry only because OpenImageFileDevice returned true; after a refusal it
    // would be an older image, or the list could be empty.
    if (OpenImageFileDevice(made.sectorCount, made.caption, made.path)) AddImageRow(m_imageEntries.back());
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::OpenDiskImage() {
    DiskImageToList chosen;
    if (!OpenDiskImageToList(chosen)) return;
    // A page whose emptyImageText is 0 skips this refusal and lists an image of zero sectors like
    // any other.
    if (chosen.sectorCount == 0 && m_mode.emptyImageText != 0) {
        Tell(MB_INFORMATION_ICON, m_mode.emptyImageText);
        return;
    }
    if (OpenImageFileDevice(chosen.sectorCount, chosen.caption, chosen.path)) AddImageRow(m_imageEntries.back());
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::RemoveImageEntry() {
    // Works on the m_currentEntry left by the last SelectCurrentDevice or IsImageSelected call, so
    // one of them has to run first. Entries that are not images are left alone.
    if (m_page == nullptr || m_currentEntry == nullptr || !IsImageEntry(*m_currentEntry)) return;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_page->DeviceView().RemoveRow(row);
    // Copied out because the loop frees the entry that m_currentEntry points to, and the
    // comparisons after that still need the number.
    const uint32_t number = m_currentEntry->entryNumber;
    for (auto it = m_imageEntries.begin(); it != m_imageEntries.end();) {
        if ((*it)->entryNumber != number) {
            ++it;
            continue;
        }
        // The chosen pointer is checked before the erase, while the entry is still alive.
        if (m_chosenEntry == *it) m_chosenEntry = nullptr;
        it = m_imageEntries.erase(it);
    }
    m_currentEntry = nullptr;
}

template <class Interface, class Entry>
void CDeviceListControllerBase<Interface, Entry>::ShowAdvancedSettings() {
    RunAdvancedSettings(m_page, true, true);
}

template <class Interface, class Entry>
bool CDeviceListControllerBase<Interface, Entry>::SelectCurrentDevice() {
    // Cleared first, so a missing page or an empty selection leaves null rather than the entry of
    // an earlier selection.
    m_currentEntry = nullptr;
    if (m_page == nullptr) return false;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row >= 0) m_currentEntry = static_cast<Entry*>(m_page->DeviceView().GetRowData(row));
    return m_currentEntry != nullptr;
}

template <class Interface, class Entry>
bool CDeviceListControllerBase<Interface, Entry>::IsImageSelected() {
    // The call is made for its effect: it updates m_currentEntry, so asking this question also
    // sets the entry that RemoveImageEntry will act on.
    SelectCurrentDevice();
    return m_currentEntry != nullptr && IsImageEntry(*m_currentEntry);
}

template <class Interface, class Entry>
int CDeviceListControllerBase<Interface, Entry>::RemovePreviousRecoveryEntry() {
    // Returns -1 without a page or selected row, and 1 with nothing changed when a device row is
    // selected. For the previous-recovery row it returns 1 if the state file was deleted and 0 if
    // not; the row is gone in both cases.
    if (m_page == nullptr) return -1;
    const int row = m_page->DeviceView().GetSelectedRow();
    if (row < 0) return -1;
    if (m_page->DeviceView().GetRowData(row) != nullptr) return 1;
    m_page->DeviceView().RemoveRow(row);
    m_previousRowListed = false;
    return velta::scanstate::DeleteLastStateFile(this) ? 1 : 0;
}

// The member bodies live in this source file, so each interface and entry pair needs its
// instantiation here; a new pair without one fails to link.
template class CDeviceListControllerBase<ICompleteRecoveryPartitionDeviceSelectController, DeviceListItem>;
template class CDeviceListControllerBase<ILostRecoveryDiskDeviceSelectController, DiskListItem>;

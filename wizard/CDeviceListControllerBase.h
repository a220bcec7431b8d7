// What the device-list controllers of pages 2 and 3 share: the page's current and chosen entries, the image
// entries the user opened (each owning its image device), the "Previous Recovery..." row and the page's selection
// questions. Entry is the list's record: a DeviceListItem (volumes) or a DiskListItem (disks).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"

class CDeviceSelectPage;

// What one page's device list does differently.
struct DeviceListMode {
    int page;  // the sheet's page
    int previousRecoveryText;
    int imageOpenText;      // the image file is listed already
    int invalidImageText;   // its slice files do not verify
    int emptyImageText;     // an opened image reads as no sectors; 0: it is listed all the same
};

template <class Interface, class Entry>
class CDeviceListControllerBase : public CWizardPageControllerBase<Interface> {
public:
    void SetPage(CDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override;
    void GoBack() override;
    // The chosen entry's line for the "Previous Recovery..." row and its record; false without a chosen entry.
    bool SaveState(IRSData* file, IDIRBuildCallback* progress) override;

    // The creation wizard on the selected entry and the open-image wizard; an image to list becomes an image entry
    // and its row.
    void CreateDiskImage() override;
    void OpenDiskImage() override;
    void RemoveImageEntry() override;
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override;
    int RemovePreviousRecoveryEntry() override;

    // Adds an image entry for a compressed disk image; false (with its message) when it is open already or broken.
    bool OpenImageFileDevice(uint64_t sectorCount, const std::string& caption, const std::string& path);

    using ImageEntryList = OwningList<Entry, DeviceEntryDeleter>;
    const ImageEntryList& ImageEntries() const { return m_imageEntries; }
    bool PreviousRowListed() const { return m_previousRowListed; }

protected:
    explicit CDeviceListControllerBase(const DeviceListMode& mode) : m_mode(mode) {}

    // Home and Back free the entries the user opened, after Reset.
    virtual void DeleteOpenedEntries() { DeleteImageEntries(); }
    void DeleteImageEntries();
    // What a derived destructor does: every entry freed without touching the page.
    void ReleaseEntries();
    // A refresh's start: the list emptied, the devices collected behind the refresh notice and, when any was
    // found, the "Previous Recovery..." row; false when none was.
    bool CollectDevices();
    void AddImageRow(Entry* entry);
    // Image entries are listed even when no disk is found.
    void AddImageRows();
    void Tell(int icon, int stringId);

    CDeviceSelectPage* m_page = nullptr;
    CDeviceListHolder m_lists;
    ImageEntryList m_imageEntries;  // each with its image device
    Entry* m_currentEntry = nullptr;
    Entry* m_chosenEntry = nullptr;
    uint32_t m_nextImageId = 0;
    bool m_previousRowListed = false;

private:
    void AddPreviousRecoveryEntry();

    const DeviceListMode m_mode;
    // The first activation of a run promotes the temporary scan state to the last one.
    std::atomic<bool> m_firstActivation{true};
};

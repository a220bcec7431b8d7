// Wizard page 1's controller: the volumes whose own file system can be read, and on Next the deleted-only tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/CFileNode.h"
#include "wizard/CDeviceListHolder.h"
#include "wizard/CWizardPageControllerBase.h"
#include "wizard/IDeleteRecoveryPartitionDeviceSelectController.h"

class CDeleteRecoveryPartitionDeviceSelectPage;

class CDeleteRecoveryPartitionDeviceSelectController
    : public CWizardPageControllerBase<IDeleteRecoveryPartitionDeviceSelectController> {
public:
    static CDeleteRecoveryPartitionDeviceSelectController* GetInstance();
    ~CDeleteRecoveryPartitionDeviceSelectController() override;

    void SetPage(CDeleteRecoveryPartitionDeviceSelectPage* page) { m_page = page; }

    void Activate() override;
    void GoHome() override { ResetThenHome(); }
    void GoBack() override { ResetThenBack(); }
    void GoNext() override;
    int GetRecoveryMode() override { return kModeDelete; }
    SelectedDevice GetSelectedDevice() override { return {kSelectedDeviceItem, m_chosenEntry}; }
    void Reset() override;

    void RefreshDeviceList() override;
    void CreateDiskImage() override;
    void OpenDiskImage() override;
    void RemoveImageEntry() override;
    void ShowAdvancedSettings() override;
    bool SelectCurrentDevice() override;
    bool IsImageSelected() override;

    // Adds an image entry read through its ".edi" index, its file system guessed from the caption ("label (F:\ FAT32)");
    // listed after the volumes from then on. Null, with nothing added, when the image does not open. The same image
    // may be added twice.
    DeviceListItem* OpenImageFileDevice(uint64_t sectorCount, const std::string& caption, const std::string& path);

    const DeviceList& Volumes() const { return m_lists.volumes; }
    DeviceListItem* ChosenEntry() const { return m_chosenEntry; }

private:
    CDeleteRecoveryPartitionDeviceSelectController() = default;
    void InitVolumeDeviceSelectCtrl();
    void AddImageEntry(DeviceListItem* entry);
    void ReleaseScannedTree();

    CDeleteRecoveryPartitionDeviceSelectPage* m_page = nullptr;
    FileTreeHandle<CFileNode> m_scannedTree;  // the full tree read at the last Next; the view shares its properties
    std::vector<OwnedDeviceEntry> m_imageEntries;
    CDeviceListHolder m_lists;
    DeviceListItem* m_currentEntry = nullptr;
    DeviceListItem* m_chosenEntry = nullptr;
    uint32_t m_imageFsType = 0;  // the guess for the next image entry; FAT12 before the first
    uint32_t m_nextImageId = 0;
};

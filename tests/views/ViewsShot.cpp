// views-shot: the device table over the device list of VELTA_DISK_IMAGES ("devices"), or the partition grid with
// its layout of three candidates, two overlapping ("partitions"), or the properties of a fragmented FAT file
// ("properties") and of a FAT candidate ("partition-properties"), for screenshots of what a user sees.
#include <QApplication>
#include <cstring>
#include <memory>

#include "engine/fat/CFATSearchedPartitionInfo.h"
#include "engine/model/CFATFileProperties.h"
#include "engine/model/CFileNode.h"
#include "engine/model/IDataRunList.h"
#include "storage/enumeration/CCollectAllBasicPartitionandDynamicVolume.h"
#include "storage/util/ListHelpers.h"
#include "views/devices/CDeviceSelectCtrl.h"
#include "views/devices/DeviceRowTexts.h"
#include "views/partitions/CLostPartitionCtrlContainer.h"
#include "views/properties/CPropertiesDlg.h"
#include "views/properties/CScanPartitionPropertiesDlg.h"

namespace {

// Shows one window filled with sample data or with the machine's devices, and ends when it is
// closed. The first argument chooses: the two property dialogs run modally on objects filled by
// hand, "partitions" fills the grid with candidates made here, and anything else gives the device
// table. Dialogs and rows are fed before they are shown, and the data behind them is freed only
// after the window is gone.
PartitionListItem Candidate(const char* name, uint32_t fs, uint64_t first, uint64_t end, double rank, int kind) {
    PartitionListItem item;
    std::snprintf(item.name, sizeof item.name, "%s", name);
    item.fileSystem = fs;
    item.firstSector = first;
    item.endSector = end;
    item.rank = rank;
    item.kind = kind;
    item.optionCount = 1;
    item.options[0].checked = 1;
    std::snprintf(item.options[0].text, sizeof item.options[0].text, "%s", "Use $MFT");
    item.filesMatch = 120;
    item.folderMatch = 14;
    return item;
}

int ShowFileProperties() {
    CFileSystemNode* root = CreateFileSystemNode();
    root->SetFileSystemType(kFsFat16);
    root->SetGeometry(2080, 2);
    CFileNode* file = CreateFileNode();
    auto* props = new CFATFileProperties;
    props->SetName("fragmented d.bin");
    props->SetAttributes(0x20);
    props->SetFirstCluster(12);
    props->SetParentCluster(0);
    auto* runs = new CFATDataRunList;
    // Two separate runs instead of one are what makes this file fragmented.
    runs->PushRun({10, 2});
    runs->PushRun({16, 4});
    // From here the properties own the run list, the node owns the properties and the root owns
    // the node, so the single FreeFileTree below releases everything.
    props->TakeRunList(runs);
    file->SetProperties(props);
    root->AddChild(file);
    CPropertiesDlg dlg;
    dlg.m_node = file;
    dlg.DoModal();
    // The dialog holds a plain pointer to the node, so the tree may go only once DoModal has
    // returned.
    FreeFileTree(root);
    return 0;
}

int ShowPartitionProperties() {
    CFATSearchedPartitionInfo info;
    info.fileSystemType = kFsFat32;
    info.evidenceFlags = kFATEvidenceFAT32Boot | kFATEvidenceFAT32BackupBoot | kFATEvidenceFirstCopy | kFATEvidenceFolder;
    info.startSector = 69632;
    info.reservedSectors = 32;
    info.sectorsPerFat = 317;
    // The sector where cluster 0 would lie. FAT data starts with cluster 2, so two clusters of one
    // sector are taken off: 69632 + 32 + 634 - 2 = 70296, and cluster 2 falls on 70298, right
    // behind the second FAT.
    info.cluster0Sector = 69632 + 32 + 2 * 317 - 2;
    info.sectorsPerCluster = 1;
    info.totalSectors = 81920;
    CScanPartitionPropertiesDlg dlg;
    dlg.m_partitionInfo = &info;
    dlg.DoModal();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "properties") == 0) return ShowFileProperties();
    if (argc > 1 && std::strcmp(argv[1], "partition-properties") == 0) return ShowPartitionProperties();
    const bool partitions = argc > 1 && std::strcmp(argv[1], "partitions") == 0;
    // Both lists are declared outside the branch because the window filled from them lives until
    // the end of main.
    DiskList disks;
    DeviceList volumes;
    std::unique_ptr<QWidget> window;
    if (partitions) {
        auto container = std::make_unique<CLostPartitionCtrlContainer>();
        container->resize(720, 420);
        container->Layout().SetLayoutDevice({"disk 0 (mbr.img)", kLayoutDisk, 196608});
        container->Layout().View().RemoveAllPartitionBoxes();
        container->Layout().View().LayoutRows();
        container->Layout().RecalcLayout();
        // Set before the candidates arrive. Two of them rank above 0.5, and the third, with 0.31,
        // lies below it.
        container->Grid().SetRankThreshold(0.5);
        container->Grid().AddFoundPartition(Candidate("Partition 1 FAT16", 1, 2048, 34815, 1.0, 1));
        container->Grid().AddFoundPartition(Candidate("Partition 2 NTFS", 3, 34816, 67583, 0.72, 1));
        // The first two candidates touch without overlapping: one ends at 34815 and the next
        // begins at 34816. This one starts at 30000 and ends at 151551, so it cuts into the first
        // and covers the second completely.
        container->Grid().AddFoundPartition(Candidate("Partition 3 FAT32", 2, 30000, 151551, 0.31, 2));
        window = std::move(container);
    } else {
        CollectPhysicalDisks(disks);
        CCollectAllBasicPartitionandDynamicVolume collect;
        // The volumes are worked out from the disks, so the disk list has to be filled first.
        collect.CollectAllBasicPartitionandDynamicVolume(volumes, disks);
        collect.sort(volumes);
        auto ctrl = std::make_unique<CDeviceSelectCtrl>();
        ctrl->resize(660, 320);
        ctrl->View().LoadRowIcons({213, 211, 212, 354, 353, 352, 358});
        for (const DeviceListItem* item : volumes) ctrl->View().AddDeviceRow(VolumeRowInfo(*item));
        // The image and previous-recovery rows have no device behind them, hence the null pointer.
        ctrl->View().AddDeviceRow({kDeviceIconImage, "Image File, backup.img", 204800, "", nullptr});
        ctrl->View().AddDeviceRow({kDeviceIconPrevious, "Previous Recovery...", 0, "", nullptr});
        ctrl->View().SelectRow(1);
        window = std::move(ctrl);
    }
    window->show();
    const int rc = app.exec();
    // The window goes before the lists whose items its rows were made from, and the volumes go
    // before the disks they were collected from.
    window.reset();
    volumes.clear();
    disks.clear();
    return rc;
}

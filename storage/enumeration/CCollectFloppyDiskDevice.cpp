// Floppy drives: a drive that is absent or not a floppy ends the walk.
#include "CCollectFloppyDiskDevice.h"

#include <cstring>
#include <memory>

#include "platform/DiskBackend.h"
#include "storage/device/CVolumeDevice.h"
#include "storage/partition/CVolumeProbe.h"
#include "storage/util/CElapsedTimeTrace.h"

// Lists up to two floppy drives, each with the file system and label of the first probe that
// recognises one. A drive with no recognised file system is still listed, as kFsUnknown and with
// its letter.
void CCollectFloppyDiskDevice::CollectFloppyDiskDevice(DeviceList& volumes) {
    CElapsedTimeTrace trace("CCollectFloppyDiskDevice::CollectFloppyDiskDevice");
    for (char letter : {'A', 'B'}) {
        auto device = std::make_unique<CVolumeDevice>(letter);
        const uint32_t media = device->GetMediaType();
        if (media == velta::kMediaUnknown || media == velta::kMediaRemovable || media == velta::kMediaFixed) return;
        OwnedDeviceEntry item(new DeviceListItem);
        // The entry takes the device over before probing, which then reads through the entry's
        // pointer.
        item->device = device.release();
        item->driveLetter = letter;
        item->floppy = 1;
        item->fileSystemType = kFsUnknown;
        const VolumeProbeList probes = ProbeVolumes(item->device, 0);
        for (const auto& probe : probes) {
            if (probe->GetFsType() == kFsUnknown) continue;
            item->fileSystemType = probe->GetFsType();
            probe->CopyLabel(item->label, kDeviceLabelSize);
            // Ends the label even if the copied text fills the whole field.
            item->label[kDeviceLabelSize - 1] = 0;
            break;
        }
        volumes.push_back(std::move(item));
    }
}

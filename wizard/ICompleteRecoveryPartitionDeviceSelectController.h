// The deep-scan device page's controller: the device slots plus raw images and the previous recovery.
#pragma once

#include "wizard/IDeleteRecoveryPartitionDeviceSelectController.h"

class ICompleteRecoveryPartitionDeviceSelectController : public IDeleteRecoveryPartitionDeviceSelectController {
public:
    virtual void OpenRawImageFile() = 0;
    virtual int RemovePreviousRecoveryEntry() = 0;
};

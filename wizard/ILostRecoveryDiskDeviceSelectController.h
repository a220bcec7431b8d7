// The lost-partition disk page's controller: the device slots plus the previous recovery.
#pragma once

#include "wizard/IDeleteRecoveryPartitionDeviceSelectController.h"

class ILostRecoveryDiskDeviceSelectController : public IDeleteRecoveryPartitionDeviceSelectController {
public:
    virtual int RemovePreviousRecoveryEntry() = 0;
};

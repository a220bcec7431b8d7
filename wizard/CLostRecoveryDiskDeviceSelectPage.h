// Wizard page 3: the lost-partition recovery's disk list.
#pragma once

#include "wizard/CDeviceSelectPage.h"

// Fits the shared device page to disks: it fixes the command ids and overrides how a row is
// removed and how the selection's extent is read.
class CLostRecoveryDiskDeviceSelectPage : public CDeviceSelectPage {
    Q_OBJECT
public:
    static constexpr int kOption = 1012;
    static constexpr int kRefresh = 1013;
    static constexpr int kDiskImage = 1014;
    static constexpr int kRecover = 1015;

    explicit CLostRecoveryDiskDeviceSelectPage(QWidget* parent = nullptr);

protected:
    void RemoveSelected() override;
    bool SelectedDeviceExtent(LostPartitionRecord& extent) override;
};

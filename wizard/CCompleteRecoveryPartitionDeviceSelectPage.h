// Wizard page 2: the deep scan's device list.
#pragma once

#include "wizard/CDeviceSelectPage.h"

// Sets the deep scan page's control ids, 1009 to 1012, and overrides how it removes a row and
// which commands it answers itself.
class CCompleteRecoveryPartitionDeviceSelectPage : public CDeviceSelectPage {
    Q_OBJECT
public:
    static constexpr int kOption = 1009;
    static constexpr int kRefresh = 1010;
    static constexpr int kDiskImage = 1011;
    static constexpr int kRecover = 1012;

    explicit CCompleteRecoveryPartitionDeviceSelectPage(QWidget* parent = nullptr);

protected:
    void RemoveSelected() override;
    bool OnCommand(int id) override;
};

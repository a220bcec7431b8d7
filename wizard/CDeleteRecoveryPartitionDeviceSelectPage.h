// Wizard page 1: the deleted-file recovery's volume list.
#pragma once

#include "wizard/CDeviceSelectPage.h"

// Supplies the command ids of the deleted-file volume list; the base page routes its button clicks
// and its double-click by comparing against them.
class CDeleteRecoveryPartitionDeviceSelectPage : public CDeviceSelectPage {
    Q_OBJECT
public:
    static constexpr int kOption = 1006;
    static constexpr int kRefresh = 1007;
    static constexpr int kDiskImage = 1008;
    static constexpr int kRecover = 1009;

    explicit CDeleteRecoveryPartitionDeviceSelectPage(QWidget* parent = nullptr);
};

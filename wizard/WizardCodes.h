// The code sets every wizard controller shares: recovery modes, controller types, page indexes and help topics.
#pragma once

enum RecoveryMode : int {
    kModeDelete = 0,
    kModeComplete = 1,
    kModeLost = 2,
    kModeNone = 3,
};

enum ControllerType : int {
    kControllerCompletePartitionSelect = 0,
    kControllerCompleteScanPartitionSelect = 1,
    kControllerLostDiskSelect = 2,
    kControllerLostPartitionSelect = 3,
    kControllerLostScanPartitionSelect = 4,
    kControllerFileSelect = 5,
    kControllerOther = 6,
};

enum WizardPageIndex : int {
    kPageModeSelect = 0,
    kPageDeletePartitionSelect = 1,
    kPageCompletePartitionSelect = 2,
    kPageLostDiskSelect = 3,
    kPageLostPartitionSelect = 4,
    kPageCompleteScanPartitionSelect = 5,
    kPageLostScanPartitionSelect = 6,
    kPageFileSelect = 7,
};
inline constexpr int kWizardPageCount = 8;

// The help topic of each page, by page index.
inline constexpr int kPageHelpTopics[kWizardPageCount] = {15, 16, 50, 51, 51, 50, 51, 23};

enum SelectedDeviceKind : int {
    kSelectedDisk = 0,       // a DiskListItem
    kSelectedDeviceItem = 1, // a DeviceListItem
    kSelectedFoundPartition = 2,
};

struct SelectedDevice {
    int kind = kSelectedDisk;
    void* object = nullptr;
};

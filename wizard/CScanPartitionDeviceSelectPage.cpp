// The scan-partition pages' grid, layout band and option boxes.
#include "wizard/CScanPartitionDeviceSelectPage.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <cstdio>

#include "app/UiHelpers.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"
#include "storage/device/DeviceListItem.h"
#include "storage/device/DiskListItem.h"
#include "storage/device/IStorageDevice.h"
#include "views/properties/CScanPartitionPropertiesDlg.h"
#include "wizard/ScanPartitionRows.h"
#include "wizard/WizardStrings.h"

namespace {
// Fills the partition grid from a list of candidates, describes the scanned device in the layout
// band and turns clicks into page commands. The Option button and the row menu both go through
// SendCommand, which drops a command while a job runs and otherwise reaches OnCommand. The grid
// reports back in two ways: a window message that ends in OnMessage, and the optionChanged signal.
// In both cases a row number is turned into its candidate through the grid.
constexpr int kContainerLeft = 49;
constexpr int kContainerTop = 52;
constexpr int kOptionFromRight = 129;
constexpr int kOptionTop = 8;
constexpr int kStrProperties = 61421;

// An entry without a device counts as 0 sectors, so its caption can still be shown.
uint64_t TotalSectorsOf(IStorageDevice* device) { return device != nullptr ? device->GetTotalSectors() : 0; }
}  // namespace

CScanPartitionDeviceSelectPage::CScanPartitionDeviceSelectPage(QWidget* parent)
    : CWizardPage(parent), m_option(161, 162, 163, 164, kStrOption), m_container(this) {
    // In Qt, setParent leaves a widget hidden, so the button needs the explicit show that follows.
    m_option.setParent(this);
    RouteClicks(&m_option, kOption);
    m_option.show();
    m_container.show();
    Grid().SetOptionWindow(this);
    Grid().Grid().SetNotifyWindow(this);
    connect(&Grid(), &CMultipleChoosePartitionListCtrl::optionChanged, this,
            [this](OptionClick click) { OnOptionChanged(click); });
}

void CScanPartitionDeviceSelectPage::FillPartitionList(CandidateList& candidates, int preCheckLimit) {
    // The mark is set before RankThreshold and PartitionRowsFor read the list, so both work on the
    // marked candidates.
    if (preCheckLimit == 1) MarkBestRank(candidates);
    Grid().RemoveAllPartitions();
    Grid().SetPreCheckLimit(preCheckLimit);
    Grid().SetRankThreshold(RankThreshold(candidates));
    for (const PartitionListItem& row : PartitionRowsFor(candidates)) Grid().AddFoundPartition(row);
}

int CScanPartitionDeviceSelectPage::GetFoundPartitionCount() const {
    // Grid() has no const form, hence the cast; only the size is read.
    return static_cast<int>(const_cast<CScanPartitionDeviceSelectPage*>(this)->Grid().Items().size());
}

CSearchedPartitionInfo* CScanPartitionDeviceSelectPage::GetFoundPartition(int row) const {
    return const_cast<CScanPartitionDeviceSelectPage*>(this)->Grid().GetPartitionInfo(row);
}

void CScanPartitionDeviceSelectPage::SetLayoutDevice(const LayoutDeviceInfo& info) {
    // The old boxes go and the empty view is laid out before the new device is set, so nothing of
    // the previous device stays beside the new caption.
    Layout().View().RemoveAllPartitionBoxes();
    Layout().View().LayoutRows();
    Layout().RecalcLayout();
    Layout().SetLayoutDevice(info);
}

void CScanPartitionDeviceSelectPage::ShowDeviceLayout(const DeviceListItem* entry) {
    // With a null entry this default info is passed on unchanged, which is how the band is
    // cleared.
    LayoutDeviceInfo info;
    if (entry != nullptr && entry->kind == kDeviceEntryImage) {
        info.caption = entry->caption;
        info.kind = kLayoutImageFile;
        info.totalSectors = TotalSectorsOf(entry->device);
    } else if (entry != nullptr) {
        char caption[kDeviceCaptionSize];
        // Drive D with label Data and a file system named NTFS gives "D : Data  (NTFS)"; without a
        // drive letter it starts with "*". An overlong label is cut to fit the buffer.
        std::snprintf(caption, sizeof caption, "%c : %s  (%s)", entry->driveLetter != 0 ? entry->driveLetter : '*',
                      entry->label, GetFileSystemName(static_cast<int>(entry->fileSystemType)).c_str());
        info.caption = caption;
        info.kind = kLayoutPartition;
        info.totalSectors = TotalSectorsOf(entry->device);
    }
    SetLayoutDevice(info);
}

void CScanPartitionDeviceSelectPage::ShowDeviceLayout(const DiskListItem* entry) {
    LayoutDeviceInfo info;
    if (entry != nullptr && entry->kind == kDiskEntryImage) {
        info.caption = entry->caption;
        info.kind = kLayoutImageFile;
        info.totalSectors = TotalSectorsOf(entry->device);
    } else if (entry != nullptr) {
        info.caption = entry->description;
        // The USB flag is looked at only for entries that are not images.
        info.kind = entry->usb ? kLayoutUsbDisk : kLayoutDisk;
        info.totalSectors = TotalSectorsOf(entry->device);
    }
    SetLayoutDevice(info);
}

void CScanPartitionDeviceSelectPage::LayoutChildren(int w, int h) {
    // At 800 x 500 the button starts at x 671, and the container is 702 wide and 442 high, ending
    // 6 pixels above the page's bottom edge.
    m_option.setGeometry(QRect(QPoint(w - kOptionFromRight, kOptionTop), m_option.BitmapSize()));
    m_container.setGeometry(kContainerLeft, kContainerTop, w - 2 * kContainerLeft, h - 58);
}

void CScanPartitionDeviceSelectPage::PaintBackground(QPainter& p) {
    // The panel comes first because it is opaque and would cover the overlay.
    PaintListPanel(p);
    PaintOverlay(p);
}

bool CScanPartitionDeviceSelectPage::OnCommand(int id) {
    if (id == kProperties) {
        ShowPartitionProperties();
        return true;
    }
    if (id != kOption) return false;
    ShowOptions();
    return true;
}

bool CScanPartitionDeviceSelectPage::event(QEvent* e) {
    if (velta::ui::DispatchMsg(e, *this)) return true;
    return CWizardPage::event(e);
}

intptr_t CScanPartitionDeviceSelectPage::OnMessage(unsigned msg, uintptr_t, intptr_t) {
    if (msg != velta::ui::WM_SELECTION_CHANGED || Grid().Grid().GetSelectedRow() < 0) return 0;
    QMenu menu(this);
    QAction* properties = menu.addAction(velta::ui::Qs(velta::ui::LoadStr(kStrProperties)));
    // exec returns null when the menu is dismissed, which never equals the action, so no command
    // is sent.
    if (menu.exec(QCursor::pos()) == properties) SendCommand(kProperties);
    return 0;
}

void CScanPartitionDeviceSelectPage::ShowPartitionProperties() {
    const int row = Grid().Grid().GetSelectedRow();
    // The command carries only an id, so the row is read afresh; a negative row never reaches the
    // grid.
    const CSearchedPartitionInfo* info = row >= 0 ? GetFoundPartition(row) : nullptr;
    if (info == nullptr) return;
    CScanPartitionPropertiesDlg dlg(this);
    dlg.m_partitionInfo = info;
    dlg.DoModal();
}

void CScanPartitionDeviceSelectPage::OnOptionChanged(const OptionClick& click) {
    ApplyOptionChange(Grid().GetPartitionInfo(click.row), click);
}

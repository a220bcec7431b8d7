// The base of the two scan-partition pages: the partition grid with the layout band below it in the grey panel,
// the Option button, and the filling of the grid from a controller's candidates.
#pragma once

#include "app/controls/CTextCenterButtonPlusBlue.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "engine/search/IFileSystemSearchController.h"
#include "platform/ui/Messages.h"
#include "views/partitions/CLostPartitionCtrlContainer.h"
#include "views/partitions/LayoutDeviceInfo.h"
#include "wizard/CWizardPage.h"

struct DeviceListItem;
struct DiskListItem;

class CScanPartitionDeviceSelectPage : public CWizardPage, public velta::ui::IMessageHandler {
    Q_OBJECT
public:
    static constexpr int kOption = 1020;
    static constexpr int kProperties = 32776;

    explicit CScanPartitionDeviceSelectPage(QWidget* parent = nullptr);

    // The grid afresh from the list; with limit 1 the best-scored candidate is marked and pre-checked first.
    void FillPartitionList(CandidateList& candidates, int preCheckLimit);
    int GetFoundPartitionCount() const;
    CSearchedPartitionInfo* GetFoundPartition(int row) const;
    // The scanned device in the layout band; null clears it.
    void ShowDeviceLayout(const DeviceListItem* entry);
    void ShowDeviceLayout(const DiskListItem* entry);

    CMultipleChoosePartitionListCtrl& Grid() { return m_container.Grid(); }
    CPartitionLayoutFrame& Layout() { return m_container.Layout(); }
    CLostPartitionCtrlContainer& Container() { return m_container; }
    CTextCenterButtonPlusBlue& OptionButton() { return m_option; }
    CMessageBoxDlg& MessageBox() { return m_messageBox; }

    void LayoutChildren(int width, int height) override;
    void PaintBackground(QPainter& painter) override;
    virtual void PaintOverlay(QPainter& /*painter*/) {}

    // A right click on a grid row selected it: its menu opens at the cursor.
    intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
    // The selected row's candidate in the partition properties dialog; nothing without a selected row.
    void ShowPartitionProperties();

protected:
    bool event(QEvent* e) override;
    bool OnCommand(int id) override;
    // The controller's advanced settings.
    virtual void ShowOptions() = 0;

private:
    void SetLayoutDevice(const LayoutDeviceInfo& info);
    void OnOptionChanged(const OptionClick& click);

    CTextCenterButtonPlusBlue m_option;
    CLostPartitionCtrlContainer m_container;
    CMessageBoxDlg m_messageBox;
};

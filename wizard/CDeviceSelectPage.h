// The base of the device pages: the device table, the grey panel behind it, three skin buttons and the commands
// they and the table's right-click and double-click give, each passed to the page's controller.
#pragma once

#include <QPoint>
#include <memory>

#include "app/controls/CButtonPlus.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "views/devices/CDeviceSelectCtrl.h"
#include "wizard/CWizardPage.h"
#include "views/properties/PropertyRows.h"
#include "wizard/DeviceContextMenu.h"

class IDeleteRecoveryPartitionDeviceSelectController;

class CDeviceSelectPage : public CWizardPage {
    Q_OBJECT
public:
    static constexpr int kDeviceTable = 1200;
    static constexpr int kCreateImage = 32771;
    static constexpr int kOpenImage = 32772;
    static constexpr int kRemoveImage = 32773;
    static constexpr int kOpenRawImage = 32777;

    CDeviceSelectCtrl& DeviceTable() { return m_table; }
    CDeviceSelectView& DeviceView() { return m_table.View(); }
    CMessageBoxDlg& MessageBox() { return m_messageBox; }
    CButtonPlus& OptionButton() { return *m_option; }
    // Every page has an Option button; the found-partition page has neither of the other two.
    CButtonPlus& RefreshButton() { return *m_refresh; }
    CButtonPlus& DiskImageButton() { return *m_diskImage; }

    void SetController(IDeleteRecoveryPartitionDeviceSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override;
    int GetHelpTopicId() override { return m_helpTopic; }
    void LayoutChildren(int width, int height) override;
    void PaintBackground(QPainter& painter) override;
    virtual void PaintOverlay(QPainter& /*painter*/) {}

    // What the right-click menu offers now.
    std::vector<DeviceMenuItem> ContextMenuItems();

protected:
    struct Setup {
        DevicePageKind kind;
        int helpTopic;
        int columnTitleId;
        int optionId, refreshId, diskImageId, recoverId;
        QPoint option, refresh;  // x below 0: that far from the right edge
    };
    CDeviceSelectPage(const Setup& setup, std::unique_ptr<CButtonPlus> option, std::unique_ptr<CButtonPlus> refresh,
                      std::unique_ptr<CButtonPlus> diskImage, QWidget* parent);

    bool OnCommand(int id) override;
    // The "Previous Recovery..." row: a row without item data on the pages that list it.
    bool PreviousRowSelected();
    IDeleteRecoveryPartitionDeviceSelectController* Controller() const { return m_controller; }
    // Removal from the menu: the complete and lost-disk pages remove the previous recovery instead when it is chosen.
    virtual void RemoveSelected();
    // Where the selected row's device lies (first sector and sector count); false without a device row. The rows
    // carry device entries, the lost-disk page's disk list entries.
    virtual bool SelectedDeviceExtent(LostPartitionRecord& extent);
    void ShowDeviceProperties();

private:
    void OpenContextMenu();
    void OpenDiskImageMenu();

    Setup m_setup;
    int m_helpTopic;
    CDeviceSelectCtrl m_table;
    std::unique_ptr<CButtonPlus> m_option;
    std::unique_ptr<CButtonPlus> m_refresh;
    std::unique_ptr<CButtonPlus> m_diskImage;
    IDeleteRecoveryPartitionDeviceSelectController* m_controller = nullptr;
    CMessageBoxDlg m_messageBox;
};

// Wizard page 4: the partitions found on the chosen disk, one row each; its Option button and Full Scan box are
// kept hidden, so the page shows only the found partitions.
#pragma once

#include <QCheckBox>

#include "wizard/CDeviceSelectPage.h"
#include "wizard/ILostRecoveryPartitionDeviceSelectController.h"

class CLostRecoveryPartitionDeviceSelectPage : public CDeviceSelectPage {
    Q_OBJECT
public:
    static constexpr int kOption = 1015;
    static constexpr int kFullScan = 1016;
    static constexpr int kRecover = 1017;

    explicit CLostRecoveryPartitionDeviceSelectPage(QWidget* parent = nullptr);
    void SetController(ILostRecoveryPartitionDeviceSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override { return m_controller; }
    void LayoutChildren(int width, int height) override;

    void SetFullScanChecked(bool on) { m_fullScan.setChecked(on); }
    QCheckBox& FullScanBox() { return m_fullScan; }

protected:
    bool OnCommand(int id) override;
    // The rows carry found partitions.
    bool SelectedDeviceExtent(LostPartitionRecord& extent) override;

private:
    void ToggleFullScan();

    ILostRecoveryPartitionDeviceSelectController* m_controller = nullptr;
    QCheckBox m_fullScan;
};

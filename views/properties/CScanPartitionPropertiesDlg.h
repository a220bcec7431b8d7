// The properties of a candidate partition (its search evidence) or of a lost partition (its start and size).
#pragma once

#include <QTreeWidget>

#include "platform/ui/DialogBase.h"
#include "views/properties/PropertyRows.h"

class CScanPartitionPropertiesDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    explicit CScanPartitionPropertiesDlg(QWidget* parent = nullptr);

    // The caller sets one of them; neither is owned.
    const CSearchedPartitionInfo* m_partitionInfo = nullptr;
    const LostPartitionRecord* m_lostPartition = nullptr;

    QTreeWidget& List() { return m_list; }

protected:
    bool OnInitDialog() override;

private:
    QTreeWidget m_list;
};

// The properties of a found node: name, where its record or clusters lie, its state and its run list.
#pragma once

#include <QTreeWidget>

#include "platform/ui/DialogBase.h"

class CFileNode;

class CPropertiesDlg : public velta::ui::DialogBase {
    Q_OBJECT
public:
    explicit CPropertiesDlg(QWidget* parent = nullptr);

    const CFileNode* m_node = nullptr;  // set by the caller before the dialog runs; not owned

    QTreeWidget& List() { return m_list; }

protected:
    bool OnInitDialog() override;

private:
    QTreeWidget m_list;
};

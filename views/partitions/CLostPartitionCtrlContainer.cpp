// The two panes of the partition choice, joined so that ticking a grid row shows its box in the layout.
#include "views/partitions/CLostPartitionCtrlContainer.h"

#include "platform/ui/DialogBase.h"

CLostPartitionCtrlContainer::CLostPartitionCtrlContainer(QWidget* parent) : QWidget(parent) {
    m_splitter = new CExSplitterWnd(this);
    velta::ui::SetDlgCtrlID(m_splitter, kSplitterId);
    m_grid = new CMultipleChoosePartitionListCtrl;
    m_layout = new CPartitionLayoutFrame;
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_layout);
    m_splitter->SetLayout({1, 1, kLowerPane, kLowerPaneMin, kLowerPaneMax});
    m_grid->SetLayoutView(&m_layout->View());
}

void CLostPartitionCtrlContainer::resizeEvent(QResizeEvent*) { m_splitter->setGeometry(rect()); }

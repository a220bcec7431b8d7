// The partition choice of the scan pages: the grid above, the layout of the ticked partitions in a fixed lower pane.
#pragma once

#include <QWidget>

#include "app/controls/CExSplitterWnd.h"
#include "views/partitions/CMultipleChoosePartitionListCtrl.h"
#include "views/partitions/CPartitionLayoutFrame.h"

class CLostPartitionCtrlContainer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitterId = 0xE900;
    static constexpr int kLowerPane = 100;
    static constexpr int kLowerPaneMin = 100;
    static constexpr int kLowerPaneMax = 340;

    explicit CLostPartitionCtrlContainer(QWidget* parent = nullptr);

    CMultipleChoosePartitionListCtrl& Grid() { return *m_grid; }
    CPartitionLayoutFrame& Layout() { return *m_layout; }
    CExSplitterWnd& Splitter() { return *m_splitter; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CExSplitterWnd* m_splitter = nullptr;
    CMultipleChoosePartitionListCtrl* m_grid = nullptr;
    CPartitionLayoutFrame* m_layout = nullptr;
};

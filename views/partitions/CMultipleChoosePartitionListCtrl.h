// The partition grid: one row a candidate partition with its check box, size, suggestion, option boxes and match
// counts; ticking a row shows it in the layout view.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "app/controls/CExtendListCtrl.h"
#include "app/controls/ICheckBoxNotify.h"
#include "views/partitions/CPartitionLayoutView.h"
#include "views/partitions/PartitionListItem.h"

// "High" above 0.99, "Medium" from the threshold on, else "Low".
std::string GetSuggestionText(double rank, double threshold);

class CMultipleChoosePartitionListCtrl : public QWidget, public ICheckBoxNotify {
    Q_OBJECT
public:
    static constexpr int kGridId = 1001;
    static constexpr int kDefaultPreCheckLimit = 4;

    explicit CMultipleChoosePartitionListCtrl(QWidget* parent = nullptr);

    void AddFoundPartition(const PartitionListItem& item);
    void RemoveAllPartitions();
    CSearchedPartitionInfo* GetPartitionInfo(int row) const;
    int IsPartitionChecked(int row) const;
    int GetCheckedCount() const;

    void SetRankThreshold(double threshold) { m_rankThreshold = threshold; }
    void SetPreCheckLimit(int limit) { m_preCheckLimit = limit; }
    // The page that hears option clicks; none set, option boxes toggle silently.
    void SetOptionWindow(QObject* window) { m_optionWindow = window; }
    void SetLayoutView(CPartitionLayoutView* view) { m_layoutView = view; }

    CExtendListCtrl& Grid() { return *m_grid; }
    const std::vector<PartitionListItem>& Items() const { return m_items; }

    void OnCheckBoxChanged(int checked, int rowIndex, int cellIndex, int itemIndex) override;

signals:
    void optionChanged(OptionClick click);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    CExtendListCtrl* m_grid = nullptr;
    std::vector<PartitionListItem> m_items;
    QIcon m_icon;
    double m_rankThreshold = 0;
    int m_preCheckLimit = kDefaultPreCheckLimit;
    QPointer<QObject> m_optionWindow;
    QPointer<CPartitionLayoutView> m_layoutView;
};

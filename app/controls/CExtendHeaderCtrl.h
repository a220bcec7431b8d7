// The grid's column header: blue captions in a 14-pixel font over a model of its own.
#pragma once

#include <QHeaderView>
#include <QStandardItemModel>
#include <string>

class CExtendHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kControlId = 1002;
    static constexpr int kHeight = 20;

    explicit CExtendHeaderCtrl(QWidget* parent = nullptr);
    // Appends a column (alignment 0 left, 1 right, 2 centre) and returns its index.
    int InsertItem(const std::string& text, int width, int alignment);
    int GetItemCount() const { return count(); }
    // Sum of the column widths.
    int GetTotalWidth() const;

protected:
    // Past the last column the header goes on as one empty item, so it spans the whole table.
    void paintEvent(QPaintEvent* e) override;

private:
    QStandardItemModel m_model;
};

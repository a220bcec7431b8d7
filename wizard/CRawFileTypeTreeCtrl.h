// The two-level tree of RAW file types: categories at the root, types below, each with a three-state check image
// (clear, partly ticked, ticked) that the tree keeps itself. A click on the image toggles the item; a click on the
// text only selects it.
#pragma once

#include <QTreeWidget>
#include <cstdint>
#include <vector>

class CRawFileTypeTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    enum CheckState : uint32_t { kClear = 0, kPartial = 1, kTicked = 2 };
    static constexpr int kDataRole = Qt::UserRole;        // id << 16 | state
    static constexpr int kStateImageRole = Qt::UserRole + 1;  // state + 1; 0 until the state was first set
    static constexpr int kStateImageWidth = 16;

    explicit CRawFileTypeTreeCtrl(QWidget* parent = nullptr);

    // A category (id 0) or a type under parent, with its icon, clear and without a state image yet.
    QTreeWidgetItem* AddCategory(const QString& name, const QIcon& icon);
    QTreeWidgetItem* AddType(QTreeWidgetItem* category, const QString& name, uint32_t id, const QIcon& icon);

    void ToggleItem(QTreeWidgetItem* item);
    void SetChildrenState(QTreeWidgetItem* category, uint32_t state);
    void UpdateParentState(QTreeWidgetItem* category);
    // Ticks every type item with that id, then updates every category.
    void CheckTypeId(uint32_t id);

    static uint32_t ItemData(const QTreeWidgetItem* item);
    static uint32_t StateOf(const QTreeWidgetItem* item) { return ItemData(item) & 0xFFFF; }
    static uint32_t IdOf(const QTreeWidgetItem* item) { return ItemData(item) >> 16; }
    static int StateImageOf(const QTreeWidgetItem* item);
    // The ids of the ticked type items, categories in order and their types in order.
    std::vector<uint32_t> TickedTypeIds() const;
    // Where the item's state image is drawn, in viewport coordinates.
    QRect StateImageRect(const QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void SetState(QTreeWidgetItem* item, uint32_t state);
    void RefreshIcon(QTreeWidgetItem* item);
    // True (and the item toggled) when the press lies on a state image.
    bool ToggleAt(const QPoint& pos);

    std::vector<QPixmap> m_stateImages;
};

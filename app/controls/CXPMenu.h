// The owner-drawn popup menu: flat items of 160 x 25 pixels, a framed grey fill for the selected one.
#pragma once

#include <QMenu>
#include <string>

class CXPMenu : public QMenu {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 160;
    static constexpr int kItemHeight = 25;
    explicit CXPMenu(QWidget* parent = nullptr);
    // An owner-drawn item carrying its command id; an empty text draws nothing.
    QAction* AppendItem(int commandId, const std::string& text);
    // The command id of an item, 0 for other actions.
    static int CommandOf(const QAction* action);
};

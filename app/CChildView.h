// The frame's only child: the place the recovery wizard fills; F1 there opens the product's web page.
#pragma once

#include <QWidget>

class CChildView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 0xE900;
    explicit CChildView(QWidget* parent = nullptr);
    // Commands offered to the view before the frame; true when handled.
    bool OnCommand(int id);
    void OnHelp();
};

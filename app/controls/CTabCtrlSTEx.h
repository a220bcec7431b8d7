// The preview dialog's tab bar: every tab painted on near-white with its caption centred in black.
#pragma once

#include <QTabBar>

class CTabCtrlSTEx : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kMaxCaptionChars = 99;
    explicit CTabCtrlSTEx(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    // One tab item, as an owner-drawn tab control draws it.
    virtual void DrawItem(QPainter& painter, int index);
};

// A read-only rich-text viewer whose text can be read and scrolled but not selected or copied.
#pragma once

#include <QTextBrowser>

class CCopyLimitedRichEditCtrl : public QTextBrowser {
    Q_OBJECT
public:
    explicit CCopyLimitedRichEditCtrl(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    static bool Blocked(const QKeyEvent* e);
};

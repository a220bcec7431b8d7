// The device table of the device pages: a column header over the device view, kept in line when scrolled sideways.
#pragma once

#include <QWidget>
#include <utility>
#include <vector>

#include "app/controls/CExtendHeaderCtrl.h"
#include "views/devices/CDeviceSelectView.h"

class CDeviceSelectCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderId = 1300;
    static constexpr int kHeaderHeight = 20;

    explicit CDeviceSelectCtrl(QWidget* parent = nullptr);

    CDeviceSelectView& View() { return *m_view; }
    CExtendHeaderCtrl& Header() { return *m_header; }

signals:
    void selectionChanged();
    void activated();
    void contextRequested();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void KeepHeaderOverCells();
    void FlushTracked();

    CExtendHeaderCtrl* m_header = nullptr;
    CDeviceSelectView* m_view = nullptr;
    bool m_tracking = false;
    std::vector<std::pair<int, int>> m_tracked;  // column drags in progress, applied on release
};

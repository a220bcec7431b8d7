// Rounded masks: a polygon region of the rounded rectangle, refreshed by a resize filter on the widget.
#include "Window.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace velta::ui {
namespace {

class RoundMaskKeeper : public QObject {
public:
    static constexpr const char* kName = "veltaRoundMask";
    RoundMaskKeeper(QWidget* w, int ew, int eh) : QObject(w), m_ew(ew), m_eh(eh) {
        setObjectName(kName);
        w->installEventFilter(this);
    }
    void Set(int ew, int eh) { m_ew = ew; m_eh = eh; }
    void Apply(QWidget* w) const { w->setMask(RoundRegion(w->size(), m_ew, m_eh)); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize) Apply(static_cast<QWidget*>(o));
        return false;
    }

private:
    int m_ew;
    int m_eh;
};

}  // namespace

QRegion RoundRegion(const QSize& client, int ew, int eh) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, client.width() + 1, client.height() + 1), ew / 2.0, eh / 2.0);
    return QRegion(path.toFillPolygon().toPolygon()).intersected(QRegion(0, 0, client.width(), client.height()));
}

void SetRoundRegion(QWidget* widget, int ew, int eh) {
    if (widget == nullptr) return;
    // Found by name: the keeper has no meta-object of its own for findChild to match its type by.
    auto* keeper = dynamic_cast<RoundMaskKeeper*>(
        widget->findChild<QObject*>(QString::fromLatin1(RoundMaskKeeper::kName), Qt::FindDirectChildrenOnly));
    if (keeper == nullptr) keeper = new RoundMaskKeeper(widget, ew, eh);
    else keeper->Set(ew, eh);
    keeper->Apply(widget);
}

}  // namespace velta::ui

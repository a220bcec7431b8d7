// The base of every wizard page: the common background, the layout on each size change, its controller and help.
#pragma once

#include <QWidget>

class IWizardPageController;
class QAbstractButton;

class CWizardPage : public QWidget {
    Q_OBJECT
public:
    explicit CWizardPage(QWidget* parent = nullptr);

    virtual IWizardPageController* GetController() = 0;
    virtual int GetHelpTopicId() = 0;
    // Places the page's controls for a client of width x height.
    virtual void LayoutChildren(int /*width*/, int /*height*/) {}
    // Paints over the common background.
    virtual void PaintBackground(QPainter& /*painter*/) {}

    // A command of the page (a button of it, a menu item, a message), as the user gives it; ignored (false) while a
    // job runs, so a queued click cannot start a second step inside the first one's wait.
    bool SendCommand(int id);
    // True while a long job holds the main window.
    static bool IsBusy();

protected:
    virtual bool OnCommand(int /*id*/) { return false; }
    // The button reports its clicks as the command of its control id.
    void RouteClicks(QAbstractButton* button, int id);
    // Controls a page does not offer: hidden and disabled again on every layout.
    static void HideAndDisable(QWidget* control);
    // The grey panel of the list pages: rounded at its top from y 40, square below y 60, 43 pixels in from each side.
    void PaintListPanel(QPainter& p) const;

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
};

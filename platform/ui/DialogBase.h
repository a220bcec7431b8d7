// The dialog base: controls built from a template table, lookup by id, commands, messages, timers and the modal sequence.
#pragma once

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TitleBandDrag.h"
#include "platform/ui/WinTypes.h"

class QPainter;
class QKeyEvent;

namespace velta::ui {

class DialogBase;

// GetDlgCtrlID: the id a template gave a control (or code gave it with SetDlgCtrlID); 0 for any other widget.
int GetDlgCtrlID(const QWidget* control);
void SetDlgCtrlID(QWidget* control, int id);

// Data exchange between member fields and controls: save copies controls to fields, load the other way.
class DataExchange {
public:
    DataExchange(DialogBase& dialog, bool save) : m_dialog(dialog), m_save(save) {}
    bool IsSaving() const { return m_save; }
    void Text(int id, std::string& value);
    void Text(int id, int& value);
    void Check(int id, int& value);  // 0 unchecked, 1 checked
private:
    DialogBase& m_dialog;
    bool m_save;
};

class DialogBase : public QDialog, public IMessageHandler {
    Q_OBJECT
public:
    explicit DialogBase(const DlgTemplate& tmpl, QWidget* parent = nullptr);
    ~DialogBase() override;

    // Builds the controls, runs OnInitDialog and, unless EndDialog was called there, runs the modal loop.
    // The controls are taken down again before it returns; bound members survive with their state.
    int DoModal();
    // Builds the controls, runs OnInitDialog and shows the dialog modelessly; false when already created.
    bool Create();
    // Takes the controls down (the modeless counterpart of the end of DoModal).
    void DestroyWindow();
    // Modal: leaves the loop with the result. Modeless: hides the dialog. Inside OnInitDialog: DoModal returns at once.
    void EndDialog(int result);
    bool IsCreated() const { return m_created; }
    int Result() const { return m_result; }

    // Registers a member widget to stand for the template's control id; call before DoModal/Create.
    void BindControl(int id, QWidget* member);

    QWidget* Item(int id) const;
    template <class T> T* ItemAs(int id) const { return qobject_cast<T*>(Item(id)); }
    void SetItemText(int id, const std::string& utf8);
    std::string GetItemText(int id) const;
    void ShowItem(int id, bool show);
    void EnableItem(int id, bool enable);
    void MoveItem(int id, const QRect& pixels);
    void SetWindowText(const std::string& utf8);

    bool UpdateData(bool save);

    // Window timers by id: a repeated id restarts the timer. Returns false when the timer could not be set.
    bool SetTimer(int id, int intervalMs);
    void KillTimer(int id);
    // Test hook: every SetTimer fails while on.
    static void SetTimerFailureForTests(bool fail);

    // The template's dialog-unit conversion.
    BaseUnits Units() const { return m_units; }
    QRect MapDialogRect(const QRect& dlu) const { return velta::ui::MapDialogRect(dlu, m_units); }

    // Solid background (the common dialog brush); used when OnEraseBackground is not overridden.
    void SetBackgroundColor(ColorRef color);
    // Enter and Escape never reach the dialog or its controls (progress dialogs).
    void SetSwallowEnterEscape(bool on) { m_swallowEnterEscape = on; }
    // Presses in the top band of the client area drag the window (caption-less dialogs).
    void SetDragByTitleBand(bool on) { m_dragEnabled = on; }

    // Posting a command is how a control reports; tests and code call it to act as the user.
    bool SendCommand(int id) { return OnCommand(id); }

protected:
    // Default: loads the members into the controls; returns true.
    virtual bool OnInitDialog();
    virtual void OnOK();      // Default: UpdateData(true), then EndDialog(IDOK).
    virtual void OnCancel();  // Default: EndDialog(IDCANCEL).
    // Buttons, check boxes and notifying statics report their id here. Default: IDOK and IDCANCEL.
    virtual bool OnCommand(int id);
    intptr_t OnMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
    virtual void OnTimer(int id);
    virtual void DoDataExchange(DataExchange& dx);
    // The background painting hook; default fills with the dialog colour.
    virtual void OnEraseBackground(QPainter& painter);
    // Sees every key press of the dialog and its controls first; true eats it.
    virtual bool PreTranslateKey(QKeyEvent* event);
    // After the controls are built and before OnInitDialog (where subclasses set fonts and pictures).
    virtual void OnControlsBuilt() {}

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void reject() override;
    void accept() override;

private:
    void Build();
    QWidget* MakeControl(const CtlTemplate& c);
    void Watch(QWidget* w);
    bool HandleKey(QKeyEvent* e);

    const DlgTemplate& m_template;
    BaseUnits m_units;
    QHash<int, QWidget*> m_items;
    QHash<int, QPointer<QWidget>> m_bound;  // a member may go before the dialog does
    std::vector<QPointer<QWidget>> m_made;   // the controls the template made, deleted with the window
    std::vector<QMetaObject::Connection> m_commandLinks;  // button clicks to OnCommand, one set per build
    QMap<int, int> m_timers;  // our id -> Qt timer id
    QColor m_background;
    TitleBandDrag m_drag;
    int m_result = 0;
    bool m_created = false;
    bool m_modal = false;
    bool m_inInit = false;
    bool m_endedInInit = false;
    bool m_swallowEnterEscape = false;
    bool m_dragEnabled = false;
};

}  // namespace velta::ui

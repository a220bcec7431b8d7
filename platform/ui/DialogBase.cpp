// Template-built dialogs with the Windows sequence of init, OK, cancel and end dialog, so dialog code reads as usual.
#include "DialogBase.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>

#include "platform/ui/Fonts.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/Text.h"

namespace velta::ui {
namespace {

// Builds a dialog's controls from a template table, runs it modally or modelessly, and takes the
// controls down again so the same object can be opened once more. DoModal and Create both go
// through Build and OnInitDialog, with m_inInit telling EndDialog that no loop runs yet. Button
// clicks, clicks on notifying labels, Enter, Escape and the window's close end up in OnCommand,
// whose defaults lead to OnOK or OnCancel and from there to EndDialog. m_items, m_made and
// m_commandLinks last for one build, while m_bound is kept across builds.
std::atomic<bool> g_failTimers{false};

// A dynamic property, so a widget of any class can carry an id; where it was not set, toInt() on
// the invalid QVariant gives 0.
constexpr const char* kCtlIdProperty = "veltaCtlId";

Qt::Alignment StaticAlignment(uint32_t style) {
    Qt::Alignment a = (style & kStyleCenter) ? Qt::AlignHCenter : ((style & kStyleRight) ? Qt::AlignRight : Qt::AlignLeft);
    a |= (style & (kStyleCenterImage | kStyleBitmap)) ? Qt::AlignVCenter : Qt::AlignTop;
    return a;
}

// The QAbstractButton cast covers push buttons, check boxes and radio buttons alike. WidgetText
// tests the same classes, so a class added here belongs there too, or text would not read back as
// it was set.
void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->setPlainText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(text);
    else w->setWindowTitle(text);
}

QString WidgetText(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return w->windowTitle();
}

bool IsEnterOrEscape(const QKeyEvent* e) {
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
}

}  // namespace

int GetDlgCtrlID(const QWidget* control) {
    return control != nullptr ? control->property(kCtlIdProperty).toInt() : 0;
}

void SetDlgCtrlID(QWidget* control, int id) {
    if (control != nullptr) control->setProperty(kCtlIdProperty, id);
}

void DataExchange::Text(int id, std::string& value) {
    if (m_save) value = m_dialog.GetItemText(id);
    else m_dialog.SetItemText(id, value);
}

void DataExchange::Text(int id, int& value) {
    if (m_save) {
        bool ok = false;
        const int v = Qs(m_dialog.GetItemText(id)).trimmed().toInt(&ok);
        // Text that is not a whole number leaves the field as it was: " 42 " stores 42, "4x" and
        // an empty box store nothing.
        if (ok) value = v;
    } else {
        m_dialog.SetItemText(id, std::to_string(value));
    }
}

void DataExchange::Check(int id, int& value) {
    auto* b = m_dialog.ItemAs<QAbstractButton>(id);
    if (b == nullptr) return;
    if (m_save) value = b->isChecked() ? 1 : 0;
    else b->setChecked(value != 0);
}

// The template is kept by reference, not copied, so it has to outlive the dialog; Build and
// eventFilter read it later.
DialogBase::DialogBase(const DlgTemplate& tmpl, QWidget* parent)
    : QDialog(parent), m_template(tmpl), m_units(BaseUnitsFor(tmpl.fontFace, tmpl.fontPoints)) {
    Qt::WindowFlags flags = Qt::Dialog;
    if (!(tmpl.style & kDlgCaption)) flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    m_background = palette().color(QPalette::Window);
}

DialogBase::~DialogBase() {
    // Bound members belong to the subclass and are already gone or must outlive us: never delete them here.
    for (const QPointer<QWidget>& member : std::as_const(m_bound)) {
        // QWidget's destructor deletes its children, so a member still parented here has to be let
        // go first. One that is already gone reads as null through its QPointer.
        if (member && member->parent() == this) member->setParent(nullptr);
    }
}

void DialogBase::BindControl(int id, QWidget* member) { m_bound.insert(id, member); }

void DialogBase::Build() {
    setFont(TemplateFont(m_template.fontFace, m_template.fontPoints));
    resize(MapDialogSize(m_template.sizeDlu, m_units));
    for (const CtlTemplate& c : m_template.controls) {
        QWidget* w = MakeControl(c);
        // With base units 6 x 13, a 50 x 14 control at the origin becomes 75 x 23 pixels: 50 * 6 /
        // 4 = 75 and 14 * 13 / 8 = 22.75, rounded up.
        w->setGeometry(MapDialogRect(c.rectDlu));
        w->setEnabled(!(c.style & kStyleDisabled));
        // Said for the visible case as well, because DestroyWindow hides bound members and they
        // would stay hidden in the next build.
        w->setVisible(!(c.style & kStyleHidden));
        w->setProperty(kCtlIdProperty, c.id);
        Watch(w);
        // IDC_STATIC marks controls that are not looked up, so Item() does not find them.
        if (c.id != IDC_STATIC) m_items.insert(c.id, w);
    }
    // Set before the hook, so UpdateData already works inside OnControlsBuilt.
    m_created = true;
    OnControlsBuilt();
}

// Reuses the bound member when there is one and it is still alive; otherwise makes a control of
// the template's kind. Only the latter goes into m_made, which decides what DestroyWindow deletes.
QWidget* DialogBase::MakeControl(const CtlTemplate& c) {
    const QString text = Qs(c.text);
    QWidget* w = m_bound.value(c.id).data();
    if (w != nullptr) {
        w->setParent(this);
        // An empty template text leaves the member's own text alone, so what it held in an earlier
        // run survives.
        if (!text.isEmpty()) SetWidgetText(w, text);
    } else {
        switch (c.kind) {
        case CtlKind::Button: {
            auto* b = new QPushButton(text, this);
            b->setDefault(c.style & kStyleDefault);
            w = b;
            break;
        }
        case CtlKind::CheckBox: w = new QCheckBox(text, this); break;
        case CtlKind::RadioButton: w = new QRadioButton(text, this); break;
        case CtlKind::Static: {
            auto* l = new QLabel(text, this);
            l->setAlignment(StaticAlignment(c.style));
            l->setWordWrap(!(c.style & kStyleCenterImage));
            w = l;
            break;
        }
        case CtlKind::Edit:
            if (c.style & kStyleMultiline) {
                auto* p = new QPlainTextEdit(text, this);
                p->setReadOnly(c.style & kStyleReadOnly);
                w = p;
            } else {
                auto* e = new QLineEdit(text, this);
                e->setReadOnly(c.style & kStyleReadOnly);
                if (c.style & kStylePassword) e->setEchoMode(QLineEdit::Password);
                w = e;
            }
            break;
        case CtlKind::ComboBox: w = new QComboBox(this); break;
        case CtlKind::ListBox: w = new QListWidget(this); break;
        case CtlKind::GroupBox: w = new QGroupBox(text, this); break;
        case CtlKind::Progress: w = new ProgressCtrl(this); break;
        case CtlKind::Custom: w = new QWidget(this); break;
        }
        m_made.emplace_back(w);
    }
    // Enter goes to the dialog's OK, as on the platform; a focused button must not take it.
    if (auto* p = qobject_cast<QPushButton*>(w)) p->setAutoDefault(false);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const int id = c.id;
        m_commandLinks.push_back(connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); }));
    }
    return w;
}

void DialogBase::Watch(QWidget* w) {
    w->installEventFilter(this);
    // A compound control gives the keyboard focus to an inner widget, such as the line edit of an
    // editable combo box, and its key events would bypass a filter set on the outer one. Children
    // added later are not covered.
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Does nothing when no controls are built. m_items holds plain pointers, so the loop over it has
// to come before the made controls are deleted, and the bound members are detached rather than
// deleted.
void DialogBase::DestroyWindow() {
    if (!m_created) return;
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) killTimer(it.value());
    m_timers.clear();
    hide();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) it.value()->removeEventFilter(this);
    // A bound member is built into the window again on the next DoModal or Create; one click must stay one command.
    for (const QMetaObject::Connection& link : m_commandLinks) disconnect(link);
    m_commandLinks.clear();
    for (const QPointer<QWidget>& member : std::as_const(m_bound)) {
        if (member && member->parent() == this) {
            member->hide();
            member->setParent(nullptr);
        }
    }
    for (const QPointer<QWidget>& made : m_made) delete made.data();
    m_made.clear();
    m_items.clear();
    m_created = false;
}

// Returns -1 without touching anything when the dialog is already built. Otherwise m_result comes
// from EndDialog directly if it was called during init, or from QDialog's result after the loop.
int DialogBase::DoModal() {
    if (m_created) return -1;
    Build();
    m_modal = true;
    m_endedInInit = false;
    m_inInit = true;
    OnInitDialog();
    m_inInit = false;
    // done() called before exec() would not keep the loop from starting, so an early end is
    // remembered in a flag and the loop is skipped.
    if (!m_endedInInit) {
        setResult(0);
        exec();
        m_result = result();
    }
    m_modal = false;
    DestroyWindow();
    return m_result;
}

bool DialogBase::Create() {
    if (m_created) return false;
    Build();
    m_modal = false;
    m_endedInInit = false;
    m_inInit = true;
    OnInitDialog();
    m_inInit = false;
    if (!m_endedInInit) show();
    return true;
}

void DialogBase::EndDialog(int result) {
    m_result = result;
    if (m_inInit) {
        m_endedInInit = true;
        return;
    }
    // done() and not accept() or reject(): those are overridden to send a command, which would
    // come back here through OnOK or OnCancel without end.
    if (m_modal) done(result);
    else hide();
}

QWidget* DialogBase::Item(int id) const { return m_items.value(id, nullptr); }

void DialogBase::SetItemText(int id, const std::string& utf8) {
    if (QWidget* w = Item(id)) SetWidgetText(w, Qs(utf8));
}

std::string DialogBase::GetItemText(int id) const {
    const QWidget* w = Item(id);
    return w != nullptr ? Utf8(WidgetText(w)) : std::string();
}

void DialogBase::ShowItem(int id, bool show) {
    if (QWidget* w = Item(id)) w->setVisible(show);
}

void DialogBase::EnableItem(int id, bool enable) {
    if (QWidget* w = Item(id)) w->setEnabled(enable);
}

void DialogBase::MoveItem(int id, const QRect& pixels) {
    if (QWidget* w = Item(id)) w->setGeometry(pixels);
}

void DialogBase::SetWindowText(const std::string& utf8) { setWindowTitle(Qs(utf8)); }

// False when no controls are built. With save true the controls are copied into the fields,
// otherwise the fields into the controls, both through the same DoDataExchange.
bool DialogBase::UpdateData(bool save) {
    if (!m_created) return false;
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    return true;
}

bool DialogBase::SetTimer(int id, int intervalMs) {
    if (g_failTimers.load()) return false;
    // Without this, a repeated id would overwrite the map entry and leave the older Qt timer
    // running with nothing able to stop it.
    KillTimer(id);
    const int qtId = startTimer(intervalMs < 0 ? 0 : intervalMs);
    // startTimer reports failure with 0, so 0 is not stored as a timer id.
    if (qtId == 0) return false;
    m_timers.insert(id, qtId);
    return true;
}

void DialogBase::KillTimer(int id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    killTimer(it.value());
    m_timers.erase(it);
}

void DialogBase::SetTimerFailureForTests(bool fail) { g_failTimers.store(fail); }

void DialogBase::SetBackgroundColor(ColorRef color) {
    m_background = FromColorRef(color);
    update();
}

bool DialogBase::OnInitDialog() {
    UpdateData(false);
    return true;
}

void DialogBase::OnOK() {
    // The fields are filled while the controls still exist; once DoModal returns, they have been
    // taken down.
    UpdateData(true);
    EndDialog(IDOK);
}

void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

// True means the id was handled. An override that does not pass IDOK and IDCANCEL on to this one
// has to end the dialog itself, since Enter, Escape and the window's close arrive here too.
bool DialogBase::OnCommand(int id) {
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

intptr_t DialogBase::OnMessage(unsigned, uintptr_t, intptr_t) { return 0; }
void DialogBase::OnTimer(int) {}
void DialogBase::DoDataExchange(DataExchange&) {}
bool DialogBase::PreTranslateKey(QKeyEvent*) { return false; }

void DialogBase::OnEraseBackground(QPainter& painter) { painter.fillRect(rect(), m_background); }

bool DialogBase::event(QEvent* e) {
    // Messages for the handler are taken out first; what DispatchMsg does not handle gets the
    // usual Qt treatment.
    if (DispatchMsg(e, *this)) return true;
    return QDialog::event(e);
}

bool DialogBase::HandleKey(QKeyEvent* e) {
    // Asked before the swallow test, so an override sees Enter and Escape even when they are about
    // to be dropped.
    if (PreTranslateKey(e)) return true;
    return m_swallowEnterEscape && IsEnterOrEscape(e);
}

bool DialogBase::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        // Releases come through here as well as presses, so a PreTranslateKey override that should
        // act once has to look at the event type.
        if (HandleKey(static_cast<QKeyEvent*>(e))) return true;
    } else if (e->type() == QEvent::MouseButtonRelease) {
        // Notifying statics report clicks as commands.
        auto* label = qobject_cast<QLabel*>(watched);
        if (label != nullptr && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            const int id = label->property(kCtlIdProperty).toInt();
            for (const CtlTemplate& c : m_template.controls) {
                // The style is looked up in the template by id, so a label whose entry lacks
                // kStyleNotify keeps its normal mouse handling.
                if (c.id == id && (c.style & kStyleNotify)) {
                    OnCommand(id);
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

void DialogBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnEraseBackground(painter);
}

void DialogBase::keyPressEvent(QKeyEvent* e) {
    if (HandleKey(e)) return;
    // The Enter key of the number pad carries KeypadModifier, so it has to be let in; Ctrl+Enter,
    // for one, falls through to QDialog.
    if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Escape) {
            OnCommand(IDCANCEL);
            return;
        }
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            OnCommand(IDOK);
            return;
        }
    }
    QDialog::keyPressEvent(e);
}

void DialogBase::closeEvent(QCloseEvent* e) {
    // Alt+F4 and the window manager's close are a cancel; the dialog decides whether it ends.
    e->ignore();
    OnCommand(IDCANCEL);
}

// QDialog's own ways of closing call these, so they are turned into commands and overrides of
// OnCancel and OnOK get their say.
void DialogBase::reject() { OnCommand(IDCANCEL); }
void DialogBase::accept() { OnCommand(IDOK); }

void DialogBase::timerEvent(QTimerEvent* e) {
    for (auto it = m_timers.cbegin(); it != m_timers.cend(); ++it) {
        if (it.value() == e->timerId()) {
            OnTimer(it.key());
            // Leaves at once, because OnTimer may call SetTimer or KillTimer and change the map
            // under the iterator.
            return;
        }
    }
    QDialog::timerEvent(e);
}

void DialogBase::mousePressEvent(QMouseEvent* e) {
    // Only the press looks at the flag; moves and releases go to m_drag regardless, so a drag
    // under way still gets its release when dragging is switched off.
    if (m_dragEnabled && m_drag.Press(this, e)) return;
    QDialog::mousePressEvent(e);
}

void DialogBase::mouseMoveEvent(QMouseEvent* e) {
    if (m_drag.Move(this, e)) return;
    QDialog::mouseMoveEvent(e);
}

void DialogBase::mouseReleaseEvent(QMouseEvent* e) {
    if (m_drag.Release(e)) return;
    QDialog::mouseReleaseEvent(e);
}

}  // namespace velta::ui

// Default message boxes, choosers and shell over Qt and the desktop, each replaceable by a test's own.
#include "Seams.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"
#include "platform/ui/Text.h"
#include "platform/ui/WinTypes.h"

// Puts message boxes, file choosers and desktop opening behind slots that a test can fill with its
// own. The chooser and the shell are created on first use; a message box first asks
// ScriptedMessageBoxAnswer and shows a real dialog only when that has no answer. Opening a target
// goes through OpenTarget, which uses Qt's desktop services, or a forked xdg-open under the
// invoking user's ids when the program runs as root for someone.
extern char** environ;

namespace velta::ui {
namespace {

// Guards the three slots below, not the calls made on what they hold.
std::mutex g_mutex;
MessageBoxHook g_hook;
std::shared_ptr<IFileChooser> g_chooser;
std::shared_ptr<IShell> g_shell;

// A Save As box that puts the chosen path to a check before its own question about replacing the file there.
class CheckedSaveDialog : public QFileDialog {
public:
    CheckedSaveDialog(QWidget* parent, const std::string& title, const std::string& initialName, const std::string& filter,
                      const std::function<bool(const std::string&)>& refuse)
        : QFileDialog(parent, Qs(title), Qs(initialName), Qs(QtFileFilter(filter))), m_refuse(refuse) {
        setAcceptMode(QFileDialog::AcceptSave);
        // The platform's own box would ask about replacing before the check is made.
        setOption(QFileDialog::DontUseNativeDialog);
    }
    void accept() override {
        const QStringList files = selectedFiles();
        // A folder is left to the base class. A refusal closes the dialog before the base accept
        // could ask about overwriting.
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && m_refuse(Utf8(files.first()))) {
            reject();
            return;
        }
        QFileDialog::accept();
    }

private:
    // A reference: the caller's function must outlive the dialog, which holds in SaveFileUnless
    // because exec returns before it does.
    const std::function<bool(const std::string&)>& m_refuse;
};

class QtFileChooser : public IFileChooser {
public:
    std::string OpenFile(QWidget* parent, const std::string& title, const std::string& filter,
                         const std::string& startFolder) override {
        return Utf8(QFileDialog::getOpenFileName(parent, Qs(title), Qs(startFolder), Qs(QtFileFilter(filter))));
    }
    std::string SaveFile(QWidget* parent, const std::string& title, const std::string& initialName,
                         const std::string& filter) override {
        return Utf8(QFileDialog::getSaveFileName(parent, Qs(title), Qs(initialName), Qs(QtFileFilter(filter))));
    }
    std::string SaveFileUnless(QWidget* parent, const std::string& title, const std::string& initialName,
                               const std::string& filter, const std::function<bool(const std::string&)>& refuse) override {
        CheckedSaveDialog dialog(parent, title, initialName, filter, refuse);
        // A refused path ends up here as a rejected dialog, so the caller gets the same empty
        // string as after a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return Utf8(dialog.selectedFiles().first());
    }
    std::string SaveFileAskingNothing(QWidget* parent, const std::string& title, const std::string& initialName,
                                      const std::string& filter) override {
        return Utf8(QFileDialog::getSaveFileName(parent, Qs(title), Qs(initialName), Qs(QtFileFilter(filter)), nullptr,
                                                 QFileDialog::DontConfirmOverwrite));
    }
    std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& start) override {
        return Utf8(QFileDialog::getExistingDirectory(parent, Qs(title), Qs(start)));
    }
};

// The user a root process was started for by sudo or pkexec; desktop programs run as that user, never as root.
bool InvokingUser(uid_t& uid) {
    if (geteuid() != 0) return false;
    // An empty, malformed or zero value does not end the search; the next name is tried.
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        const char* v = std::getenv(name);
        if (v == nullptr || *v == '\0') continue;
        char* end = nullptr;
        // strtoul reports overflow through errno but does not clear it on success.
        errno = 0;
        const unsigned long n = std::strtoul(v, &end, 10);
        if (errno == 0 && *end == '\0' && n != 0 && n < 0xFFFFFFFFul) {
            uid = static_cast<uid_t>(n);
            return true;
        }
    }
    return false;
}

// Runs xdg-open on one argument as the invoking user: argv only, no shell, detached through a double fork.
bool OpenAsInvokingUser(uid_t uid, const QString& target) {
    // The record lies in storage that later lookups may overwrite, so its fields are copied out at
    // once. Strings and arrays are all built before fork, which leaves the child only the change
    // of ids and the exec.
    const struct passwd* pw = getpwuid(uid);
    if (pw == nullptr) return false;
    const gid_t gid = pw->pw_gid;
    const std::string home = std::string("HOME=") + pw->pw_dir;
    const std::string user = std::string("USER=") + pw->pw_name;
    const std::string arg = Utf8(target);
    std::vector<std::string> envStore;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string kv(*e);
        // The old entries must go, since a lookup in the environment usually takes the first match
        // and would find root's HOME before the one added below.
        if (kv.rfind("HOME=", 0) == 0 || kv.rfind("USER=", 0) == 0 || kv.rfind("LOGNAME=", 0) == 0) continue;
        envStore.push_back(kv);
    }
    envStore.push_back(home);
    envStore.push_back(user);
    std::vector<char*> envp;
    // The pointers aim into envStore's strings, so they are taken only once it is complete; a
    // later push_back could move them.
    for (std::string& s : envStore) envp.push_back(s.data());
    envp.push_back(nullptr);
    char program[] = "xdg-open";
    std::vector<char> argCopy(arg.begin(), arg.end());
    argCopy.push_back('\0');
    char* argv[] = {program, argCopy.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The middle child exits at once, so the grandchild is adopted by the system and leaves no
        // zombie for this program to collect.
        if (fork() != 0) _exit(0);
        // Supplementary groups and the group must change while the process is still root, so
        // setuid comes last.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(127);
        execvpe(program, argv, envp.data());
        _exit(127);
    }
    int status = 0;
    // A signal may interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the middle child's status: true means the hand-off was made, not that xdg-open found
    // or opened anything.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OpenTarget(const QUrl& url) {
    uid_t uid = 0;
    // The encoded form gives xdg-open a plain argument: a folder named "a b" arrives as "a%20b".
    if (InvokingUser(uid)) return OpenAsInvokingUser(uid, url.toString(QUrl::FullyEncoded));
    return QDesktopServices::openUrl(url);
}

class DesktopShell : public IShell {
public:
    bool OpenUrl(const std::string& url) override {
        // Other schemes, such as file, stop here and never reach the desktop's handlers.
        if (!IsWebAddress(url)) return false;
        return OpenTarget(QUrl(Qs(url), QUrl::StrictMode));
    }
    bool ShowItemsInFolder(const std::vector<std::string>& files) override {
        if (files.empty()) return false;
        // The first entry alone picks the folder: itself if it is a folder, else the one it lies
        // in. The folder is opened without selecting the files.
        const QFileInfo first(Qs(files.front()));
        const QString folder = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
        if (!QFileInfo(folder).isDir()) return false;
        return OpenTarget(QUrl::fromLocalFile(folder));
    }
    int ShowHelpTopic(int id) override {
        const std::string page = velta::FindResource("help/" + std::to_string(id) + ".html");
        if (page.empty()) return 0;
        return OpenTarget(QUrl::fromLocalFile(Qs(page))) ? 1 : 0;
    }
};

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = std::move(hook);
}

std::optional<int> ScriptedMessageBoxAnswer(const MessageBoxRequest& request) {
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The hook is copied and called outside the lock, so it may itself call SetMessageBoxHook
        // or open a message box without deadlock.
        hook = g_hook;
    }
    if (hook) return hook(request);
    const char* script = std::getenv("VELTA_TEST_MSGBOX");
    if (script == nullptr || *script == '\0') return std::nullopt;
    const std::string answer(script);
    std::fprintf(stderr, "msgbox icon=%d buttons=%u title=\"%s\" text=\"%s\"\n", request.icon, request.buttons,
                 request.title.c_str(), request.text.c_str());
    // The value "cancel" answers IDCANCEL, and other non-empty text answers IDOK.
    return answer == "cancel" ? IDCANCEL : IDOK;
}

int StandardMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type) {
    // The low four bits choose the buttons and the next four the icon: 0x34 splits into 4 and
    // 0x30.
    const unsigned kind = type & 0xF;
    if (auto scripted = ScriptedMessageBoxAnswer({static_cast<int>(type & 0xF0), kind, caption, text})) return *scripted;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONWARNING: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox box(icon, Qs(caption), Qs(text), QMessageBox::NoButton, parent);
    if (kind == MB_YESNO) box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    else if (kind == MB_OKCANCEL) box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else box.setStandardButtons(QMessageBox::Ok);
    switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return kind == MB_OKCANCEL || kind == MB_OK ? IDOK : IDNO;
    }
}

// The slot owns the chooser, so the reference must not be kept across a SetFileChooser call, which
// may destroy it. Setting null brings the Qt chooser back on the next call here.
IFileChooser& GetFileChooser() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_chooser) g_chooser = std::make_shared<QtFileChooser>();
    return *g_chooser;
}

void SetFileChooser(std::shared_ptr<IFileChooser> chooser) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_chooser = std::move(chooser);
}

// Reads pairs of label and patterns: "Text (*.txt)|*.txt;*.log||" becomes "Text (*.txt *.log)",
// with the patterns of the second field replacing those in the label. The empty pair made by the
// closing bars ends the loop.
std::string QtFileFilter(const std::string& platformFilter) {
    const QStringList parts = Qs(platformFilter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts.at(i).trimmed();
        QString patterns = parts.at(i + 1).trimmed().replace(';', ' ');
        if (label.isEmpty() && patterns.isEmpty()) break;
        // Qt reads the patterns from the parentheses of the label, so a label without them gets them added.
        const qsizetype open = label.indexOf('(');
        if (open >= 0) {
            // "Description(*.ext)||" names its pattern only in the label.
            const qsizetype close = label.indexOf(')', open);
            if (patterns.isEmpty() && close > open) patterns = label.mid(open + 1, close - open - 1).trimmed().replace(';', ' ');
            label = label.left(open).trimmed();
        }
        filters << QStringLiteral("%1 (%2)").arg(label, patterns);
    }
    return Utf8(filters.join(QStringLiteral(";;")));
}

// Same ownership as GetFileChooser: the reference holds until SetShell replaces the shell, and
// null restores the default.
IShell& GetShell() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_shell) g_shell = std::make_shared<DesktopShell>();
    return *g_shell;
}

void SetShell(std::shared_ptr<IShell> shell) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_shell = std::move(shell);
}

bool IsWebAddress(const std::string& url) {
    const QUrl u(Qs(url), QUrl::StrictMode);
    // Text without a scheme counts as relative, and a mailto: address has no host, so both are
    // refused.
    if (!u.isValid() || u.isRelative() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace velta::ui

// What tests script in place of the user: message boxes, file and folder choosers, and the desktop shell.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace velta::ui {

struct MessageBoxRequest {
    int icon = 0;          // MessageBoxIcon of the program's box; for the standard box its MB_ICON bits
    unsigned buttons = 0;  // MessageBoxButtons of the program's box; for the standard box its MB_ type
    std::string title;
    std::string text;
};

// A hook answers every message box in place of the user (tests); an empty function removes it.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);
// The answer of the hook, or of VELTA_TEST_MSGBOX ("ok" or "cancel": the request is written to standard error and
// answered so), or nothing when the user must answer.
std::optional<int> ScriptedMessageBoxAnswer(const MessageBoxRequest& request);

// The plain system message box, which the single-instance notice uses instead of the skinned one: MB_OK 0,
// MB_OKCANCEL 1, MB_YESNO 4; answers IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
int StandardMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type);

// File and folder choosers; an empty answer means the user cancelled. Filters are in the platform's form
// "Description(*.ext)|*.ext||".
class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    // startFolder: the folder the chooser opens in (empty: the chooser's own choice).
    virtual std::string OpenFile(QWidget* parent, const std::string& title, const std::string& filter,
                                 const std::string& startFolder) = 0;
    virtual std::string SaveFile(QWidget* parent, const std::string& title, const std::string& initialName,
                                 const std::string& filter) = 0;
    // The same chooser without its own question about an existing file, for a caller that asks it with more to say.
    virtual std::string SaveFileAskingNothing(QWidget* parent, const std::string& title, const std::string& initialName,
                                              const std::string& filter) {
        return SaveFile(parent, title, initialName, filter);
    }
    virtual std::string BrowseForFolder(QWidget* parent, const std::string& title, const std::string& start) = 0;
    // Save As whose chosen path is put to refuse before the question about replacing a file already there: a path
    // refused (refuse says why, and answers true) ends the dialog as a cancel does.
    virtual std::string SaveFileUnless(QWidget* parent, const std::string& title, const std::string& initialName,
                                       const std::string& filter, const std::function<bool(const std::string&)>& refuse) {
        std::string path = SaveFile(parent, title, initialName, filter);
        return path.empty() || refuse(path) ? std::string() : path;
    }
};
IFileChooser& GetFileChooser();
// nullptr restores the Qt dialogs.
void SetFileChooser(std::shared_ptr<IFileChooser> chooser);
// "A(*.a)|*.a|B(*.b)|*.b||" -> "A (*.a);;B (*.b)".
std::string QtFileFilter(const std::string& platformFilter);

// The desktop shell.
class IShell {
public:
    virtual ~IShell() = default;
    // Opens an http or https address in the user's browser; any other scheme is refused (false).
    virtual bool OpenUrl(const std::string& url) = 0;
    // Shows the files in their folder's window (the folder of the first file when they cannot be selected).
    virtual bool ShowItemsInFolder(const std::vector<std::string>& files) = 0;
    // Opens help topic id from the program's "help" folder; 0 when the topic is not there.
    virtual int ShowHelpTopic(int id) = 0;
};
IShell& GetShell();
// nullptr restores the desktop shell.
void SetShell(std::shared_ptr<IShell> shell);

// The address OpenUrl accepts: absolute http or https with a host.
bool IsWebAddress(const std::string& url);

}  // namespace velta::ui

// A text link: link, visited and hover colours, an underline that can follow the mouse, a tooltip with the
// target and a hand cursor. A web link opens its address; a folder link shows its files in their folder window.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <string>
#include <vector>

// A folder link whose folder no file manager could show names it, so the user can open it by hand.
inline constexpr const char* kNoFileManagerText = "No file manager could be started. Open this folder by hand:\n%s";

class CHyperLink : public QLabel {
    Q_OBJECT
public:
    enum UnderlineMode { kUnderlineHover = -1, kUnderlineNever = 0, kUnderlineAlways = 1 };

    // folderLink 0 makes a web link, anything else a folder link.
    explicit CHyperLink(int folderLink = 0, QWidget* parent = nullptr);

    // The address or folder; the control is fitted to its text and the tooltip shows the target.
    void SetLinkTarget(const std::string& target);
    const std::string& LinkTarget() const { return m_target; }
    void SetUnderlineMode(int mode);
    int UnderlineMode() const { return m_underline; }
    bool IsFolderLink() const { return m_folderLink != 0; }
    bool IsVisited() const { return m_visited; }
    bool IsOver() const { return m_over; }

    // A folder link's files to select, full paths in order (replaced as a whole).
    void SetFilesToSelect(std::vector<std::string> files) { m_files = std::move(files); }
    const std::vector<std::string>& FilesToSelect() const { return m_files; }

    // The click, also called by code. A folder link to a missing folder says "Path Invalid!"; a web link that
    // does not open beeps and says why.
    void OnClicked();
    // "Unable to open hyperlink:\n\n" and the text for an open error code, in the program's message box.
    static void ShowOpenError(int code);
    static std::string OpenErrorText(int code);
    // The code a failed open reports here: no program is associated with the address.
    static constexpr int kNoAssociation = 31;

    // The text colour now: hover while over, else visited once opened, else the link colour.
    QColor CurrentColor() const;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void FitWindowToText();
    void ApplyLook();

    std::vector<std::string> m_files;
    QColor m_linkColor{0, 162, 232};
    QColor m_visitedColor{85, 26, 139};
    QColor m_hoverColor{255, 0, 0};
    bool m_over = false;
    bool m_visited = false;
    int m_underline = kUnderlineHover;
    bool m_fitToText = true;
    std::string m_target;
    int m_folderLink;
    bool m_applying = false;
};

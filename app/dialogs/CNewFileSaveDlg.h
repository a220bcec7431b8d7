// The save result: a success or failure picture, one sentence, the number of files recovered and a link that
// shows the new output folders in their folder window. Modeless, but the main window is locked while it shows.
#pragma once

#include <QFont>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CHyperLink.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/dialogs/CPublicInterface.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "app/dialogs/ProgressTexts.h"
#include "platform/ui/MainWindow.h"
#include "res/dialogs/Dlg525SaveResult.h"

class CNewFileSaveDlg : public CSearchSuperDlg, public CPublicInterface {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::save_result::kId;
    static constexpr int kLink = velta::res::save_result::kLink;
    static constexpr int kCount = velta::res::save_result::kCount;
    static constexpr int kSentence = velta::res::save_result::kSentence;
    static constexpr int kSavedIn = velta::res::save_result::kSavedIn;
    static constexpr int kOk = velta::res::save_result::kOk;
    static constexpr int kClose = velta::res::save_result::kClose;
    static constexpr int kTitle = velta::res::save_result::kTitle;
    static constexpr int kPicture = velta::res::save_result::kPicture;
    static constexpr int kFailures = velta::res::save_result::kFailures;

    CNewFileSaveDlg();
    ~CNewFileSaveDlg() override;

    // The folders the writer made in this run, filled by the owner before SetSavePath.
    std::vector<std::string> m_outputFolders;
    int m_outputFolderCount = 0;

    // Locks the main window and makes sure the window exists; the owner then fills it and calls ShowCentred.
    void Open();
    // The link's files become the output folders; the link shows the folder (cut to 40 characters).
    void SetSavePath(const std::string& folder);
    // The picture, the sentence and the count; with failures also how many and why, under the link.
    void SetResult(int recovered, int toRecover, const std::vector<RecoveryFailure>& failures = {});
    void LayoutControls();
    void ShowCentred(QWidget* over);

    CHyperLink& Link() { return m_link; }
    int PictureId() const { return m_pictureId; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;

private:
    void OnClose();

    CHyperLink m_link;
    CButtonPlus m_close;
    CTextCenterButtonPlus m_ok;
    QFont m_textFont;
    QFont m_font18;
    QFont m_titleFont;
    QFont m_buttonFont;
    QImage m_background;
    QImage m_titleImage;
    int m_pictureId = kSaveResultSuccessBitmap;
    bool m_failuresShown = false;
    std::optional<velta::ui::MainWindowLock> m_mainLocked;
};

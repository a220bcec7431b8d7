// Wizard page 0: the four file-category tiles and the recovery-mode buttons.
#pragma once

#include <QFont>
#include <string>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CRecoveryModeButtonPlus.h"
#include "app/controls/CTextCenterButtonPlus.h"
#include "app/controls/IButtonPromptChange.h"
#include "app/dialogs/CMessageBoxDlg.h"
#include "wizard/CWizardPage.h"
#include "wizard/CategorySwitches.h"

// Lets the user switch file categories on and off and then start one of three recovery modes.
// m_switches is the state behind the tiles: a tile click or SetSwitches changes it, and ShowTiles
// then brings the tiles in line. A mode button arrives in OnCommand and goes on to ChooseMode,
// which passes the switches to the sheet and the mode to the controller.
class CRecoveryModeSelectController;

class CRecoveryModeSelectPage : public CWizardPage, public IButtonPromptChange {
    Q_OBJECT
public:
    static constexpr int kDeletedMode = 1000;
    static constexpr int kCompleteMode = 1001;
    static constexpr int kLostMode = 1002;
    static constexpr int kTileWidth = 324;
    static constexpr int kTileHeight = 202;

    explicit CRecoveryModeSelectPage(QWidget* parent = nullptr);

    void SetController(CRecoveryModeSelectController* controller) { m_controller = controller; }
    IWizardPageController* GetController() override;
    int GetHelpTopicId() override;
    void LayoutChildren(int width, int height) override;
    void PaintBackground(QPainter& painter) override;

    void SetPrompt(int controlId, const std::string& prompt) override;
    void RestorePrompt(int controlId) override;
    const std::string& Prompt() const { return m_prompt; }

    const CategorySwitches& Switches() const { return m_switches; }
    // The file page writes its choice back; the tiles follow at once.
    void SetSwitches(const CategorySwitches& switches);
    CMessageBoxDlg& MessageBox() { return m_messageBox; }

protected:
    bool OnCommand(int id) override;

private:
    void ChooseMode(int mode);
    void ShowTiles();
    // There is no range check: id must lie between kTileAllTicked and kTileVideoUnticked, which
    // give the indexes 0 to 7.
    CButtonPlus& Tile(int id) { return m_tiles[id - kTileAllTicked]; }

    QFont m_deepScanFont;
    CButtonPlus m_tiles[8];
    CButtonPlus m_deletedMode;
    CTextCenterButtonPlus m_completeMode;
    CRecoveryModeButtonPlus m_lostMode;
    // Must stay declared before m_prompt, which the constructor initialises from it; members are
    // initialised in the order of declaration.
    std::string m_defaultPrompt;
    std::string m_prompt;
    CRecoveryModeSelectController* m_controller = nullptr;
    CategorySwitches m_switches;
    CMessageBoxDlg m_messageBox;
};

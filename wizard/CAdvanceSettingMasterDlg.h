// The advanced settings dialog: the scan settings before a scan, edited on four pages of which only the RAW page is
// ever shown (the others store their defaults on OK). The device and lost-partition controllers open it with the
// RAW-only box enabled; the scan-partition controllers with it disabled and the type tree switched off.
#pragma once

#include <QFont>
#include <QImage>
#include <QLabel>
#include <cstdint>
#include <vector>

#include "app/controls/CButtonPlus.h"
#include "app/controls/CTextCenterSimpleButtonPlus.h"
#include "app/dialogs/CSearchSuperDlg.h"
#include "res/dialogs/Dlg298AdvanceSetting.h"
#include "wizard/CAdvanceSettingCommonPage.h"
#include "wizard/CAdvanceSettingFATPage.h"
#include "wizard/CAdvanceSettingNTFSPage.h"
#include "wizard/CAdvanceSettingRAWPage.h"

class CAdvanceSettingMasterDlg : public CSearchSuperDlg {
    Q_OBJECT
public:
    static constexpr int kTemplate = velta::res::advance_setting::kId;
    static constexpr int kHelpTopic = 46;

    explicit CAdvanceSettingMasterDlg(int rawOnlyEnabled, QWidget* parent = nullptr);
    ~CAdvanceSettingMasterDlg() override;

    // The opener may switch the type tree off before the dialog runs: it is shown greyed and not reset.
    void SetTypeTreeEnabled(bool on) { m_rawPage.typeTreeEnabled = on ? 1 : 0; }
    void LoadFromSettings();
    void StoreToSettings();

    CAdvanceSettingRAWPage& RawPage() { return m_rawPage; }
    CAdvanceSettingFATPage& FatPage() { return m_fatPage; }
    CAdvanceSettingNTFSPage& NtfsPage() { return m_ntfsPage; }
    CAdvanceSettingCommonPage& CommonPage() { return m_commonPage; }
    QRect PageRect() const { return m_pageRect; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id) override;
    void OnEraseBackground(QPainter& painter) override;
    bool PreTranslateKey(QKeyEvent* event) override;

private:
    // The copy of the settings the dialog edits; the vector is edited in place.
    struct Copy {
        uint32_t useBootRecords, usePartitionTables, extensiveVolumesSearch;
        uint32_t fatCheckDate, fatCheckTime, fatHiddenOption, useFirstFatCopy, useSecondFatCopy;
        uint32_t ntfsFilesForVolumeSize, useMftFile, mftFilesOnly;
        uint32_t recoverRaw, rawOnly;
        int64_t maxRawFileSize;
        std::vector<uint32_t>* selectedTypes;
    };
    void OnDefault();

    CAdvanceSettingCommonPage m_commonPage;
    CAdvanceSettingFATPage m_fatPage;
    CAdvanceSettingNTFSPage m_ntfsPage;
    CAdvanceSettingRAWPage m_rawPage;
    int m_rawOnlyEnabled;
    Copy m_copy{};
    QRect m_pageRect;
    CTextCenterSimpleButtonPlus m_ok;
    CTextCenterSimpleButtonPlus m_cancel;
    CTextCenterSimpleButtonPlus m_default;
    CButtonPlus m_close;
    CButtonPlus m_fatTab;
    CButtonPlus m_ntfsTab;
    CButtonPlus m_commonTab;
    CButtonPlus m_rawTab;
    QLabel m_title;
    QFont m_titleFont;
    QImage m_background;
    QImage m_titleImage;
};

// Runs the dialog modally over owner's window; its answer (IDOK when the settings were stored).
int RunAdvancedSettings(QWidget* owner, bool rawOnlyEnabled, bool typeTreeEnabled);

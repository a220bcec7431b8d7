// The RAW page of the advanced settings: whether RAW files are carved, RAW only, the largest carved file and the
// tree of the built-in types. It edits the settings' selected-type vector in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "res/dialogs/Dlg300AdvanceSettingRaw.h"
#include "wizard/CAdvanceSettingPage.h"
#include "wizard/CRawFileTypeTreeCtrl.h"

class CAdvanceSettingRAWPage : public CAdvanceSettingPage {
    Q_OBJECT
public:
    static constexpr int64_t kDefaultMaxSize = 524288000;

    explicit CAdvanceSettingRAWPage(QWidget* parent = nullptr);

    // Defaults: RAW carved up to 524288000 bytes, not RAW only; with the tree enabled, every type 1 to 84 selected
    // at once (the vector keeps that even when the dialog is cancelled).
    void ResetDefaults();
    // Shows the fields and enables the boxes by them and by the RAW-only flag.
    void ApplyState();
    // The ticked types and their companions into the settings' vector.
    void CollectSelectedTypes();

    void OnRecoverRawClicked();
    void OnMaxSizeEdited();

    CRawFileTypeTreeCtrl& Tree() { return m_tree; }

    int recoverRaw = 1;
    int rawOnly = 0;
    int64_t maxSize = kDefaultMaxSize;
    std::string sizeText;
    int rawOnlyEnabled = 1;
    int typeTreeEnabled = 1;
    std::vector<uint32_t>* selectedTypes = nullptr;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(velta::ui::DataExchange& dx) override;

private:
    void FillTree();
    void EnableTree(bool on);

    CRawFileTypeTreeCtrl m_tree;
};

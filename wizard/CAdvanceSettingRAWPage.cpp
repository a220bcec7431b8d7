// The RAW page: its boxes follow "Recover RAW files:", the size edit keeps only what atol reads of it, and the tree
// lists the six categories with the selected types ticked.
#include "wizard/CAdvanceSettingRAWPage.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <cstdio>

#include "engine/model/RawFileType.h"
#include "platform/ui/Text.h"
#include "views/platform/ShellTypeInfo.h"
#include "wizard/rules/RawFileTypes.h"

namespace ids = velta::res::advance_setting_raw;
using velta::ui::Qs;

// Keeps three views of the RAW settings in step: the public fields a caller sets and reads, the
// controls, and the ticks of the tree. UpdateData(true) pulls the controls into the fields before
// a click is judged, and UpdateData(false) pushes the fields back. The size is held twice, as the
// number maxSize and as the text sizeText. The selected-type vector is read when the page is
// created and written by CollectSelectedTypes, or at once by ResetDefaults.
CAdvanceSettingRAWPage::CAdvanceSettingRAWPage(QWidget* parent)
    : CAdvanceSettingPage(ids::kId, parent), sizeText(std::to_string(kDefaultMaxSize)) {
    BindControl(ids::kTypeTree, &m_tree);
}

bool CAdvanceSettingRAWPage::OnInitDialog() {
    CAdvanceSettingPage::OnInitDialog();
    // Qt sends textEdited for the user's typing but not for setText, so text set by the program
    // does not come back through OnMaxSizeEdited.
    if (auto* edit = ItemAs<QLineEdit>(ids::kMaxSize))
        connect(edit, &QLineEdit::textEdited, this, [this] { OnMaxSizeEdited(); });
    // The type rows have to exist before any of them can be ticked, so this comes ahead of the
    // loop over the vector.
    FillTree();
    if (selectedTypes != nullptr)
        for (uint32_t id : *selectedTypes) m_tree.CheckTypeId(id);
    EnableTree(recoverRaw != 0 && typeTreeEnabled != 0);
    UpdateData(false);
    return true;
}

void CAdvanceSettingRAWPage::FillTree() {
    m_tree.clear();
    LoadFileTypeTable();
    for (const RawTypeCategory& category : RawTypeCategories()) {
        QTreeWidgetItem* root = m_tree.AddCategory(Qs(category.name), velta::views::ShellTypeIcon(category.iconFile));
        for (const RawTypeRow& row : category.rows) {
            const RawFileTypeRow type = ReadRawFileTypeRow(row.id);
            // The length is bounded by the array, so an extension that fills it without a
            // terminating zero is still read correctly. For "jpg" the icon is looked up under the
            // made-up name "file.jpg".
            const std::string name = std::string("file.") + std::string(type.extension, strnlen(type.extension, sizeof type.extension));
            m_tree.AddType(root, Qs(row.name), row.id, velta::views::ShellTypeIcon(name));
        }
    }
}

void CAdvanceSettingRAWPage::EnableTree(bool on) {
    m_tree.setEnabled(on);
    QPalette palette = m_tree.palette();
    palette.setColor(QPalette::Base, on ? QColor(Qt::white) : velta::ui::FromColorRef(kPageColor));
    m_tree.setPalette(palette);
}

// maxSize is not exchanged: the edit maps to sizeText, so code that changes the number must set
// the text too.
void CAdvanceSettingRAWPage::DoDataExchange(velta::ui::DataExchange& dx) {
    dx.Check(ids::kRecoverRaw, recoverRaw);
    dx.Check(ids::kRawOnly, rawOnly);
    dx.Text(ids::kMaxSize, sizeText);
}

void CAdvanceSettingRAWPage::ResetDefaults() {
    sizeText = std::to_string(kDefaultMaxSize);
    maxSize = kDefaultMaxSize;
    recoverRaw = 1;
    rawOnly = 0;
    if (IsPageCreated()) {
        EnableItem(ids::kMaxSize, true);
        EnableItem(ids::kRawOnly, rawOnlyEnabled != 0);
        EnableItem(ids::kRecoverRaw, true);
        EnableTree(typeTreeEnabled != 0);
        UpdateData(false);
    }
    // With the tree disabled the vector and the ticks stay as they were; only the size and the two
    // boxes go back to their defaults.
    if (selectedTypes == nullptr || typeTreeEnabled == 0) return;
    selectedTypes->clear();
    for (uint32_t id = 1; id <= kBuiltInTypeCount; ++id) {
        selectedTypes->push_back(id);
        m_tree.CheckTypeId(id);
    }
}

void CAdvanceSettingRAWPage::ApplyState() {
    // The longest 64-bit value takes 20 characters with its sign, 21 with the terminating zero.
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(maxSize));
    sizeText = text;
    if (!IsPageCreated()) return;
    EnableItem(ids::kRawOnly, recoverRaw != 0 && rawOnlyEnabled != 0);
    EnableItem(ids::kMaxSize, recoverRaw != 0);
    UpdateData(false);
}

void CAdvanceSettingRAWPage::OnRecoverRawClicked() {
    UpdateData(true);
    const bool on = recoverRaw != 0;
    // RAW only cannot stay set while its box is disabled. The ticks in the tree are kept, so they
    // are there again when RAW is switched back on.
    if (!on || rawOnlyEnabled == 0) rawOnly = 0;
    EnableItem(ids::kRawOnly, on && rawOnlyEnabled != 0);
    EnableItem(ids::kMaxSize, on);
    EnableTree(on && typeTreeEnabled != 0);
    UpdateData(false);
}

void CAdvanceSettingRAWPage::OnMaxSizeEdited() {
    auto* edit = ItemAs<QLineEdit>(ids::kMaxSize);
    if (edit == nullptr) return;
    maxSize = ParseMaxRawSize(velta::ui::Utf8(edit->text()));
    const QString shown = QString::number(maxSize);
    sizeText = velta::ui::Utf8(shown);
    // setText would move the cursor to the end, so the edit is rewritten only when it differs from
    // the number, as "0500" does.
    if (edit->text() == shown) return;
    const QSignalBlocker quiet(edit);
    edit->setText(shown);
}

void CAdvanceSettingRAWPage::CollectSelectedTypes() {
    if (selectedTypes == nullptr) return;
    *selectedTypes = WithCompanionTypes(m_tree.TickedTypeIds());
}

bool CAdvanceSettingRAWPage::OnCommand(int id) {
    switch (id) {
    case ids::kRecoverRaw: OnRecoverRawClicked(); return true;
    case ids::kRawOnly: UpdateData(true); return true;
    default: return CAdvanceSettingPage::OnCommand(id);
    }
}

// The advanced route's destination page.
#include "views/diskimage/CImageDiskADPathChooseDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/Resources.h"
#include "platform/ui/Text.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/DiskImageTexts.h"
#include "views/diskimage/ImagePathEdit.h"

namespace ids = velta::res::image_ad_path;
using velta::ui::LoadStr;
using velta::ui::Qs;

// Collects where the image goes and how it is compressed and sliced, for the wizard frame to read.
// The controls' state is copied into members by GetCompressionSettings and GetSliceSize, which
// turn a box and a combo index into a method, a level and a sector count. Ticking a box, picking
// an item or calling the setters ends in those same two methods, and the frame calls them again
// before it reads the results.
CImageDiskADPathChooseDlg::CImageDiskADPathChooseDlg()
    : CInterfaceDialog(ids::kId, 4, 0), m_browse(294, 297, 296, 295) {
    BindControl(ids::kBrowse, &m_browse);
}

// The list order matters, because CompressionFor and SliceSectorsFor get only the chosen index.
// Each combo is connected after it is filled, since adding the first item already changes the
// current index.
bool CImageDiskADPathChooseDlg::OnInitDialog() {
    CInterfaceDialog::OnInitDialog();
    if (auto* slices = ItemAs<QComboBox>(ids::kSlice)) {
        for (int s : {kStrSlice4G, kStrSlice2G, kStrSlice1G, kStrSlice640M}) slices->addItem(Qs(LoadStr(s)));
        slices->setCurrentIndex(m_sliceIndex);
        connect(slices, &QComboBox::currentIndexChanged, this, [this] { GetSliceSize(); });
    }
    if (auto* levels = ItemAs<QComboBox>(ids::kLevel)) {
        for (int s : {kStrLevelFastest, kStrLevelNormal, kStrLevelMaximum}) levels->addItem(Qs(LoadStr(s)));
        levels->setCurrentIndex(m_levelIndex);
        connect(levels, &QComboBox::currentIndexChanged, this, [this] { GetCompressionSettings(); });
    }
    if (auto* edit = ItemAs<QLineEdit>(ids::kPath)) {
        connect(edit, &QLineEdit::textChanged, this, [this, edit] {
            m_path = velta::ui::Utf8(edit->text());
            // Clearing the edit fires textChanged again with an empty text, so m_path ends up
            // empty too.
            if (TypedImagePathTooLong(this, m_path)) edit->clear();
        });
    }
    EnableCombos();
    return true;
}

// Works from the members, not the boxes, so the two Get methods must have run first.
void CImageDiskADPathChooseDlg::EnableCombos() {
    EnableItem(ids::kLevel, m_compress != 0);
    EnableItem(ids::kSlice, m_split != 0);
}

bool CImageDiskADPathChooseDlg::OnCommand(int id) {
    if (id == ids::kBrowse) {
        SetPath(BrowseForImagePath(this));
        return true;
    }
    if (id == ids::kCompress || id == ids::kSplit) {
        GetCompressionSettings();
        GetSliceSize();
        EnableCombos();
        return true;
    }
    return CInterfaceDialog::OnCommand(id);
}

// A control that is not found leaves its member as it was. Method and level come from one
// CompressionFor result, so they always match each other.
void CImageDiskADPathChooseDlg::GetCompressionSettings() {
    if (auto* box = ItemAs<QCheckBox>(ids::kCompress)) m_compress = box->isChecked() ? 1 : 0;
    if (auto* levels = ItemAs<QComboBox>(ids::kLevel)) m_levelIndex = levels->currentIndex();
    const CompressionChoice c = CompressionFor(m_compress != 0, m_levelIndex);
    m_method = c.method;
    m_level = c.level;
}

void CImageDiskADPathChooseDlg::GetSliceSize() {
    if (auto* box = ItemAs<QCheckBox>(ids::kSplit)) m_split = box->isChecked() ? 1 : 0;
    if (auto* slices = ItemAs<QComboBox>(ids::kSlice)) m_sliceIndex = slices->currentIndex();
    m_sliceSectors = SliceSectorsFor(m_split != 0, m_sliceIndex);
}

// Setting the combo may already trigger a read with the old box state. The command at the end
// reads again once both controls are final, and also updates which combos are enabled.
void CImageDiskADPathChooseDlg::SetCompress(bool on, int levelIndex) {
    if (auto* levels = ItemAs<QComboBox>(ids::kLevel)) levels->setCurrentIndex(levelIndex);
    if (auto* box = ItemAs<QCheckBox>(ids::kCompress)) box->setChecked(on);
    OnCommand(ids::kCompress);
}

void CImageDiskADPathChooseDlg::SetSplit(bool on, int sliceIndex) {
    if (auto* slices = ItemAs<QComboBox>(ids::kSlice)) slices->setCurrentIndex(sliceIndex);
    if (auto* box = ItemAs<QCheckBox>(ids::kSplit)) box->setChecked(on);
    OnCommand(ids::kSplit);
}

void CImageDiskADPathChooseDlg::SetPath(const std::string& path) {
    m_path = path;
    SetItemText(ids::kPath, path);
}

// Stores the converted path back, so the next call starts from it; the edit keeps the text it
// shows.
std::string CImageDiskADPathChooseDlg::GetImageFilePath() {
    m_path = ImageFilePath(m_path);
    return m_path;
}

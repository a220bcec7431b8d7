// The region page: the selector's notifications rewrite the edits, and typing or stepping moves the band.
#include "views/diskimage/CImageDiskSetRegionDlg.h"

namespace ids = velta::res::image_region;
using velta::ui::RGB;

// Keeps a sector range in three places at once: the band of the selector, two edits and the
// members m_first and m_last. A drag arrives through selectionChanged and rewrites both edits. An
// edit arrives through numberChanged and moves the band. Edits are written through Write, whose
// flag stops the resulting numberChanged from coming back as user input.
CImageDiskSetRegionDlg::CImageDiskSetRegionDlg() : CInterfaceDialog(ids::kId, 1, 3) {
    BindControl(ids::kSelector, &m_selector);
    BindControl(ids::kFirst, &m_firstEdit);
    BindControl(ids::kLast, &m_lastEdit);
    connect(&m_selector, &CSectorSelectCtrl::selectionChanged, this, [this] { OnSelectionChanged(); });
    connect(&m_firstEdit, &CSectorEdit::numberChanged, this, [this] {
        if (!m_writing) OnFirstChanged();
    });
    connect(&m_lastEdit, &CSectorEdit::numberChanged, this, [this] {
        if (!m_writing) OnLastChanged();
    });
    connect(&m_firstEdit, &CSectorEdit::aboutToStep, this, [this] { m_selector.SetSectorRange(m_firstEdit.Number(), m_last); });
    connect(&m_lastEdit, &CSectorEdit::aboutToStep, this, [this] { m_selector.SetSectorRange(m_first, m_lastEdit.Number()); });
}

void CImageDiskSetRegionDlg::SetSourceSize(uint64_t sectors) {
    m_sourceSize = sectors;
    m_first = 0;
    // The last sector is a number, not a count: 1000 sectors give 0 to 999, and an empty source
    // gives 0 to 0.
    m_last = sectors > 0 ? sectors - 1 : 0;
    m_firstEdit.SetRange(m_last);
    m_lastEdit.SetRange(m_last);
    Write(m_firstEdit, 0);
    Write(m_lastEdit, m_last);
    m_selector.SetDiskSize(sectors);
}

bool CImageDiskSetRegionDlg::OnInitDialog() {
    CInterfaceDialog::OnInitDialog();
    m_selector.SetBandColor(RGB(202, 230, 247));
    m_selector.SetTrackColor(RGB(127, 197, 234));
    // SetDiskSize measures the track from the control's present rectangle, so a size given before
    // the page existed is applied again here.
    SetSourceSize(m_sourceSize);
    return true;
}

void CImageDiskSetRegionDlg::Write(CSectorEdit& edit, uint64_t n) {
    // The flag works because numberChanged is delivered inside SetNumber, before it is cleared.
    m_writing = true;
    edit.SetNumber(n);
    m_writing = false;
}

void CImageDiskSetRegionDlg::OnSelectionChanged() {
    uint64_t first = 0;
    uint64_t last = 0;
    m_selector.GetSectorRange(first, last);
    m_first = first;
    m_last = last;
    Write(m_firstEdit, first);
    Write(m_lastEdit, last);
}

void CImageDiskSetRegionDlg::OnFirstChanged() {
    uint64_t first = m_firstEdit.Number();
    const uint64_t last = m_lastEdit.Number();
    if (first > last) {
        m_selector.SetSectorRange(m_first, last);
        // A first number past the last falls back to 0: with last at 100, typing 250 gives 0 to
        // 100.
        first = 0;
    }
    Write(m_firstEdit, first);
    m_selector.SetSectorRange(first, last);
    m_first = first;
}

void CImageDiskSetRegionDlg::OnLastChanged() {
    const uint64_t last = m_lastEdit.Number();
    const uint64_t first = m_firstEdit.Number();
    if (last < first) {
        // Here the first number gives way instead: with first at 500, typing 6 as last gives 0 to
        // 6.
        Write(m_firstEdit, 0);
        m_first = 0;
        m_selector.SetSectorRange(0, last);
    }
    Write(m_lastEdit, last);
    if (m_first <= last) {
        m_selector.SetSectorRange(m_first, last);
        // A number beyond the source was replaced by the whole source, which the notification stored.
        if (last <= m_selector.MaxSector()) m_last = last;
    }
}

// Page 4 of the creation wizard: the sector region, as a band over the source and as two sector numbers that
// follow each other.
#pragma once

#include <cstdint>

#include "res/dialogs/Dlg219ImageSetRegion.h"
#include "views/diskimage/CInterfaceDialog.h"
#include "views/diskimage/CSectorEdit.h"
#include "views/diskimage/CSectorSelectCtrl.h"

class CImageDiskSetRegionDlg : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskSetRegionDlg();
    // Given by the frame before the page is created: the range starts as the whole source.
    void SetSourceSize(uint64_t sectors);
    // What the frame reads when the page is left: the two edits' numbers.
    uint64_t FirstEditNumber() const { return m_firstEdit.Number(); }
    uint64_t LastEditNumber() const { return m_lastEdit.Number(); }

    CSectorSelectCtrl& Selector() { return m_selector; }
    CSectorEdit& FirstEdit() { return m_firstEdit; }
    CSectorEdit& LastEdit() { return m_lastEdit; }

protected:
    bool OnInitDialog() override;

private:
    void OnSelectionChanged();
    void OnFirstChanged();
    void OnLastChanged();
    void Write(CSectorEdit& edit, uint64_t n);

    CSectorSelectCtrl m_selector;
    CSectorEdit m_firstEdit;
    CSectorEdit m_lastEdit;
    uint64_t m_sourceSize = 0;
    uint64_t m_first = 0;
    uint64_t m_last = 0;
    bool m_writing = false;
};

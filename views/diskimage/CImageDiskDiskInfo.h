// Page 1 of the creation wizard: the summary of the job before the run.
#pragma once

#include "res/dialogs/Dlg220ImageDiskInfo.h"
#include "views/diskimage/CInterfaceDialog.h"
#include "views/diskimage/DiskImageJob.h"

class CImageDiskDiskInfo : public CInterfaceDialog {
    Q_OBJECT
public:
    CImageDiskDiskInfo() : CInterfaceDialog(velta::res::image_summary::kId, 5, 0) {}
    int GetPrevPageIndex() override { return m_previous; }
    void SetPrevPageIndex(int index) { m_previous = index; }
    void FillSummary(const DiskImageJob& job);
    const DiskImageJob& Job() const { return m_job; }

private:
    int m_previous = 0;
    DiskImageJob m_job;
};

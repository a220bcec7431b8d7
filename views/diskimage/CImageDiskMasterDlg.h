// The disk-image creation wizard: copies a disk, partition or volume, whole or a sector region of it, into a
// compressed disk image. The caller reads three results after DoModal: whether to list the image, the region
// imaged and the ".edi" path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "res/dialogs/Dlg215ImageMaster.h"
#include "views/diskimage/CDiskImageWizardFrame.h"
#include "views/diskimage/CImageDiskADPathChooseDlg.h"
#include "views/diskimage/CImageDiskDiskInfo.h"
#include "views/diskimage/CImageDiskModeChooseDlg.h"
#include "views/diskimage/CImageDiskPathChooseDlg.h"
#include "views/diskimage/CImageDiskRunDlg.h"
#include "views/diskimage/CImageDiskSetRegionDlg.h"
#include "views/diskimage/CImageDiskSuccessDlg.h"
#include "views/diskimage/DiskImageJob.h"

class IStorageDevice;
class CInterfaceDialog;

class CImageDiskMasterDlg : public CDiskImageWizardFrame {
    Q_OBJECT
public:
    enum Page { kPageMode = 0, kPageSummary = 1, kPagePath = 2, kPageAdPath = 3, kPageRegion = 4, kPageRun = 5, kPageDone = 6 };
    static constexpr int kPageCount = 7;

    CImageDiskMasterDlg(IStorageDevice* source, const char* caption, int tracksPerCylinder);

    // Why the image may not go to a path (it lies on the source); empty when it may. The device controllers set it.
    using DestinationGuard = std::function<std::string(const std::string& imagePath)>;
    void SetDestinationGuard(DestinationGuard guard) { m_guard = std::move(guard); }

    // Always IDCANCEL; the results are read from the object.
    int DoModal() { return DialogBase::DoModal(); }

    bool OpenInDeviceList() const { return m_open != 0; }
    uint64_t FirstSector() const { return m_first; }
    uint64_t LastSector() const { return m_last; }
    const std::string& ImagePath() const { return m_imagePath; }
    const std::string& SourceCaption() const { return m_caption; }
    int CurrentPage() const { return m_current; }
    int Method() const { return m_method; }
    int Level() const { return m_level; }
    uint32_t SliceSectors() const { return m_sliceSectors; }

    // As the user would: the frame's buttons.
    void Next() { OnCommand(m_nextId); }
    void Back() { OnCommand(m_backId); }

    CImageDiskModeChooseDlg& ModePage() { return m_modePage; }
    CImageDiskPathChooseDlg& PathPage() { return m_pathPage; }
    CImageDiskADPathChooseDlg& AdPathPage() { return m_adPathPage; }
    CImageDiskSetRegionDlg& RegionPage() { return m_regionPage; }
    CImageDiskDiskInfo& SummaryPage() { return m_summaryPage; }
    CImageDiskRunDlg& RunPage() { return m_runPage; }
    CImageDiskSuccessDlg& DonePage() { return m_donePage; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowOnly(int page);
    bool CheckDestination(const std::string& path);
    // True when no file of an image at path is there, or the user agreed to replace the ones that are.
    bool ReplaceAnyExistingImage(const std::string& path);
    void ReadRegionFromPage();
    DiskImageJob MakeJob() const;
    void OnNext();
    void OnBack();
    void StartRun();

    CImageDiskModeChooseDlg m_modePage;
    CImageDiskDiskInfo m_summaryPage;
    CImageDiskPathChooseDlg m_pathPage;
    CImageDiskADPathChooseDlg m_adPathPage;
    CImageDiskSetRegionDlg m_regionPage;
    CImageDiskRunDlg m_runPage;
    CImageDiskSuccessDlg m_donePage;
    CInterfaceDialog* m_pages[kPageCount] = {};

    IStorageDevice* m_source;
    std::string m_caption;
    uint64_t m_sourceSectors = 0;
    int m_tracks;
    uint64_t m_freeMb = 0;
    int m_method = 0;
    int m_level = -1;
    uint32_t m_sliceSectors = 0x7FFFF8;
    uint64_t m_first = 0;
    uint64_t m_last = 0;
    std::string m_imagePath;
    int m_current = kPageMode;
    int m_open = 0;
    bool m_running = false;
    DestinationGuard m_guard;
};

// The creation wizard's frame: its page table, the two routes and the start of the run.
#include "views/diskimage/CImageDiskMasterDlg.h"

#include <QCloseEvent>
#include <sys/stat.h>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "storage/device/IStorageDevice.h"
#include "storage/image/ExistingImageFiles.h"
#include "views/diskimage/DestinationSpace.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/DiskImageTexts.h"

using namespace velta::ui;
namespace ids = velta::res::image_master;

namespace {

// Drives the wizard from page to page and turns the pages' answers into one imaging run. m_current
// says which page is showing, and OnNext and OnBack choose the next one from it. The simple route
// goes from the path page to the summary; the advanced route passes its own path page and the
// region page first. Both routes store path, region, method, level and slice size in members,
// which StartRun hands to the run page. The destination must have passed CheckDestination before
// that, as it also sets the free space the run starts with.
constexpr int kPageLeft = 5;
constexpr int kPageTop = 100;
constexpr int kPageHeight = 170;
constexpr int kHeaderHeight = 80;

// A file already at the image path is replaced by the run; anything else there (a link, a device) is refused.
bool ImagePathTakesAFile(const std::string& path) {
    // lstat looks at a link itself rather than its target, so a link to a regular file is refused
    // as well. A path that cannot be examined passes here and is left to ProbeWritable.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode);
}

int Tell(int icon, uint16_t buttons, int text) {
    CMessageBoxDlg box;
    return ShowMessageBox(icon, buttons, box, nullptr, LoadStr(text), 0);
}

}  // namespace

// A null caption becomes an empty string, because a std::string must not be built from null. A
// null source leaves the size at 0. The table is indexed by the Page values, so a new page needs
// both an enum value and an entry here.
CImageDiskMasterDlg::CImageDiskMasterDlg(IStorageDevice* source, const char* caption, int tracksPerCylinder)
    : CDiskImageWizardFrame(ids::kId, ids::kCancel, ids::kBack, ids::kNext, ids::kClose),
      m_source(source),
      m_caption(StoredCaption(caption != nullptr ? caption : "")),
      m_tracks(tracksPerCylinder) {
    if (m_source != nullptr) m_sourceSectors = m_source->GetTotalSectors();
    m_pages[kPageMode] = &m_modePage;
    m_pages[kPageSummary] = &m_summaryPage;
    m_pages[kPagePath] = &m_pathPage;
    m_pages[kPageAdPath] = &m_adPathPage;
    m_pages[kPageRegion] = &m_regionPage;
    m_pages[kPageRun] = &m_runPage;
    m_pages[kPageDone] = &m_donePage;
}

bool CImageDiskMasterDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    PrepareFrame(kHeaderHeight);
    // The simple route never shows the region page but still reads its two numbers, so the page
    // needs the source's size on either route.
    m_regionPage.SetSourceSize(m_sourceSectors);
    const QRect place(kPageLeft, kPageTop, width() - 2 * kPageLeft, kPageHeight);
    for (CInterfaceDialog* page : {static_cast<CInterfaceDialog*>(&m_modePage), static_cast<CInterfaceDialog*>(&m_pathPage),
                                   static_cast<CInterfaceDialog*>(&m_adPathPage), static_cast<CInterfaceDialog*>(&m_summaryPage),
                                   static_cast<CInterfaceDialog*>(&m_regionPage), static_cast<CInterfaceDialog*>(&m_runPage),
                                   static_cast<CInterfaceDialog*>(&m_donePage)}) {
        page->CreateAsChild(this, place);
    }
    ShowOnly(kPageMode);
    EnableItem(ids::kBack, false);
    m_modePage.ShowCaption(WelcomeCaption(m_caption));
    SetWizardTitle(LoadStr(kStrImageWizard));
    return true;
}

// Hides all pages before showing one, so two never overlap, and keeps m_current in step with what
// is visible.
void CImageDiskMasterDlg::ShowOnly(int page) {
    for (CInterfaceDialog* p : m_pages) p->hide();
    m_current = page;
    m_pages[page]->show();
}

// The path and free space are stored even when the answer is false, and the run page starts
// watching that folder. The guard refuses by returning a reason, which is not shown here. One free
// megabyte is enough to pass; the stricter low-space limit is applied by CheckStartFreeSpace when
// the run starts.
bool CImageDiskMasterDlg::CheckDestination(const std::string& path) {
    m_imagePath = path;
    m_freeMb = m_runPage.GetDestinationFreeSpace(path);
    if (path.empty()) return false;
    if (m_guard && !m_guard(path).empty()) return false;
    if (!ImagePathTakesAFile(path)) return false;
    return ProbeWritable(path) && m_freeMb >= 1;
}

bool CImageDiskMasterDlg::ReplaceAnyExistingImage(const std::string& path) {
    const std::vector<std::string> existing = ExistingImageFiles(path);
    if (existing.empty()) return true;
    // The system box grows with its list of paths; the skinned one holds a few short lines.
    return StandardMessageBox(this, ReplaceImageQuestion(existing), LoadStr(kStrImageWizard), MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

void CImageDiskMasterDlg::ReadRegionFromPage() {
    m_first = m_regionPage.FirstEditNumber();
    m_last = m_regionPage.LastEditNumber();
}

DiskImageJob CImageDiskMasterDlg::MakeJob() const {
    DiskImageJob job;
    job.sourceCaption = m_caption;
    job.sourceSectors = m_sourceSectors;
    job.firstSector = m_first;
    job.lastSector = m_last;
    job.imagePath = m_imagePath;
    job.level = m_level;
    return job;
}

// Next and Back are swallowed during a run, because the window keeps taking commands while
// StartRun waits and a second StartRun could otherwise begin inside the first. Cancel still gets
// through.
bool CImageDiskMasterDlg::OnCommand(int id) {
    if (id == m_nextId) {
        if (!m_running) OnNext();
        return true;
    }
    if (id == m_backId) {
        if (!m_running) OnBack();
        return true;
    }
    if (id == m_cancelId || id == m_closeId || id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return DialogBase::OnCommand(id);
}

void CImageDiskMasterDlg::OnNext() {
    EnableItem(m_backId, true);
    switch (m_current) {
    case kPageMode:
        SetWizardTitle(LoadStr(kStrImageDestination));
        ShowOnly(m_modePage.Advanced() ? kPageAdPath : kPagePath);
        break;
    // Level, slice size and region are read from the advanced route's pages, which this route does
    // not show, as their controls stand. Only the method is fixed here.
    case kPagePath:
        m_adPathPage.GetCompressionSettings();
        m_adPathPage.GetSliceSize();
        m_level = m_adPathPage.Level();
        m_sliceSectors = m_adPathPage.SliceSectors();
        ReadRegionFromPage();
        m_method = kZlibMethod;
        if (!CheckDestination(m_pathPage.GetImageFilePath())) {
            Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, kStrCheckPath);
            ShowOnly(kPagePath);
        } else if (!ReplaceAnyExistingImage(m_imagePath)) {
            ShowOnly(kPagePath);
        } else {
            SetWizardTitle(LoadStr(kStrImageSummary));
            m_summaryPage.SetPrevPageIndex(kPagePath);
            m_summaryPage.FillSummary(MakeJob());
            ShowOnly(kPageSummary);
        }
        break;
    case kPageAdPath:
        if (!CheckDestination(m_adPathPage.GetImageFilePath())) {
            Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, kStrCheckPath);
            ShowOnly(kPageAdPath);
        } else if (!ReplaceAnyExistingImage(m_imagePath)) {
            ShowOnly(kPageAdPath);
        } else {
            SetWizardTitle(LoadStr(kStrSourceRegion));
            ShowOnly(kPageRegion);
        }
        break;
    // The compression and slice settings are read here, not when leaving the path page, so going
    // back and changing them takes effect on the next pass.
    case kPageRegion:
        m_adPathPage.GetCompressionSettings();
        m_adPathPage.GetSliceSize();
        m_method = m_adPathPage.Method();
        m_level = m_adPathPage.Level();
        m_sliceSectors = m_adPathPage.SliceSectors();
        ReadRegionFromPage();
        // Both routes meet at the summary, so it has to be told which page Back returns to.
        m_summaryPage.SetPrevPageIndex(kPageRegion);
        m_summaryPage.FillSummary(MakeJob());
        SetWizardTitle(LoadStr(kStrImageSummary));
        ShowOnly(kPageSummary);
        break;
    case kPageSummary:
        StartRun();
        break;
    // Next serves as the finish button here. The result code is the same as for a cancel, so
    // callers must look at OpenInDeviceList.
    case kPageDone:
        if (m_donePage.OpenChecked()) m_open = 1;
        EndDialog(IDCANCEL);
        break;
    default: break;
    }
}

void CImageDiskMasterDlg::OnBack() {
    const int target = m_pages[m_current]->GetPrevPageIndex();
    if (target == kPageMode) {
        SetWizardTitle(LoadStr(kStrImageWizard));
        EnableItem(m_backId, false);
    } else if (target == kPagePath || target == kPageAdPath) {
        SetWizardTitle(LoadStr(kStrImageDestination));
    } else if (target == kPageRegion) {
        SetWizardTitle(LoadStr(kStrSourceRegion));
    }
    ShowOnly(target);
}

// Stays in this call until the writer ends, with the window still served. The run page must be
// current before the writer starts, because OnCancel recognises a run by m_current. After a failed
// run Next and Back stay disabled, which leaves only Cancel.
void CImageDiskMasterDlg::StartRun() {
    m_running = true;
    MainWindowLock locked;  // the main window refuses to close while the image is written
    EnableItem(m_nextId, false);
    EnableItem(m_backId, false);
    SetWizardTitle(LoadStr(kStrImagingProgress));
    ShowOnly(m_summaryPage.GetNextPageIndex());
    // Must come before StartDiskImaging: with too little space it sets the cancel flag that the
    // writer then finds.
    m_runPage.CheckStartFreeSpace(m_freeMb);
    m_runPage.ShowCurrentFile(m_imagePath);
    m_runPage.ArmFreeSpaceWatch(m_first, m_last);
    DiskImageRunSettings settings;
    settings.source = m_source;
    settings.sourceName = m_caption;
    settings.firstSector = m_first;
    settings.lastSector = m_last;
    settings.tracksPerCylinder = static_cast<uint32_t>(m_tracks);
    settings.method = m_method;
    settings.level = m_level;
    settings.sliceSectors = m_sliceSectors;
    settings.imagePath = m_imagePath;
    const bool written = m_runPage.StartDiskImaging(settings) == 1;
    // An image of a device that went away holds only what was read before: that is no success.
    const bool gone = ShowDeviceGoneMessage(m_source);
    if (written && !gone) {
        m_donePage.SetItemText(velta::res::image_success::kPath, RunPathText(m_imagePath));
        m_donePage.SetItemText(velta::res::image_success::kUnreadable, UnreadableSectorsText(m_runPage.UnreadableSectors()));
        EnableItem(m_nextId, true);
        SetWizardTitle(LoadStr(kStrImageWizard));
        ShowOnly(kPageDone);
    } else if (!gone) {
        Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, m_runPage.ImageBusy() ? kStrImageBusy : kStrFail);
    }
    EnableItem(m_cancelId, true);
    m_running = false;
    if (gone || m_runPage.IsOutOfSpace()) EndDialog(IDCANCEL);
}

// Pausing comes before the question, or the writer would go on with new blocks while the user
// decides. Cancel() also lifts the pause, so only the other answer has to resume the run.
void CImageDiskMasterDlg::OnCancel() {
    const bool run = m_current == kPageRun;
    if (run) m_runPage.SetPause(true);
    if (Tell(MB_QUESTION_ICON, MB_BUTTON_OK | MB_BUTTON_CANCEL, kStrCancelImage) == IDOK) {
        if (run) m_runPage.Cancel();
        EndDialog(IDCANCEL);
    } else if (run) {
        m_runPage.SetPause(false);
    }
}

// The event is always ignored, so the window goes away only through EndDialog. During the run and
// on the last page the close box does nothing; elsewhere it asks like Cancel.
void CImageDiskMasterDlg::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (m_current == kPageRun || m_current == kPageDone) return;
    OnCancel();
}

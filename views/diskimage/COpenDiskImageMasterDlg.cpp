// The open-image wizard's frame: the index and list checks and the pages they lead to.
#include "views/diskimage/COpenDiskImageMasterDlg.h"

#include <QCloseEvent>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ReadOnlyFile.h"
#include "platform/ui/Resources.h"
#include "res/dialogs/Dlg310OpenImageInfo.h"
#include "res/dialogs/Dlg316OpenImageSuccess.h"
#include "storage/image/CImageFile.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/SliceListFile.h"

using namespace velta::ui;
namespace ids = velta::res::open_image_master;

namespace {

// Runs four pages that are all created at the same place, with one visible at a time. Next acts by
// the current page, while Back asks that page for its predecessor. After the path page,
// OpenImageIndex checks the files and leads to the result page, to the slice page or back to the
// path. From that first check on, a timer sets Next from m_nextAllowed and the slice page's state.
// The dialog ends with IDCANCEL even on success, so m_open alone carries the outcome.
constexpr int kPageLeft = 5;
constexpr int kPageTop = 95;
constexpr int kPageHeight = 140;
constexpr int kHeaderHeight = 60;

// Returns the button the user chose, which OnCancel compares with IDOK.
int Tell(int icon, uint16_t buttons, const std::string& text) {
    CMessageBoxDlg box;
    return ShowMessageBox(icon, buttons, box, nullptr, text, 0);
}

// The length test comes first because size() - 4 would wrap on a shorter path. The comparison is
// case-sensitive.
bool EndsWithEdi(const std::string& path) { return path.size() >= 4 && path.compare(path.size() - 4, 4, ".edi") == 0; }

}  // namespace

COpenDiskImageMasterDlg::COpenDiskImageMasterDlg()
    : CDiskImageWizardFrame(ids::kId, ids::kCancel, ids::kBack, ids::kNext, ids::kClose),
      m_infoPage(velta::res::open_image_info::kId, 1, -1),
      m_donePage(velta::res::open_image_success::kId, 0, 0) {
    // The slots follow the Page values, because m_current and the targets of Back index this array
    // directly.
    m_pages[kPageInfo] = &m_infoPage;
    m_pages[kPagePath] = &m_pathPage;
    m_pages[kPageSlices] = &m_slicePage;
    m_pages[kPageDone] = &m_donePage;
    m_slicePage.SetKeyFilter(true, true);
    m_pathPage.SetKeyFilter(true, true);
}

bool COpenDiskImageMasterDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    PrepareFrame(kHeaderHeight);
    // Without the timer Next could not follow the slice page, so the wizard ends before any page
    // is created and m_open stays 0.
    if (!SetTimer(kNextTimer, kNextTimerMs)) {
        Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, LoadStr(kStrOpenImageTimerFailed));
        EndDialog(IDCANCEL);
        return true;
    }
    const QRect place(kPageLeft, kPageTop, width() - 2 * kPageLeft, kPageHeight);
    for (COpenDiskInterface* page : m_pages) page->CreateAsChild(this, place);
    ShowOnly(kPageInfo);
    EnableItem(m_backId, false);
    SetWizardTitle(LoadStr(kStrOpenImageWizard));
    return true;
}

void COpenDiskImageMasterDlg::ShowOnly(int page) {
    // Hiding all pages first keeps exactly one visible, whichever was shown before.
    for (COpenDiskInterface* p : m_pages) p->hide();
    m_current = page;
    m_pages[page]->show();
}

bool COpenDiskImageMasterDlg::OnCommand(int id) {
    if (id == m_nextId) {
        // Back is enabled for every step forward; the branches that must not be undone disable it
        // again.
        EnableItem(m_backId, true);
        switch (m_current) {
        case kPageInfo:
            SetWizardTitle(LoadStr(kStrOpenImageFileNext));
            ShowOnly(kPagePath);
            break;
        case kPagePath: OpenImageIndex(); break;
        case kPageSlices: {
            // Back stays off once the list has been saved; only a failed save gives it back.
            EnableItem(m_backId, false);
            std::string why;
            if (!m_slicePage.SaveSliceList(why)) {
                // The old list is still whole; the user may try again or go back.
                EnableItem(m_backId, true);
                Tell(MB_WARNING_ICON, MB_BUTTON_OK, LoadStr(kStrFail) + "\n" + why);
                break;
            }
            SetWizardTitle(LoadStr(kStrImageWizardDone));
            ShowOnly(kPageDone);
            break;
        }
        case kPageDone:
            // The only place that sets the flag, so cancelling or closing on any page leaves the
            // image unopened.
            m_open = 1;
            EndDialog(IDCANCEL);
            break;
        default: break;
        }
        return true;
    }
    if (id == m_backId) {
        const int target = m_pages[m_current]->GetPrevPageIndex();
        if (target == kPageInfo) {
            SetWizardTitle(LoadStr(kStrOpenImageWizard));
            EnableItem(m_backId, false);
        } else if (target == kPagePath) {
            SetWizardTitle(LoadStr(kStrOpenImageFile));
            // Entering the slice page turned Next off, and the timer does not disable it on the
            // path page, so it is turned on here for another try.
            EnableItem(m_nextId, true);
            m_slicePage.ClearSliceTable();
        }
        // The first page has -1 as its predecessor, which changes nothing.
        if (target >= 0 && target < kPageCount) ShowOnly(target);
        return true;
    }
    if (id == m_closeId) {
        EndDialog(IDCANCEL);
        return true;
    }
    if (id == m_cancelId) {
        OnCancel();
        return true;
    }
    return DialogBase::OnCommand(id);
}

void COpenDiskImageMasterDlg::OpenImageIndex() {
    // Arms the timer, which leaves Next alone until a path has been submitted.
    m_pathChecked = true;
    const std::string path = m_pathPage.Path();
    velta::ReadOnlyFile index;
    // The file is opened only to prove that it can be; nothing is read from it here.
    if (!OpenRegularFileForReading(index, path) || !EndsWithEdi(path)) {
        m_nextAllowed = true;
        ShowOnly(kPagePath);
        Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, LoadStr(kStrNotAnImageFile));
        return;
    }
    // The list lies beside the index under the same name: disk.edi leads to disk.edp. The suffix
    // check above guarantees the four characters cut off.
    const std::string listPath = path.substr(0, path.size() - 4) + ".edp";
    velta::ReadOnlyFile list;
    if (!OpenRegularFileForReading(list, listPath)) {
        Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, LoadStr(kStrNoEdpFile));
        SetWizardTitle(LoadStr(kStrOpenImageFileAgain));
        ShowOnly(kPagePath);
        return;
    }
    switch (CheckSliceList(listPath)) {
    case SliceListCheck::Ok:
        EnableItem(m_backId, false);
        m_nextAllowed = true;
        SetWizardTitle(LoadStr(kStrOpenImageWizardDone));
        ShowOnly(kPageDone);
        break;
    case SliceListCheck::FormatError:
        Tell(MB_INFORMATION_ICON, MB_BUTTON_OK, LoadStr(kStrSliceListError));
        ShowOnly(kPagePath);
        break;
    case SliceListCheck::MissingSlice:
        // With this off, only a complete slice table can enable Next. The row buttons start
        // disabled because loading clears the selection.
        m_nextAllowed = false;
        SetWizardTitle(LoadStr(kStrCorrectImageConfig));
        m_slicePage.LoadSliceList(listPath);
        m_slicePage.EnableRowButtons(false);
        EnableItem(m_nextId, false);
        ShowOnly(kPageSlices);
        break;
    }
}

void COpenDiskImageMasterDlg::OnTimer(int id) {
    if (id != kNextTimer || !m_pathChecked) return;
    // Next is switched off only on the slice page, so removing a valid state there takes effect at
    // the next tick without touching other pages.
    if (m_slicePage.AllSlicesValid() || m_nextAllowed) EnableItem(m_nextId, true);
    else if (m_current == kPageSlices) EnableItem(m_nextId, false);
}

void COpenDiskImageMasterDlg::OnCancel() {
    if (Tell(MB_QUESTION_ICON, MB_BUTTON_OK | MB_BUTTON_CANCEL, LoadStr(kStrCancelOpenWizard)) == IDOK) EndDialog(IDCANCEL);
}

void COpenDiskImageMasterDlg::closeEvent(QCloseEvent* e) {
    // The event is refused first, so the window stays open if the user declines; an accepted
    // cancel ends the dialog through EndDialog.
    e->ignore();
    OnCancel();
}

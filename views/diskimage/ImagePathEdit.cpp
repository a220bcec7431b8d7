// The destination pages' path rules.
#include "views/diskimage/ImagePathEdit.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Seams.h"
#include "views/diskimage/DiskImageStrings.h"
#include "views/diskimage/DiskImageTexts.h"

using namespace velta::ui;

std::string BrowseForImagePath(QWidget* parent) {
    const std::string initial = LoadStr(kStrInitialImageName);
    // The wizard asks about every file of an existing image when the page is left, whichever way the path came.
    std::string chosen = GetFileChooser().SaveFileAskingNothing(parent, "", initial, LoadStr(kStrEdiFilter));
    // A cancelled chooser leaves its initial name, as the platform's does.
    if (chosen.empty()) chosen = initial;
    bool tooLong = false;
    const std::string path = BrowsedImagePath(chosen, tooLong);
    if (tooLong) StandardMessageBox(parent, LoadStr(kStrPathTooLong), "", MB_OK | MB_ICONWARNING);
    return path;
}

bool TypedImagePathTooLong(QWidget* parent, const std::string& text) {
    if (text.size() < kTypedPathLimit) return false;
    StandardMessageBox(parent, LoadStr(kStrPathTooLong), "", MB_OK | MB_ICONWARNING);
    return true;
}

// The product's web page setting and its opening through the shell seam.
#include "ProductInfo.h"

#include <cstdlib>

#include "app/dialogs/CMessageBoxDlg.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/Seams.h"

namespace {

// A path takes lines of its own: the text starts higher, as long texts of the box do.
constexpr int kLongTextOffset = -25;

void Tell(const std::string& text) {
    CMessageBoxDlg box;
    ShowMessageBox(MB_INFORMATION_ICON, MB_BUTTON_OK, box, nullptr, text, kLongTextOffset);
}

std::string WithPlace(const char* format, const std::string& place) {
    std::string text = format;
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, place);
    return text;
}

}  // namespace

std::string ProductWebPageSetting() {
    const char* setting = std::getenv("VELTA_PRODUCT_WEB_PAGE");
    return setting != nullptr && velta::ui::IsWebAddress(setting) ? setting : std::string();
}

std::string ProductWebPage() {
    const std::string setting = ProductWebPageSetting();
    return setting.empty() ? kDefaultProductWebPage : setting;
}

void OpenHelp(int topic) {
    if (const std::string page = ProductWebPageSetting(); !page.empty()) {
        if (!velta::ui::GetShell().OpenUrl(page)) Tell(WithPlace(kNoBrowserText, page));
        return;
    }
    if (velta::ui::GetShell().ShowHelpTopic(topic) != 0) return;
    const std::string local = velta::FindResource("help/" + std::to_string(topic) + ".html");
    Tell(local.empty() ? std::string(kNoHelpPagesText) : WithPlace(kNoHelpViewerText, local));
}

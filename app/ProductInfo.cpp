// The product's web page setting and its opening through the shell seam.
#include "ProductInfo.h"

#include <cstdlib>

#include "platform/ui/Seams.h"

std::string ProductWebPage() {
    const char* setting = std::getenv("VELTA_PRODUCT_WEB_PAGE");
    if (setting != nullptr && velta::ui::IsWebAddress(setting)) return setting;
    return kDefaultProductWebPage;
}

void OpenProductWebPage() { velta::ui::GetShell().OpenUrl(ProductWebPage()); }

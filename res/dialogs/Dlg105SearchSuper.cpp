// The common dialog base's default template: an empty popup.
#include "res/dialogs/Dlg105SearchSuper.h"

namespace velta::res::search_super {

using namespace velta::ui;

const DlgTemplate kTemplate{kId, QSize(186, 95), "MS Shell Dlg", 8, kDlgPopup, {}};

}  // namespace velta::res::search_super

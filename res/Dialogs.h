// The dialog templates of the program's windows, by resource id.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res {

// The template of a dialog resource id; an empty template (id 0) for an id the program has none for.
const velta::ui::DlgTemplate& DialogTemplate(int id);

}  // namespace velta::res

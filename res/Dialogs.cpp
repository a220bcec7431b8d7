// The lookup of dialog templates by id: one file pair under res/dialogs/ a dialog, one row here.
#include "res/Dialogs.h"

#include "res/dialogs/Dlg105SearchSuper.h"
#include "res/dialogs/Dlg106CheckingNewVersion.h"
#include "res/dialogs/Dlg265Wait.h"
#include "res/dialogs/Dlg396About.h"
#include "res/dialogs/Dlg515MessageBox.h"

namespace velta::res {
namespace {

using velta::ui::DlgTemplate;

const DlgTemplate kEmpty{};

const DlgTemplate* const kAll[] = {
    &search_super::kTemplate,
    &wait_box::kTemplate,
    &about_box::kTemplate,
    &message_box::kTemplate,
    &checking_new_version::kTemplate,
};

}  // namespace

const DlgTemplate& DialogTemplate(int id) {
    for (const DlgTemplate* t : kAll) {
        if (t->id == id) return *t;
    }
    return kEmpty;
}

}  // namespace velta::res

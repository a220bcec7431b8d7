// The scan-state runs as the wizard shows them: behind the "Restore previous recovery" or "Save recovery states"
// window with its Cancel hidden, over the controllers of the sheet.
#pragma once

#include <string>

class IWizardPageController;

// The singleton of a chain type (0 to 5), or null.
IWizardPageController* WizardChainController(int type);

// Restores from the mode's last file, or from path, then activates the restored last controller.
bool RestoreLastRecovery(IWizardPageController* controller);
bool RestoreRecoveryFromFile(IWizardPageController* controller, const std::string& path);
// The full save into the mode's temp file on a worker while this thread waits in its event loop.
bool SaveRecoveryStatesAsync(IWizardPageController* controller, std::string* reason = nullptr);
// The full save into path, behind the same window; false for an empty path.
bool SaveRecoveryStatesToFile(const std::string& path, IWizardPageController* controller, std::string* reason = nullptr);
// Tells the user, over the wizard, that a save failed and why; the page stays as it is.
void TellStateSaveFailed(const std::string& reason);

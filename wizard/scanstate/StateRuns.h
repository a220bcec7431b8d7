// Saving the wizard's chain into a scan state and restoring a chain from one.
#pragma once

#include <string>

#include "engine/scanstate/IRSData.h"
#include "wizard/scanstate/ControllerChain.h"

class IDIRBuildCallback;

namespace velta::scanstate {

// Marks the mode's temp file with the kind of controller (creating the file when missing), or with kind 0 when
// the file does not hold a whole scan of that kind; false in the deleted-file mode or when it cannot be written.
bool SaveCurrentMode(IWizardPageController* controller);

// The reason a save into the mode's temp file gives when the program's files have no folder.
inline constexpr const char* kNoStateFolderReason = "there is no program folder to save into";

// The whole chain up to controller into the mode's temp file, or into path. The file is replaced only by a
// complete save: a failed one leaves the old file as it was, and reason (when given) says why.
bool SaveRecoveryStates(IWizardPageController* controller, IDIRBuildCallback* progress, std::string* reason = nullptr);
bool SaveRecoveryStatesTo(IWizardPageController* controller, const std::string& path, IDIRBuildCallback* progress,
                          std::string* reason = nullptr);

// Restores the chain stored in the mode's last file, or in path (opened read-only), starting at controller. The
// last controller of the restored chain, or null; on failure the restored controllers are reset. A successful
// restore from another file makes that file the mode's temp file.
IWizardPageController* LoadLastRecoveryStates(IWizardPageController* controller, IDIRBuildCallback* progress,
                                              const ChainControllerLookup& lookup);
IWizardPageController* LoadRecoveryStatesFrom(IWizardPageController* controller, const std::string& path,
                                              IDIRBuildCallback* progress, const ChainControllerLookup& lookup);

// The header's description; always true (a failure is traced).
bool SetResultInfo(IRSData* writer, const char* text);

}  // namespace velta::scanstate

// The wizard sheet's own commands over the scan-state glue: Load Session, Save Session, and Deep Scan of a
// deleted-file result.
#pragma once

#include <string>

class CWizardSheet;

// True when the file name ends in ".rdf", in any case.
bool HasRdfExtension(const std::string& path);

void LoadSession(CWizardSheet& sheet);
void SaveSession(CWizardSheet& sheet);
void StartDeepScan(CWizardSheet& sheet);

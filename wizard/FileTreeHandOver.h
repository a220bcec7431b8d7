// The step every deep-scan path ends with: a built tree goes to the file page, whose controller takes it over.
#pragma once

class CFileSystemNode;
class IWizardPageController;

// The file-select controller gets previous as its predecessor and root (owned from here on), and is activated;
// then the scan state up to the file page is saved behind its progress window.
void ShowTreeOnFilePage(IWizardPageController* previous, CFileSystemNode* root);
// The tree the file page holds now, or null.
CFileSystemNode* TreeOnFilePage();
// Frees the tree the file page holds.
void ReleaseTreeOnFilePage();

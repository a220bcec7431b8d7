// The file page's recovery of one file: the Save As question, the refusals (the source itself, same drive,
// encrypted file off NTFS, too little space) and the copy behind its progress box. The copy goes to a new file
// beside the chosen one and takes its name only when complete, so a cancelled or failed copy leaves nothing behind
// and never touches a file the user did not agree to replace.
#pragma once

#include <cstdint>
#include <string>

#include "wizard/IWizardPageController.h"
#include "wizard/rules/TargetFileSystem.h"

class CFileNode;
class CMessageBoxDlg;
class IStorageDevice;
class QWidget;
struct DeviceListItem;

// The name the Save As box proposes: the node's name cleaned as one path component.
std::string ProposedSaveName(const CFileNode* node);
// "Type (*.ext)|*.ext|All Files (*.*)|*.*||" for a file name; the extension is the text from its last dot.
std::string SaveAsFilter(const std::string& fileName);

// Where a chosen device lies, as a device-list entry the same-drive test understands; false when it cannot say.
bool SourceEntryOf(const SelectedDevice& selected, DeviceListItem& out);

// Free space to the user at the target's folder, 0 when it cannot be read.
uint64_t FreeBytesAt(const std::string& folder, const TargetFileSystemReader& read = ReadTargetFileSystem);

// True, with its message in box, when path is a file the source is read from (the image, a slice of it, the file
// behind its loop device): the copy would take its name, replacing the source. Asked before the Save As box's
// question about replacing a file.
bool RefuseSourceFileTarget(CMessageBoxDlg& box, const std::string& path, const SelectedDevice& source);

// The checks before the copy, in order, each refusal with its message in box: a file of the source, the same drive
// (a question), an encrypted file on a target that is not NTFS, then the file's size against the free space.
bool AcceptSingleFileTarget(CMessageBoxDlg& box, const CFileNode* node, const std::string& path,
                            const SelectedDevice& source, const TargetFileSystemReader& read = ReadTargetFileSystem);

// The copy of node to path behind the progress box. True when path now holds the whole file; otherwise nothing of
// this copy is left on disk.
bool CopyFileToChosenPath(QWidget* owner, IStorageDevice* device, CFileNode* node, const std::string& path);

// The whole command for node (null: the "select a file" message).
void RecoverSingleFile(QWidget* owner, CMessageBoxDlg& box, CFileNode* node, IStorageDevice* device,
                       const SelectedDevice& source);

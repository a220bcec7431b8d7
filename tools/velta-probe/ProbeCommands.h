// The probe's commands: each takes the arguments after its name and returns the exit code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ProbeDeepScan.h"
#include "engine/model/CFileNode.h"
#include "engine/writer/TargetOnSource.h"
#include "platform/WorkerJob.h"
#include "storage/device/IStorageDevice.h"

class CImageFileDeviceWithDecompress;

int CmdDisks(int argc, char** argv);
int CmdDevices(int argc, char** argv);
int CmdRead(int argc, char** argv);
int CmdRdfDump(int argc, char** argv);
int CmdTree(int argc, char** argv);
int CmdImageCreate(int argc, char** argv);
int CmdImageRead(int argc, char** argv);
int CmdRecover(int argc, char** argv);
int CmdDeepScan(int argc, char** argv);
int CmdCarve(int argc, char** argv);
int CmdLostPartitions(int argc, char** argv);
int CmdLoad(int argc, char** argv);

// Prints the command's line of the probe's usage (one table holds them all) and returns the exit code of a misuse.
int ProbeCommandUsage(const char* command);

// Opens SOURCE read-only: "disk:N", a block device, an ".edi" disk image or a raw image file. Prints why on failure.
std::unique_ptr<IStorageDevice> OpenProbeSource(const std::string& source);

// True, with the line that says so on standard error, when a read found device gone (pulled out, no medium).
bool ReportProbeDeviceGone(IStorageDevice* device);
// True, with the lines that say so on standard error, when the image's writing was cut off or its header, slice
// table and index disagree. The command then ends with exit 1 (ProbeOpenedUnfinishedImage), after giving what the
// image holds.
bool ReportProbeUnfinishedImage(const char* path, CImageFileDeviceWithDecompress& image);
bool ProbeOpenedUnfinishedImage();

// How every command runs an engine job: in place on the probe's one thread, which has no window to keep alive.
const velta::JobRunner& ProbeJobRunner();

// SOURCE@SECTOR names the window of SOURCE from SECTOR to its end: true with base and start set then, else base is
// SOURCE whole.
bool SplitProbeWindow(const std::string& source, std::string& base, uint64_t& start);

// What SOURCE (as OpenProbeSource takes it, with an optional "@SECTOR" window) is read from.
SourcePlace ProbeSourcePlace(const std::string& source);
// True, with the caution and the reason on standard error, when writing into folder may overwrite what SOURCE is
// read from: the folder lies on its device, or on a loop device over its file. A shell has no Yes button.
bool RefuseProbeFolderOnSource(const std::string& source, const std::string& folder);
// The caution's line on standard error, before a refusal's reason.
void PrintProbeSourceCaution();

// Parses an unsigned decimal argument; false (with a message) when it is not one.
bool ParseProbeNumber(const char* text, const char* what, uint64_t& out);

// The volume behind SOURCE[@SECTOR] and its found-file tree; the tree goes first, before the scan and devices
// it was read from.
struct ProbeVolumeTree {
    std::unique_ptr<IStorageDevice> device;
    std::unique_ptr<IStorageDevice> partition;
    IStorageDevice* volume = nullptr;
    std::unique_ptr<ProbeDeepScan> scan;  // the deep scan a candidate's tree was built from
    FileTreeHandle<CFileNode> root;
    bool ntfs = false;
};

// Reads the tree of a FAT or exFAT volume (by its boot sector or a backup), else of an NTFS volume, else of an
// Ext2/Ext3 volume; prints why not.
// With candidate N above 0, deep scans the source instead and builds the tree of the candidate ranked N.
bool OpenProbeVolumeTree(const std::string& source, ProbeVolumeTree& out, uint64_t candidate = 0);
// Takes "--candidate N" at argv[i] (moving i past N); false when argv[i] is not that option.
bool ParseProbeCandidate(int argc, char** argv, int& i, uint64_t& candidate, bool& bad);

// Deep scans: type lists ("40,mp4"), the extension of a type, and one pass with the searchers that exist.
bool ParseProbeTypes(const char* list, std::vector<uint32_t>& out);
std::string ProbeTypeExtension(uint32_t type);
// One pass over device: the searchers with their candidates (ranked) and the RAW hits, kept for building trees.
// threads: 0 for the default (VELTA_SCAN_THREADS or every processor).
bool RunProbeDeepScan(IStorageDevice* device, ProbeDeepScan& out, bool rawOnly, unsigned threads = 0);
// The "candidate" lines (and the NTFS evidence on standard error) and the "hits" lines of a deep scan.
void PrintProbeCandidates(const CandidateList& candidates);
void PrintProbeHits(const CRawFileInfoList& hits);
// The state kind of a saved deep scan: its candidate partitions.
inline constexpr uint32_t kProbeDeepScanStateKind = 1;
// Writes the searchers, the hits and the candidates of scan to a new scan-state file at path; prints why not.
bool SaveProbeDeepScan(const char* path, ProbeDeepScan& scan);
// One node a line, depth first: state letters, size, path (folders end with "/"); deletedOnly keeps the nodes
// with a state flag and the folders that lead to them.
void PrintProbeTree(CFileNode* root, bool deletedOnly);

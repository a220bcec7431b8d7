// The string ids the wizard's pages and controllers show.
#pragma once

#include "app/dialogs/ProgressTexts.h"

// Gives names to the numeric ids of the texts that the wizard shows; code passes such an id to
// LoadStr to get the text. A number and the text stored under it must change together, or a
// caption shows some other string. The values are neither contiguous nor sorted, so search for a
// number before using it for a new name. Being inline constexpr, each name is one constant shared
// by all sources that include it.
inline constexpr int kStrImageFilePrefix = 280;  // "Image File, "
inline constexpr int kStrPreviousRecovery = 133;
inline constexpr int kStrChoosePartition = 136;
inline constexpr int kStrChoosePartitionPlease = 143;
inline constexpr int kStrQuitSearching = 138;
inline constexpr int kStrSelectFilesToSave = 139;
inline constexpr int kStrSelectDisk = 140;
inline constexpr int kStrSelectPartitionTitle = 146;
inline constexpr int kStrSaveOnSourceCaution = 147;
// Close in name to kStrEncryptedFileNeedsNtfs, which the single-file recovery shows; the two are
// separate constants.
inline constexpr int kStrEncryptedNeedsNtfs = 161;
inline constexpr int kStrSelectDiskTitle = 185;
// kStrRecover (189) is the progress dialogs' own.
inline constexpr int kStrDefaultPrompt = 193;
inline constexpr int kStrLostPartitionRecovery = 201;
inline constexpr int kStrNotEnoughFreeSpace = 208;
inline constexpr int kStrGoHomeQuestion = 214;
inline constexpr int kStrSelectFilesTitle = 263;
inline constexpr int kStrNoFileSelected = 272;
inline constexpr int kStrNext = 298;
inline constexpr int kStrBack = 299;
inline constexpr int kStrHome = 300;
inline constexpr int kStrOption = 318;
inline constexpr int kStrRefresh = 319;
inline constexpr int kStrDiskImage = 320;
// Out of numeric order among the 300s, so the neighbouring lines are no guide to which ids are
// taken.
inline constexpr int kStrSearch = 163;
inline constexpr int kStrPreview = 322;
inline constexpr int kStrThumbnail = 323;
inline constexpr int kStrDetails = 324;
inline constexpr int kStrSelectAll = 325;
inline constexpr int kStrDeselectAll = 326;
inline constexpr int kStrSelectScanMode = 345;
inline constexpr int kStrDeepScan = 403;
inline constexpr int kStrSelectPartitionPlease = 61230;
// From here to the end the ids run without a gap from 61430 to 61449. They exceed 32767, so a
// signed 16-bit variable cannot hold them.
inline constexpr int kStrPartitionColumn = 61430;
inline constexpr int kStrDiskColumn = 61431;
inline constexpr int kStrSelectCardTitle = 61432;
inline constexpr int kStrSelectFileType = 61433;
inline constexpr int kStrOnlySelectRdf = 61434;
inline constexpr int kStrOnlySaveRdf = 61435;
inline constexpr int kStrRestoreFailed = 61436;
inline constexpr int kStrContinue = 61437;
inline constexpr int kStrRemove = 61438;
inline constexpr int kStrScanningSystem = 61439;
inline constexpr int kStrNoDeletedFiles = 61440;
inline constexpr int kStrNotYetAvailable = 61441;
inline constexpr int kStrSelectPathToSave = 61442;
inline constexpr int kStrChooseTargetFolder = 61443;
inline constexpr int kStrFilesTab = 61444;
inline constexpr int kStrTotalFiles = 61445;
inline constexpr int kStrSelectedFiles = 61446;
inline constexpr int kStrDeletedFilesFolder = 61447;
inline constexpr int kStrOpenDiskImage = 61448;
inline constexpr int kStrDeleteImage = 61449;

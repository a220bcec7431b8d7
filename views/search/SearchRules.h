// What the search dialog and its panels decide without a screen: the stacking of the panels, the location list,
// the date and size requests, the type list's texts, the collecting walk and the title of the results tab.
#pragma once

#include <QDateTime>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/FileTime.h"
#include "views/filters/SearchFileParam.h"

class CFileNode;
class CFileSearchCriteria;
class CFileSystemNode;
struct SearchFileResult;

inline constexpr int kPanelShown = 1;
inline constexpr int kPanelHidden = 2;

struct PanelPlacement {
    std::vector<int> y;  // the top of each panel (hidden ones where they would go)
    int height = 0;      // of the whole dialog
};
// From (10, 31) down, each panel at the bottom-left of the last shown one; the dialog as high as the shown panels
// plus 40.
PanelPlacement PlacePanels(const std::vector<int>& heights, const std::vector<int>& states);
inline constexpr int kFirstPanelX = 10;
inline constexpr int kFirstPanelY = 31;
inline constexpr int kPanelExtraHeight = 40;

// The node's name after its ancestors' names, joined with "\"; an ancestor named exactly "Root" adds nothing.
std::string BuildNodePath(const CFileNode* node);

struct LocationEntry {
    std::string text;
    CFileNode* node;
};
// "(Everywhere)" on the top node, the current folder's top-level folder and, when it is another, the current folder,
// sorted as the list shows them.
std::vector<LocationEntry> BuildLocationEntries(CFileNode* current);
inline constexpr const char* kEverywhere = "(Everywhere)";

// The time of the date panel's "in last" choices; now is a FILETIME (UTC).
inline constexpr FILETIME kMonthSpan = 25920000000000ull;  // 30 days in 100 ns
inline constexpr FILETIME kDaySpan = 864000000000ull;
enum DateChoice { kDateInLastMonths = 0, kDateInLastDays = 1, kDateRange = 2 };
SearchDateRange MakeDateRange(int timeKindIndex, int choice, uint32_t months, uint32_t days, FILETIME now,
                              const QDateTime& from, const QDateTime& to);
// Now, as the system clock gives it (UTC).
FILETIME SystemTimeAsFileTime();

// The value of a number box when it lies within min and max; nothing otherwise (the box keeps the dialog open).
std::optional<uint64_t> ParseBoxNumber(const std::string& text, uint64_t min, uint64_t max);
// The standard range message: "Enter an integer between MIN and MAX."
std::string RangeMessage(uint64_t min, uint64_t max);
inline constexpr uint64_t kMaxSizeKb = 1000000000;

// The text of item n of the type list, whose key comes from the type map: the first two without their sorting
// prefix, every other one its key, the type whose extensions the search then takes and whose name titles it.
std::string TypeItemText(int n, const std::string& key);
inline constexpr const char* kUnknownTypeName = "Unkown Type Name";

// Every file below node (never node itself) that the criteria accept, depth first, each file before the folders
// after it; folders are searched and not listed. With autoSelect, files not fully ticked are ticked on root.
void CollectMatchingFiles(CFileNode* node, CFileSystemNode* root, const CFileSearchCriteria& criteria,
                          SearchFileResult& result, bool autoSelect);

// "Search Files (%s) ", or "Search Files (%.26s...)" when that is longer than 30 characters.
std::string SearchTabTitle(const std::string& name);

// The search dialog's arithmetic and walks, kept apart from its widgets.
#include "views/search/SearchRules.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"
#include "views/filters/CFileSearchCriteria.h"
#include "views/platform/FileTimes.h"
#include "views/search/SearchFileResult.h"

namespace {

// Holds the rules behind the search panels as free functions that take plain values or tree nodes.
// Some prepare what the dialog shows: panel places, location entries, type names, the range
// message and the tab title. Others turn input into criteria, such as ParseBoxNumber for typed
// numbers and MakeDateRange for times in 100 ns ticks. CollectMatchingFiles then walks the tree
// and adds the matches to the result.
constexpr const char* kRootName = "Root";
constexpr uint64_t kEpochDeltaTicks = 116444736000000000ull;  // 1601 to 1970 in 100 ns
constexpr size_t kTabTitleLimit = 30;
constexpr int kTabNameCut = 26;

std::string NameOf(const CFileNode* n) {
    const IFileProperties* p = n != nullptr ? n->GetProperties() : nullptr;
    return p != nullptr && p->GetName() != nullptr ? p->GetName() : "";
}

// CBS_SORT orders without regard to letter case.
bool LessForList(const std::string& a, const std::string& b) {
    const int c = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
    // Names that differ only in case are ordered by their bytes, so "ABC" comes before "abc".
    return c != 0 ? c < 0 : a < b;
}

FILETIME SaturatingSub(FILETIME now, uint64_t n, FILETIME span) {
    // n is at most 120 months here, but a bad caller must not wrap round to the far future.
    if (n != 0 && span > now / n) return 0;
    return now - n * span;
}

}  // namespace

// Hidden panels get a y but add no height. For heights 50, 20 and 30 with the second hidden, the
// offsets from kFirstPanelY are 0, 50 and 50, and the sum is 80. A panel without a state counts as
// hidden.
PanelPlacement PlacePanels(const std::vector<int>& heights, const std::vector<int>& states) {
    PanelPlacement out;
    int y = kFirstPanelY;
    int sum = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        out.y.push_back(y);
        if (i < states.size() && states[i] == kPanelShown) {
            y += heights[i];
            sum += heights[i];
        }
    }
    out.height = sum + kPanelExtraHeight;
    return out;
}

std::string BuildNodePath(const CFileNode* node) {
    std::string path = NameOf(node);
    for (const CFileNode* a = node != nullptr ? node->GetParent() : nullptr; a != nullptr; a = a->GetParent()) {
        const std::string name = NameOf(a);
        // Skips the root's name among the ancestors, so Root, A, B gives "A\B"; the starting node
        // keeps its name even if it is "Root".
        if (name == kRootName) continue;
        path = name + "\\" + path;
    }
    return path;
}

std::vector<LocationEntry> BuildLocationEntries(CFileNode* current) {
    if (current == nullptr) return {};
    CFileNode* top = current;
    CFileNode* below = current;
    // Ends with top at the tree's root and below one step under it on the way to current. For
    // Root, A, B, C with current C, below is A. If current is the root, both stay on it.
    while (top->GetParent() != nullptr) {
        below = top;
        top = top->GetParent();
    }
    std::vector<LocationEntry> entries{{kEverywhere, top}, {BuildNodePath(below), below}};
    if (current != below) entries.push_back({BuildNodePath(current), current});
    // The list's first item, which the panel selects, is therefore the one whose text sorts first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LocationEntry& a, const LocationEntry& b) { return LessForList(a.text, b.text); });
    return entries;
}

SearchDateRange MakeDateRange(int timeKindIndex, int choice, uint32_t months, uint32_t days, FILETIME now,
                              const QDateTime& from, const QDateTime& to) {
    SearchDateRange range;
    // One bit per kind: index 0, 1 or 2 gives 1, 2 or 4, and -1 from an empty list counts as 0.
    range.kind = 1u << std::clamp(timeKindIndex, 0, 2);
    switch (choice) {
    case kDateInLastMonths:
        range.to = now;
        range.from = SaturatingSub(now, months, kMonthSpan);
        break;
    case kDateInLastDays:
        range.to = now;
        range.from = SaturatingSub(now, days, kDaySpan);
        break;
    default:
        range.from = velta::views::DateTimeToFileTime(from);
        range.to = velta::views::DateTimeToFileTime(to);
        break;
    }
    return range;
}

FILETIME SystemTimeAsFileTime() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since).count();
    // A clock set before 1970 gives the 1970 value, as a negative count would wrap when made
    // unsigned.
    return ticks > 0 ? static_cast<FILETIME>(ticks) + kEpochDeltaTicks : kEpochDeltaTicks;
}

std::optional<uint64_t> ParseBoxNumber(const std::string& text, uint64_t min, uint64_t max) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = text.size();
    while (end > i && text[end - 1] == ' ') --end;
    if (i == end) return std::nullopt;
    uint64_t value = 0;
    for (size_t k = i; k < end; ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(text[k] - '0');
        // Tests before multiplying, so value cannot wrap: 18446744073709551615 still passes here,
        // while one more is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::string RangeMessage(uint64_t min, uint64_t max) {
    char text[96];
    std::snprintf(text, sizeof text, "Enter an integer between %llu and %llu.", static_cast<unsigned long long>(min),
                  static_cast<unsigned long long>(max));
    return text;
}

std::string TypeItemText(int n, const std::string& key) {
    // The first two rows drop three leading characters from their key, so "abcText" shows as
    // "Text"; a key of three or fewer gets the fixed name.
    if (n == 0) return key.size() > 3 ? key.substr(3) : "(All Files)";
    if (n == 1) return key.size() > 3 ? key.substr(3) : "File";
    return key.empty() ? kUnknownTypeName : key;
}

void CollectMatchingFiles(CFileNode* node, CFileSystemNode* root, const CFileSearchCriteria& criteria,
                          SearchFileResult& result, bool autoSelect) {
    if (node == nullptr) return;
    // An explicit stack keeps a deep tree off the call stack; children go on it in reverse to keep sibling order.
    std::vector<CFileNode*> stack;
    const auto pushChildren = [&stack](CFileNode* parent) {
        const size_t mark = stack.size();
        for (CFileNode* c = parent->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) stack.push_back(c);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    };
    // The starting node itself is not tested, only what lies below it.
    pushChildren(node);
    while (!stack.empty()) {
        CFileNode* child = stack.back();
        stack.pop_back();
        // A folder is not collected, but its children are still pushed below, whether or not it
        // matches.
        if (MatchSearchCriteria(criteria, child) && !child->IsDirectory()) {
            const IFileProperties* p = child->GetProperties();
            // Files already checked in full are passed over, so the toggle is not applied to them.
            if (autoSelect && root != nullptr && p != nullptr && p->GetCheckState() != kCheckFull) root->ToggleCheck(child, false);
            result.files.push_back(child);
            ++result.count;
        }
        pushChildren(child);
    }
}

std::string SearchTabTitle(const std::string& name) {
    std::string title = "Search Files (" + name + ") ";
    // The fixed text takes 16 characters, so names of up to 14 bytes stay whole. Longer ones give
    // at most 44 characters, which fit in cut.
    if (title.size() <= kTabTitleLimit) return title;
    char cut[64];
    std::snprintf(cut, sizeof cut, "Search Files (%.*s...)", kTabNameCut, name.c_str());
    return cut;
}

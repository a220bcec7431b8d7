// The search request compiled once, then asked about every node of the walk.
#include "views/filters/CFileSearchCriteria.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/model/CFileNode.h"
#include "engine/model/IFileProperties.h"

namespace {

// Compiles a search request into matchers once and then tests file nodes against it. The
// constructor copies the request, builds the name, type and encryption tests from the copy, and
// points the date and size criteria into it. MatchSearchCriteria runs the tests whose flags are
// set, plus the name test, and stops at the first refusal. Field reads a fixed-size text buffer up
// to its capacity, so a buffer filled to the last byte needs no terminating zero.
std::string Field(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

}  // namespace

CFileSearchCriteria::CFileSearchCriteria(const SearchFileParam& param)
    : m_param(param),
      m_nameMatcher(Field(m_param.name, sizeof m_param.name), m_param.matchCase != 0, false,
                    CFileNameMatcher::kSearchMode),
      m_date(&m_param.date),
      m_size(&m_param.size),
      m_typeMatcher(Field(m_param.masks, sizeof m_param.masks)) {
    // IsTimeInRange would refuse every time if from were later than to. m_date points at this same
    // range, so it sees the swapped bounds.
    if (m_param.date.from > m_param.date.to) std::swap(m_param.date.from, m_param.date.to);
    // A match of this filter leaves the file out. A file whose attributes are not valid does not
    // match it and so is not left out as encrypted.
    m_encryptionFilter.m_mask = m_param.includeEncrypted != 0 ? CFileAttributeFilter::kAnyAttributes : kAttrEncrypted;
}

bool IsTimeInRange(const SearchDateRange& range, FILETIME time) { return range.from <= time && time <= range.to; }

bool MatchDateCriterion(const IFileProperties* properties, const SearchDateRange& range) {
    if (properties == nullptr) return false;
    const uint32_t valid = properties->GetValidFieldMask();
    FILETIME time = 0;
    // The kind is compared as a whole value, not as a set of bits: 3, modified and created
    // together, falls to the default and matches nothing.
    switch (range.kind) {
    case kDateModified:
        if ((valid & kValidModificationTime) == 0) return false;
        properties->GetModificationTime(&time);
        break;
    case kDateCreated:
        if ((valid & kValidCreationTime) == 0) return false;
        properties->GetCreationTime(&time);
        break;
    case kDateAccessed:
        if ((valid & kValidAccessTime) == 0) return false;
        properties->GetAccessTime(&time);
        break;
    default:
        return false;
    }
    return IsTimeInRange(range, time);
}

bool MatchSizeCriterion(const IFileProperties* properties, const SearchSizeLimit& limit) {
    if (properties == nullptr || (properties->GetValidFieldMask() & kValidSize) == 0) return false;
    const uint64_t size = static_cast<uint64_t>(properties->GetFileSize());
    // With a limit of 1000, a file of 1000 bytes passes both kinds; one of 1001 passes only
    // kSizeAtLeast.
    if (limit.kind == kSizeAtMost) return size <= limit.limit;
    if (limit.kind == kSizeAtLeast) return size >= limit.limit;
    return false;
}

bool MatchSearchCriteria(const CFileSearchCriteria& criteria, const CFileNode* node) {
    if (node == nullptr) return false;
    // This may be null: the encryption filter then does not match, and the name test refuses the
    // node.
    const IFileProperties* p = node->GetProperties();
    const SearchFileParam& param = criteria.Param();
    // The filter's mask is the encrypted bit exactly when encrypted files are left out.
    if ((param.flags & kSearchByOther) != 0 && param.includeEncrypted == 0 && criteria.EncryptionFilter().Accept(p))
        return false;
    // No flag guards the name test; a request without a name relies on the pattern "*" to let
    // names through.
    if (!MatchNameCriterion(p, criteria.NameMatcher())) return false;
    if ((param.flags & kSearchByType) != 0 && !MatchTypeCriterion(p, criteria.TypeMatcher())) return false;
    if ((param.flags & kSearchByDate) != 0 && !MatchDateCriterion(p, *criteria.DateRange())) return false;
    if ((param.flags & kSearchBySize) != 0 && !MatchSizeCriterion(p, *criteria.SizeLimit())) return false;
    return true;
}

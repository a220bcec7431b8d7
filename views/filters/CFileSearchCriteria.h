// One compiled search request and the tests each found file goes through.
#pragma once

#include "views/filters/CFileAttributeFilter.h"
#include "views/filters/CFileNameMatcher.h"
#include "views/filters/CFileTypeMatcher.h"
#include "views/filters/SearchFileParam.h"

class CFileNode;
class IFileProperties;

class CFileSearchCriteria {
public:
    // A date range entered backwards is turned round.
    explicit CFileSearchCriteria(const SearchFileParam& param);
    // The range and limit pointers point into the object itself.
    CFileSearchCriteria(const CFileSearchCriteria&) = delete;
    CFileSearchCriteria& operator=(const CFileSearchCriteria&) = delete;

    const SearchFileParam& Param() const { return m_param; }
    const CFileNameMatcher& NameMatcher() const { return m_nameMatcher; }
    const SearchDateRange* DateRange() const { return m_date; }
    const SearchSizeLimit* SizeLimit() const { return m_size; }
    const CFileTypeMatcher& TypeMatcher() const { return m_typeMatcher; }
    const CFileAttributeFilter& EncryptionFilter() const { return m_encryptionFilter; }

private:
    SearchFileParam m_param;
    CFileNameMatcher m_nameMatcher;
    const SearchDateRange* m_date;
    const SearchSizeLimit* m_size;
    CFileTypeMatcher m_typeMatcher;
    CFileAttributeFilter m_encryptionFilter;
};

// from <= time <= to.
bool IsTimeInRange(const SearchDateRange& range, FILETIME time);
// By the range's kind; false for another kind or a time that is not valid.
bool MatchDateCriterion(const IFileProperties* properties, const SearchDateRange& range);
// By the limit's kind, both bounds inclusive; false for another kind or a size that is not valid.
bool MatchSizeCriterion(const IFileProperties* properties, const SearchSizeLimit& limit);
// Encryption (under the other-parameters flag), then name, type, date and size; the first failing test decides.
bool MatchSearchCriteria(const CFileSearchCriteria& criteria, const CFileNode* node);

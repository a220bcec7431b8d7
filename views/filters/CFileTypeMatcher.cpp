// Type masks: dots escaped, split at ";", each field anchored at the end of the name behind an any-run.
#include "views/filters/CFileTypeMatcher.h"

#include <iterator>
#include <list>

#include "engine/model/IFileProperties.h"
#include "views/filters/WildcardRegex.h"

using namespace velta::views;

CFileTypeMatcher::CFileTypeMatcher(const std::string& masks) : m_masks(masks.empty() ? "*" : masks) {
    try {
        m_masks = ReplaceCharacter(m_masks, '.', R"(\\x2e)");
        // regex_split drops a leading empty field and an empty tail, and keeps empty fields in between.
        std::list<std::string> fields;
        boost::regex_split(std::back_inserter(fields), m_masks, boost::regex(";"));
        m_masks.clear();
        if (fields.empty()) {
            m_acceptAll = true;  // ";" and the like: nothing to match against
            return;
        }
        std::string joined = "(*";
        bool first = true;
        for (const std::string& f : fields) {
            if (!first) joined += "$)|(*";
            joined += f;
            first = false;
        }
        joined += "$)";
        m_expressionText = ReplaceCharacter(joined, '*', kAnyRunFormat);
        m_expression.assign(m_expressionText, boost::regex::perl | boost::regex::icase);
    } catch (const std::runtime_error&) {
        m_acceptAll = true;
    }
}

bool CFileTypeMatcher::Matches(const std::string& name) const {
    if (m_acceptAll) return true;
    return WholeMatch(name, m_expression);
}

bool MatchTypeCriterion(const IFileProperties* properties, const CFileTypeMatcher& matcher) {
    if (properties == nullptr || (properties->GetValidFieldMask() & kValidName) == 0) return false;
    const char* name = properties->GetName();
    return matcher.Matches(name != nullptr ? name : "");
}

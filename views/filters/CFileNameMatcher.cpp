// Wildcard name patterns: star runs folded, expression characters escaped, * and ? made into character classes.
#include "views/filters/CFileNameMatcher.h"

#include "engine/model/IFileProperties.h"
#include "views/filters/WildcardRegex.h"

using namespace velta::views;

namespace {

// Turns a wildcard pattern into a Boost expression once, in the constructor, and then tests names
// against it. BuildExpression widens the pattern for its mode, folds star runs, escapes the
// expression characters and last replaces * and ?. MatchNameCriterion checks that a file has a
// valid name before it asks the matcher.
struct Escape {
    char c;
    const char* format;
};
// Each written as its hexadecimal escape; the dot's with a lower-case e.
constexpr Escape kEscapes[] = {
    {'[', R"(\\x5B)"}, {']', R"(\\x5D)"}, {'{', R"(\\x7B)"}, {'}', R"(\\x7D)"}, {'(', R"(\\x28)"}, {')', R"(\\x29)"},
    {'+', R"(\\x2B)"}, {'|', R"(\\x7C)"}, {'^', R"(\\x5E)"}, {'$', R"(\\x24)"}, {'-', R"(\\x2D)"}, {'.', R"(\\x2e)"},
};

std::string BuildExpression(std::string w, bool wholeWord, int mode) {
    // "abc" becomes "*abc*", and an empty text ends as a single "*" after the folding. A leading
    // "?" gets no star before it, so "?abc" still asks for exactly one character in front.
    if (mode == CFileNameMatcher::kFindMode && w.find('*') == std::string::npos && !wholeWord) {
        if (w.empty() || w.front() != '?') w.insert(0, "*");
        w += '*';
    }
    // "a*?b" becomes "a*b", so a question mark next to a star no longer demands a character.
    w = boost::regex_replace(w, MakeWildcardRunRegex(), "*");
    const bool widenLast = mode == CFileNameMatcher::kFindMode ||
                           (mode == CFileNameMatcher::kSearchMode && w.find('.') == std::string::npos);
    // In search mode "read?" becomes "read*" and finds "readme.txt", while "a.tx?" has a dot and
    // keeps its single character.
    if (widenLast && !w.empty() && w.back() == '?') w.back() = '*';
    // Escaping must precede the two wildcard replacements, whose own brackets, bars and braces
    // would otherwise be escaped as well.
    for (const Escape& e : kEscapes) w = ReplaceCharacter(w, e.c, e.format);
    w = ReplaceCharacter(w, '*', kAnyRunFormat);
    return ReplaceCharacter(w, '?', kOneCharFormat);
}

}  // namespace

CFileNameMatcher::CFileNameMatcher(const std::string& text, bool matchCase, bool wholeWord, int mode)
    : m_pattern(text), m_matchCase(matchCase) {
    try {
        m_expressionText = BuildExpression(text, wholeWord, mode);
        boost::regex::flag_type flags = boost::regex::perl;
        if (!matchCase) flags |= boost::regex::icase;
        m_expression.assign(m_expressionText, flags);
    } catch (const std::runtime_error&) {
        // boost::regex_error: a pattern the library refuses matches everything rather than nothing.
        m_acceptAll = true;
    }
}

bool CFileNameMatcher::Matches(const std::string& name) const {
    // Tested first because m_expression holds no usable pattern after a failed compilation.
    if (m_acceptAll) return true;
    return WholeMatch(name, m_expression);
}

bool MatchNameCriterion(const IFileProperties* properties, const CFileNameMatcher& matcher) {
    if (properties == nullptr || (properties->GetValidFieldMask() & kValidName) == 0) return false;
    const char* name = properties->GetName();
    return matcher.Matches(name != nullptr ? name : "");
}

// A name pattern with * and ? turned into one whole-name regular expression.
#pragma once

#include <boost/regex.hpp>
#include <string>

class IFileProperties;

class CFileNameMatcher {
public:
    // Mode 1: the find dialog's (a plain text finds every name that contains it); mode 2: the search
    // criteria's (the pattern is the whole name; whole word is always off there).
    static constexpr int kFindMode = 1;
    static constexpr int kSearchMode = 2;

    CFileNameMatcher(const std::string& text, bool matchCase, bool wholeWord, int mode);

    // The whole name must match. A pattern that could not be compiled accepts every name. Case is ignored for ASCII
    // letters only: names are UTF-8 and the expression library folds single bytes.
    bool Matches(const std::string& name) const;
    const std::string& Pattern() const { return m_pattern; }
    bool MatchCase() const { return m_matchCase; }
    // The expression text the pattern became (for diagnostics and tests).
    const std::string& Expression() const { return m_expressionText; }

private:
    std::string m_pattern;
    bool m_matchCase;
    std::string m_expressionText;
    boost::regex m_expression;
    bool m_acceptAll = false;
};

// False when the name is not valid; otherwise whether the whole name matches.
bool MatchNameCriterion(const IFileProperties* properties, const CFileNameMatcher& matcher);

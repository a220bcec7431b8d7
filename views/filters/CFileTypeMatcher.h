// A ";"-separated list of file-type masks (".jpe;.jpeg;.jpg") as one case-insensitive name expression.
#pragma once

#include <boost/regex.hpp>
#include <string>

class IFileProperties;

class CFileTypeMatcher {
public:
    // Every mask must end the name; "" and "*" accept every ordinary name. Feed it suffix masks only: question
    // marks, brackets and other expression characters in a mask are not translated.
    explicit CFileTypeMatcher(const std::string& masks);

    bool Matches(const std::string& name) const;
    const std::string& Expression() const { return m_expressionText; }

private:
    std::string m_masks;  // working storage of the construction, left empty
    std::string m_expressionText;
    boost::regex m_expression;
    bool m_acceptAll = false;
};

// False when the name is not valid; otherwise whether the name ends in one of the masks.
bool MatchTypeCriterion(const IFileProperties* properties, const CFileTypeMatcher& matcher);

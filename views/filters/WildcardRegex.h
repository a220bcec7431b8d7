// The pieces the wildcard matchers share: the star-run rewrite and the replacements for "*" and "?".
#pragma once

#include <boost/regex.hpp>
#include <string>

namespace velta::views {

// "(\*+\?+)|(\?+\*+)|(\*+)": a run of stars, stars then question marks, or question marks then stars.
const boost::regex& MakeWildcardRunRegex();

// Format texts of regex_replace: a doubled backslash writes one, so these write the expressions
// [^/\x2A\x3F:"<>|]* and [^/\x2A\x3F:"<>|]{1}: characters other than / * ? : " < > |.
inline constexpr const char* kAnyRunFormat = R"([^/\\x2A\\x3F:"<>|]*)";
inline constexpr const char* kOneCharFormat = R"([^/\\x2A\\x3F:"<>|]{1})";

// Every occurrence of the punctuation character c replaced through the format text (one regex_replace).
std::string ReplaceCharacter(const std::string& text, char c, const char* format);

// regex_match that answers false, instead of throwing, when the library gives up (too complex a match).
bool WholeMatch(const std::string& text, const boost::regex& expression);

}  // namespace velta::views

// The shared expression pieces of the name and type matchers.
#include "views/filters/WildcardRegex.h"

#include <stdexcept>

namespace velta::views {

const boost::regex& MakeWildcardRunRegex() {
    // Built on first use: a static initialiser could run before the library's own statics.
    static const boost::regex run(R"((\*+\?+)|(\?+\*+)|(\*+))");
    return run;
}

std::string ReplaceCharacter(const std::string& text, char c, const char* format) {
    // A backslash before a punctuation character makes it literal in the Perl syntax.
    const boost::regex one(std::string{'\\', c});
    return boost::regex_replace(text, one, format);
}

bool WholeMatch(const std::string& text, const boost::regex& expression) {
    try {
        return boost::regex_match(text, expression);
    } catch (const std::runtime_error&) {
        // boost::regex_error for a match too complex to finish; the file simply does not match.
        return false;
    }
}

}  // namespace velta::views

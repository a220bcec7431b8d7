// Texts of the parse errors.
#include "Result.h"

namespace velta {

// Gives each parse error a fixed text, which Result::reason() falls back on when no reason came
// with the error; a value outside the enum gets "unknown error".
const char* ParseErrorText(ParseError error) {
    switch (error) {
    case ParseError::Truncated: return "the structure is cut short";
    case ParseError::BadSignature: return "the signature does not match";
    case ParseError::BadGeometry: return "the sizes do not describe a volume";
    case ParseError::Corrupt: return "the contents are inconsistent";
    case ParseError::ReadFailure: return "the device could not be read";
    }
    return "unknown error";
}

}  // namespace velta

// The one result type of parsers: a value, or the reason there is none.
#pragma once

#include <utility>
#include <variant>

namespace velta {

enum class ParseError {
    Truncated,     // the bytes end before the structure does
    BadSignature,  // not the structure asked for
    BadGeometry,   // sizes or counts that cannot describe a volume
    Corrupt,       // inconsistent contents: drop this record and carry on
    ReadFailure,   // the device failed to deliver the sectors
};

const char* ParseErrorText(ParseError error);

// Callers tell three outcomes apart: fine; corrupt (every error but ReadFailure: drop the record, count it, carry
// on); read failure (the device failed: the caller retries, skips the sector or stops).
constexpr bool IsReadFailure(ParseError error) { return error == ParseError::ReadFailure; }

template <typename T>
class Result {
public:
    Result(T value) : m_v(std::move(value)) {}
    // reason: a fixed text saying what failed, for a message or log line (the error's own text is generic).
    Result(ParseError error, const char* reason = nullptr) : m_v(Failure{error, reason}) {}

    bool ok() const { return std::holds_alternative<T>(m_v); }
    explicit operator bool() const { return ok(); }
    ParseError error() const { return std::get<Failure>(m_v).error; }
    // The reason given with the error, else the error's own text.
    const char* reason() const {
        const Failure& f = std::get<Failure>(m_v);
        return f.reason != nullptr ? f.reason : ParseErrorText(f.error);
    }
    T& value() { return std::get<T>(m_v); }
    const T& value() const { return std::get<T>(m_v); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    struct Failure {
        ParseError error;
        const char* reason;
    };
    std::variant<T, Failure> m_v;
};

// The outcome of a step that gives no value.
struct Done {};
using Status = Result<Done>;
inline Status Ok() { return Done{}; }

}  // namespace velta

// Names for parametrised cases, so ctest lists a case by what it tests instead of a dump of its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace velta::test {

// Letters and digits kept, every other character an underscore, as test names allow.
inline std::string CaseName(const std::string& text) {
    std::string name = text.empty() ? "empty" : text;
    for (char& c : name) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) c = '_';
    }
    return name;
}

// The case's own `name` field, or the parameter itself when it is a number or a text.
struct ParamName {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        if constexpr (requires { info.param.name; }) {
            return CaseName(std::string(info.param.name));
        } else if constexpr (std::is_arithmetic_v<P>) {
            return CaseName(std::to_string(info.param));
        } else {
            return CaseName(std::string(info.param));
        }
    }
};

}  // namespace velta::test

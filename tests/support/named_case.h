// Parameterised cases carry a `name`: it names each test, and a hidden friend
//     friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
// makes GoogleTest print the case by it instead of by its raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The test-name generator of such cases.
struct Case_name {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};

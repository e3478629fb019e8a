#pragma once
// A test program with helpers to put texts into its strings and to call
// string built-ins with plain numbers.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_program.h"

namespace jsfx::test {

// Ids of the test program's strings.
inline constexpr double literal_hello = 10000;
inline constexpr double literal_empty = 10001;
inline constexpr double literal_with_zero = 10002;  // "a\0b"
inline constexpr double named_first = 90000;
inline constexpr double temp_first = 190000;

class StringFixture : public ::testing::Test {
protected:
    TestProgram prog;

    void set(double id, std::string_view text) { *prog.get_writable_string(id) = std::string(text); }
    std::string text(double id) const {
        const std::string* s = prog.get_string(id);
        return s ? *s : std::string("<none>");
    }

    // Calls a built-in that takes one pointer per argument.
    template <typename F, typename... V>
    double call(F fn, V... values) {
        double args[] = {static_cast<double>(values)...};
        return [&]<size_t... I>(std::index_sequence<I...>) { return fn(prog, &args[I]...); }(
            std::index_sequence_for<V...>{});
    }

    // Calls a built-in that takes the argument count and an array of pointers.
    double call_n(double (*fn)(Program&, int, double* const*), std::vector<double> values) {
        std::vector<double*> pointers;
        for (double& v : values) pointers.push_back(&v);
        return fn(prog, static_cast<int>(pointers.size()), pointers.data());
    }
};

}  // namespace jsfx::test

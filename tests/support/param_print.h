// Readable test parameters. GoogleTest prints a parameter type it has no
// printer for as its raw bytes, and a program name (const char*) with its
// address. A test file says `using qxtest::PrintTo;` in the namespace of its
// parameter types; then a case with a `program` field prints as the program
// (and its `name` if it has one), one with a `name` field as its name, a pointer to either as what it points
// at, and a (program, case) pair as "program case".
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string_view>
#include <tuple>

namespace qxtest {

template <class T>
concept ProgramCase = requires(const T& c) {
    { c.program } -> std::convertible_to<std::string_view>;
};
template <class T>
concept NamedCase = !ProgramCase<T> && requires(const T& c) {
    { c.name } -> std::convertible_to<std::string_view>;
};

template <ProgramCase T>
void PrintTo(const T& c, std::ostream* os) {
    *os << c.program;
    if constexpr (requires { std::string_view(c.name); }) *os << ' ' << c.name;
}
template <NamedCase T>
void PrintTo(const T& c, std::ostream* os) {
    *os << c.name;
}
template <class T>
requires ProgramCase<T> || NamedCase<T>
void PrintTo(const T* c, std::ostream* os) { PrintTo(*c, os); }
template <class T>
void PrintTo(const std::tuple<const char*, T>& p, std::ostream* os) {
    *os << std::get<0>(p) << ' ';
    ::testing::internal::UniversalPrint(std::get<1>(p), os);
}

}  // namespace qxtest

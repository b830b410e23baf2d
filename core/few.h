// A short list of at most N values in a const instance record: the values
// and their number, counted from the initializer, so that no separate count
// field has to be kept in step. A list longer than N does not compile in a
// constant initializer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

template <class T, std::size_t N>
struct Few {
    T items[N]{};
    uint8_t count = 0;

    constexpr Few() = default;
    constexpr Few(std::initializer_list<T> values) {
        for (const T& x : values) items[count++] = x;
    }
    constexpr const T* begin() const { return items; }
    constexpr const T* end() const { return items + count; }
    constexpr const T& operator[](std::size_t i) const { return items[i]; }
    constexpr std::size_t size() const { return count; }
};

// Texts made of pieces, one after another. GCC 12 at -O3 takes a literal put
// before a std::string (or assigned over one) for an overlapping copy and
// warns with a false -Wrestrict; a string that only has each piece appended
// to it, as here, gives it nothing to warn about. Where "a" + b + "c" would
// warn, joined({"a", b, "c"}) says the same.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

std::string joined(std::initializer_list<std::string_view> pieces);

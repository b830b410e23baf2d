#include "core/joined.h"

std::string joined(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (const std::string_view p : pieces) size += p.size();
    std::string out;
    out.reserve(size);
    for (const std::string_view p : pieces) out.append(p);
    return out;
}

#include "core/programs.h"

void register_rows(const RegRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        far_register_flags(rows[i].seg, rows[i].off, rows[i].routine, rows[i].name, rows[i].flags);
    }
}

// Declarations of every routine that has a registration row, in namespace
// qx_rows. QX_ROUTINE defines its routine by the qualified name, which the
// compiler accepts only for a name declared here: a routine without a row
// does not compile, and a row without a routine does not link.
#pragma once

#include "core/cpu.h"

namespace qx_rows {
#define QX_ROW(prog, seg, off, name, flags, ...) void f_##prog##_##seg##_##off(CpuRegs*);
#include "core/programs/menu.def"
#include "core/programs/prolog.def"
#include "core/programs/sel.def"
#include "core/programs/stg1.def"
#include "core/programs/stg2.def"
#include "core/programs/stg3.def"
#include "core/programs/stg4.def"
#include "core/programs/stg5.def"
#include "core/programs/epilog.def"
#undef QX_ROW
}  // namespace qx_rows

using namespace qx_rows;

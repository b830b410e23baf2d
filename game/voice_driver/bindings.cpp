// The sound card vendor's voice-driver image that each program carries, one
// paragraph-aligned image per program, entered at its first byte. The image
// is never run: its entry is the native driver of host/voice.h, the memory
// driver in the select and stage programs and the disk driver in the menu,
// intro and ending. The runner registers the same entries at these
// addresses before the program's rows (it finds each image by its
// signature), so its registration is the one that takes effect; these rows
// keep each program's table whole and answer alike where no runner is.
#include "core/routine.h"
#include "host/voice.h"

QX_ROUTINE(menu, 0AB8, 0000) { ctvdsk_entry(r); }
QX_ROUTINE(prolog, 0CE2, 0000) { ctvdsk_entry(r); }
QX_ROUTINE(sel, 0C6C, 0000) { ctvoice_entry(r); }
QX_ROUTINE(stg1, 1433, 0000) { ctvoice_entry(r); }
QX_ROUTINE(stg2, 153D, 0000) { ctvoice_entry(r); }
QX_ROUTINE(stg3, 146E, 0000) { ctvoice_entry(r); }
QX_ROUTINE(stg4, 143A, 0000) { ctvoice_entry(r); }
QX_ROUTINE(stg5, 126D, 0000) { ctvoice_entry(r); }
QX_ROUTINE(epilog, 0B98, 0000) { ctvdsk_entry(r); }

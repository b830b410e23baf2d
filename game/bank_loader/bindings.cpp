// Each program's copy of bank_load_graphics: its row binds the family to the
// program's instance record.
#include <cstring>

#include "game/bank_loader/bank_loader.h"
#include "game/bank_loader/instances.h"

uint32_t bank_reads_first(const char* program, uint16_t mode) {
    for (const BankCopy* k : {&bank::kStg1, &bank::kStg2, &bank::kStg3, &bank::kStg4, &bank::kStg5, &bank::kSel}) {
        if (std::strcmp(k->program, program) != 0) continue;
        if (k->form == BankForm::kStage && mode == k->strings.second_mode) {
            return uint32_t{PatternBankEntry::kSize} * bank::kPatternImages;
        }
    }
    return 0;
}

// The bindings of the rows whose component is bank_loader.
#define QX_COPIES_bank_loader QX_COPIES_HERE
#include "core/programs/copies.h"

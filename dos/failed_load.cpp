#include "dos/failed_load.h"

#include <cstdio>

void (*dos_failed_load_hook)(const LoadFailure& failure) = nullptr;

void dos_say_failed_load(const LoadFailure& failure, bool leaving) {
    const char* const then = leaving ? "; leaving for the next program" : "";
    if (failure.kind == LoadFailureKind::kNoMusic) {
        std::fprintf(stderr, "qx: %s: sound device byte %u names no music file%s\n", failure.program,
                     unsigned{failure.device}, then);
        return;
    }
    std::fprintf(stderr, "qx: %s: cannot open the %s file \"%s\"%s\n", failure.program,
                 failure.kind == LoadFailureKind::kBankFile ? "bank" : "music", failure.file, then);
}

void dos_leaving_on_failed_load(const LoadFailure& failure) {
    if (dos_failed_load_hook) {
        dos_failed_load_hook(failure);
    } else {
        dos_say_failed_load(failure, true);
    }
}

#include "dos/failed_load.h"

#include <cstdio>

void (*dos_failed_load_hook)(const LoadFailure& failure, bool leaving) = nullptr;

namespace {

const char* kind_word(LoadFailureKind kind) {
    switch (kind) {
        case LoadFailureKind::kBankFile:
            return "bank";
        case LoadFailureKind::kPictureFile:
            return "picture";
        case LoadFailureKind::kMusicFile:
        case LoadFailureKind::kNoMusic:
            break;
    }
    return "music";
}

void on_failed_load(const LoadFailure& failure, bool leaving) {
    if (dos_failed_load_hook) {
        dos_failed_load_hook(failure, leaving);
    } else {
        dos_say_failed_load(failure, leaving);
    }
}

}  // namespace

void dos_say_failed_load(const LoadFailure& failure, bool leaving) {
    const char* const then = leaving ? "; leaving for the next program" : "";
    if (failure.kind == LoadFailureKind::kNoMusic) {
        std::fprintf(stderr, "qx: %s: sound device byte %u names no music file%s\n", failure.program,
                     unsigned{failure.device}, then);
        return;
    }
    std::fprintf(stderr, "qx: %s: cannot open the %s file \"%s\"%s\n", failure.program, kind_word(failure.kind),
                 failure.file, then);
}

void dos_leaving_on_failed_load(const LoadFailure& failure) { on_failed_load(failure, true); }

void dos_ending_on_failed_load(const LoadFailure& failure) { on_failed_load(failure, false); }

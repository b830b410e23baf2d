#include "dos/failed_load.h"

#include <cstdio>
#include <cstring>

#include "dos/dos_services.h"
#include "dos/program_files.h"
#include "host/platform.h"

void (*dos_failed_load_hook)(const LoadFailure& failure, bool leaving) = nullptr;

namespace {

const char* kind_word(LoadFailureKind kind) {
    switch (kind) {
        case LoadFailureKind::kBankFile:
            return "bank";
        case LoadFailureKind::kPictureFile:
            return "picture";
        case LoadFailureKind::kFontFile:
            return "font";
        case LoadFailureKind::kPaletteFile:
            return "palette";
        case LoadFailureKind::kScheduleFile:
            return "schedule";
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

// The line of a failure, ended by then.
void say(const LoadFailure& failure, const char* then) {
    if (failure.kind == LoadFailureKind::kNoMusic) {
        std::fprintf(stderr, "qx: %s: sound device byte %u names no music file%s\n", failure.program,
                     unsigned{failure.device}, then);
        return;
    }
    const char* const kind = kind_word(failure.kind);
    switch (failure.fault) {
        case FileFault::kNotOpened:
            std::fprintf(stderr, "qx: %s: cannot open the %s file \"%s\"%s\n", failure.program, kind, failure.file,
                         then);
            return;
        case FileFault::kEmpty:
            std::fprintf(stderr, "qx: %s: the %s file \"%s\" is empty%s\n", failure.program, kind, failure.file, then);
            return;
        case FileFault::kCut:
            break;
    }
    std::fprintf(stderr, "qx: %s: the %s file \"%s\" could not be read whole%s\n", failure.program, kind, failure.file,
                 then);
}

// The part of the game that a program plays, to begin a sentence: "Stage 1",
// "The stage select".
std::string part_of_game(const char* program) {
    for (const ProgramFile* row = g_progs; row->program; ++row) {
        if (std::strcmp(row->program, program) != 0) continue;
        std::string role = row->role;
        if (role.compare(0, 6, "stage ") == 0 && role.size() > 6 && role[6] >= '0' && role[6] <= '9') {
            role[0] = 'S';
            return role;
        }
        return "The " + role;
    }
    return program;
}

// What is wrong with the file, after its name.
std::string file_state(const LoadFailure& failure) {
    switch (failure.fault) {
        case FileFault::kNotOpened: {
            char host[kHostPathSize];
            if (dos_resolve(failure.file, host, sizeof host, 1) != 0) return "is missing from the game folder";
            return "in the game folder cannot be read";
        }
        case FileFault::kEmpty:
            return "in the game folder is empty";
        case FileFault::kCut:
            break;
    }
    return "in the game folder is cut short";
}

void tell_player(const LoadFailure& failure, bool playing_on) {
    const std::string text = dos_failed_load_notice(failure, playing_on);
    if (!text.empty()) platform_notice(text.c_str());
}

}  // namespace

void dos_say_failed_load(const LoadFailure& failure, bool leaving) {
    say(failure, leaving ? "; leaving for the next program" : "");
    if (leaving) tell_player(failure, false);
}

void dos_leaving_on_failed_load(const LoadFailure& failure) { on_failed_load(failure, true); }

void dos_ending_on_failed_load(const LoadFailure& failure) { on_failed_load(failure, false); }

void dos_playing_on_without(const LoadFailure& failure) {
    say(failure, "; playing on");
    tell_player(failure, true);
}

std::string dos_failed_load_notice(const LoadFailure& failure, bool playing_on) {
    const std::string todo = " import your DOS copy of the game again in the launcher.";
    const std::string part = part_of_game(failure.program);
    const std::string file = std::string("its file ") + (failure.file ? failure.file : "") + " " + file_state(failure);
    if (playing_on && failure.kind == LoadFailureKind::kScheduleFile) {
        const char* const what = failure.fault == FileFault::kCut ? " plays on with part of its enemy schedule: "
                                                                  : " plays on without its enemy schedule: ";
        return part + what + file + ". To play it whole," + todo;
    }
    if (!playing_on && failure.kind == LoadFailureKind::kBankFile) {
        return part + " cannot be played: " + file + ", so the game goes on without it. To play it," + todo;
    }
    return "";
}

// Whether this build checks for leaks (AddressSanitizer, whose
// LeakSanitizer looks for them at exit), and a scope whose allocations it
// passes over.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_LEAK_CHECKED 1
#endif
#endif

#ifdef QX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace qxtest {

#ifdef QX_LEAK_CHECKED
inline constexpr bool kLeaksChecked = true;
#else
inline constexpr bool kLeaksChecked = false;
#endif

// While it lives, the blocks this thread allocates are never reported as
// leaks: for the losses of a library that no suppression can tell from
// ours, around the calls that lose them and nothing more.
class LeaksUnchecked {
public:
    LeaksUnchecked() {
#ifdef QX_LEAK_CHECKED
        __lsan_disable();
#endif
    }
    ~LeaksUnchecked() {
#ifdef QX_LEAK_CHECKED
        __lsan_enable();
#endif
    }
    LeaksUnchecked(const LeaksUnchecked&) = delete;
    LeaksUnchecked& operator=(const LeaksUnchecked&) = delete;
};

}  // namespace qxtest

// Whether this build checks for data races (ThreadSanitizer, the test
// command's race pass, with scripts/tsan.supp).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QX_RACES_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QX_RACES_CHECKED 1
#endif
#endif

// The write-all loop of the program's file writers (the picture writer, the
// import): one write call may take fewer bytes than it was given.
#pragma once

#include <cstddef>

// Writes all size bytes to fd, going on after a short write or an
// interruption: 0, or the errno of the write that failed (EIO for one that
// wrote nothing).
int fd_write_all(int fd, const void* data, size_t size);

/* Loaded with LD_PRELOAD by bench/flush: the program's flushes, and the early writing it starts,
 * return at once, as if the data had reached the disk, so what they cost shows as the difference
 * in wall time. */
#define _GNU_SOURCE
#include <fcntl.h>

int fsync(int fd)
{
    (void)fd;
    return 0;
}

int fdatasync(int fd)
{
    (void)fd;
    return 0;
}

int sync_file_range(int fd, off_t offset, off_t nbytes, unsigned int flags)
{
    (void)fd;
    (void)offset;
    (void)nbytes;
    (void)flags;
    return 0;
}

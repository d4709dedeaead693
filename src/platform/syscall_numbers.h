// System calls newer than some C libraries we build against, and their
// flags: glibc 2.31's headers (Debian 11, where the shipped stub is built)
// know neither openat2 nor close_range. The kernel's own headers may;
// otherwise the numbers are x86-64's. Calling them through syscall() keeps
// the stub from needing a newer C library than the machine it lands on.
#pragma once

#include <sys/syscall.h>

#if defined(__x86_64__)
#ifndef __NR_close_range
#define __NR_close_range 436
#endif
#ifndef __NR_openat2
#define __NR_openat2 437
#endif
#endif

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

#if !defined(SYS_close_range) && defined(__NR_close_range)
#define SYS_close_range __NR_close_range
#endif
#if !defined(SYS_openat2) && defined(__NR_openat2)
#define SYS_openat2 __NR_openat2
#endif

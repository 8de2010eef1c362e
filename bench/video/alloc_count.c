// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* Counts heap allocations made while counting is switched on, for the allocations-per-frame figure.
   Interposes the C allocator of the whole process (Qt and libstdc++ allocate through it). */
#include <stdatomic.h>
#include <stddef.h>

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void __libc_free(void *);

atomic_int bench_alloc_counting;
atomic_long bench_alloc_count;
atomic_long bench_alloc_bytes;

static void note(size_t n)
{
    if (atomic_load_explicit(&bench_alloc_counting, memory_order_relaxed)) {
        atomic_fetch_add_explicit(&bench_alloc_count, 1, memory_order_relaxed);
        atomic_fetch_add_explicit(&bench_alloc_bytes, (long)n, memory_order_relaxed);
    }
}

void *malloc(size_t n)
{
    note(n);
    return __libc_malloc(n);
}

void *calloc(size_t a, size_t b)
{
    note(a * b);
    return __libc_calloc(a, b);
}

void *realloc(void *p, size_t n)
{
    note(n);
    return __libc_realloc(p, n);
}

void free(void *p)
{
    __libc_free(p);
}

/*
 * Sets glibc malloc's mapping threshold and trims its free memory on request.
 */
#include "common/HeapPolicy.h"

#include <malloc.h>

namespace HeapPolicy {

void Apply() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

void GiveBackFreed() {
    malloc_trim(0);
}

} // namespace HeapPolicy

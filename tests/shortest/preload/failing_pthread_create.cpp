// Preloaded into a run by the tests: every thread creation fails, as it does
// when the process is at its thread or memory limit.

#include <cerrno>

// Declared with untyped pointers rather than through <pthread.h>, whose
// declaration carries attributes a definition may not repeat; the symbol is
// all that counts for the preload.
extern "C" int pthread_create(void*, const void*, void* (*)(void*), void*) { return EAGAIN; }

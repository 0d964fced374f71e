#include "frame/spin_lock.h"

#include "platform/platform.h"

#if defined(GIFFLT_HELGRIND)
#include <valgrind/helgrind.h>
#endif

// The lock is held when the increment yields 1; otherwise the increment is
// taken back and the acquisition tried again at once, without sleeping.
void AcquireSpinLock(SpinLock* lock) {
    while (PlatformAtomicIncrement(&lock->word) != 1) PlatformAtomicDecrement(&lock->word);
#if defined(GIFFLT_HELGRIND)
    ANNOTATE_RWLOCK_ACQUIRED(lock, 1);
#endif
}

void ReleaseSpinLock(SpinLock* lock) {
#if defined(GIFFLT_HELGRIND)
    ANNOTATE_RWLOCK_RELEASED(lock, 1);
#endif
    PlatformAtomicDecrement(&lock->word);
}

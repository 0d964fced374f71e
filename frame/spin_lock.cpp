#include "frame/spin_lock.h"

#include "platform/platform.h"

#if defined(GIFFLT_HELGRIND)
#include <valgrind/drd.h>
#endif

// The lock is held when the increment yields 1; otherwise the increment is
// taken back and the acquisition tried again, without sleeping, as soon as the
// word reads free. Retrying the increment at once would keep the word above 1
// for as long as several threads contend, and none would ever get the lock.
//
// For valgrind's thread checker the lock is described as a reader-writer lock
// held for writing.
void AcquireSpinLock(SpinLock* lock) {
    while (PlatformAtomicIncrement(&lock->word) != 1) {
        PlatformAtomicDecrement(&lock->word);
        while (lock->word != 0) {
        }
    }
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

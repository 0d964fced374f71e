// The module's two spin locks: a lock word raised by an atomic increment.
// Whoever holds both takes settingsLock first and registryLock second.
#ifndef GIFFLT_SPIN_LOCK_H
#define GIFFLT_SPIN_LOCK_H

#include <stdint.h>

struct SpinLock {
    volatile int32_t word;
};

void AcquireSpinLock(SpinLock* lock);
void ReleaseSpinLock(SpinLock* lock);

#endif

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

// Holds a lock from its declaration to the end of the scope. Release lets it
// go early (before a call that takes the lock itself), Acquire takes it again.
class HeldSpinLock {
public:
    explicit HeldSpinLock(SpinLock* lock) : lock_(lock) { AcquireSpinLock(lock_); }
    HeldSpinLock(const HeldSpinLock&) = delete;
    HeldSpinLock& operator=(const HeldSpinLock&) = delete;
    ~HeldSpinLock() { Release(); }

    void Release() {
        if (held_) ReleaseSpinLock(lock_);
        held_ = false;
    }
    void Acquire() {
        if (!held_) AcquireSpinLock(lock_);
        held_ = true;
    }

private:
    SpinLock* lock_;
    bool held_ = true;
};

#endif

// The module entry's own state, for tests that drive DllMain themselves and
// must leave the count of process attaches as they found it.
#ifndef GIFFLT_ENTRY_POINTS_H
#define GIFFLT_ENTRY_POINTS_H

#include <stdint.h>

// Process attaches not yet matched by a process detach.
int32_t ModuleAttachCount();

#endif

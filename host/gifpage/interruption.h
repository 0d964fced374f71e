// What gifpage undoes when it is interrupted (SIGINT, SIGTERM): the
// temporary files it is writing are removed before it ends, so that an
// interrupted command leaves no half-written file behind.
#ifndef GIFPAGE_INTERRUPTION_H
#define GIFPAGE_INTERRUPTION_H

#include <string>

void InstallInterruptionHandlers();

// A temporary file to remove on interruption while it is listed. Returns
// the slot to give back to Unlist, or -1 when every slot is taken.
int ListTemporaryFile(const std::string& name);
void UnlistTemporaryFile(int slot);

#endif

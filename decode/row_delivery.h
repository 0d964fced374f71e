// Handing rows to the host: the row flags, the order of an interlaced page's
// stored rows, and the row callback's answer.
#ifndef GIFFLT_ROW_DELIVERY_H
#define GIFFLT_ROW_DELIVERY_H

#include <stdint.h>

#include "frame/host_records.h"

// Flags of a delivered row: ROW_FLAG_DATA always, ROW_FLAG_FIRST on row 0,
// ROW_FLAG_LAST on the last row delivered.
int32_t RowFlags(int32_t rowNumber, bool lastDelivery);

// Calls the host's row callback for one row; returns its result.
int32_t DeliverRow(const LoadRequest* request, uint8_t* row, int32_t rowNumber, int32_t flags);

// The rows of a page in stored order: top to bottom, or the four passes of an
// interlaced page (every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1).
struct StoredRowOrder {
    bool interlaced;
    int32_t height;
    int32_t row;   // the image row the current stored row holds
    int32_t pass;  // 0 to 3
};

// Starts at stored row 0; false when the page has no rows.
bool FirstStoredRow(StoredRowOrder* order, bool interlaced, int32_t height);
// Moves to the next stored row; false after the last.
bool NextStoredRow(StoredRowOrder* order);

#endif

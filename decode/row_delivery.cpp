/*
 * Steps through a page's rows in stored order and passes rows with their flags to the host's
 * callback. FirstStoredRow must fill the order record before NextStoredRow moves it on, and both
 * report whether a row exists.
 */
#include "decode/row_delivery.h"

namespace {

const int32_t PASS_START[4] = {0, 4, 2, 1};
const int32_t PASS_STEP[4] = {8, 8, 4, 2};

}  // namespace

int32_t RowFlags(int32_t rowNumber, bool lastDelivery) {
    int32_t flags = ROW_FLAG_DATA;
    if (rowNumber == 0) flags |= ROW_FLAG_FIRST;
    if (lastDelivery) flags |= ROW_FLAG_LAST;
    return flags;
}

int32_t DeliverRow(const LoadRequest* request, uint8_t* row, int32_t rowNumber, int32_t flags) {
    return request->rowCallback(request->fileInfo, request->bitmap, row, flags, rowNumber, 1,
                                request->callbackUserData);
}

bool FirstStoredRow(StoredRowOrder* order, bool interlaced, int32_t height) {
    order->interlaced = interlaced;
    order->height = height;
    order->row = 0;
    order->pass = 0;
    return height > 0;
}

bool NextStoredRow(StoredRowOrder* order) {
    int32_t step = order->interlaced ? PASS_STEP[order->pass] : 1;
    // Comparing the rows left with the step keeps row below height. An interlaced page of height 5
    // gives rows 0, 4, 2, 1, 3.
    if (order->height - order->row > step) {
        order->row += step;
        return true;
    }
    if (!order->interlaced) return false;
    // A pass whose start lies at or beyond the last row has no rows.
    while (order->pass < 3) {
        order->pass += 1;
        order->row = PASS_START[order->pass];
        if (order->row < order->height) return true;
    }
    return false;
}

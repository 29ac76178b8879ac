#include "functions/series.h"

series_frame series_frame_of(time_t start, time_t end, unsigned long step)
{
    series_frame frame{0, step, 0};
    // Unsigned arithmetic: defined on every input; the first key wraps only when there
    // are no rows to key.
    frame.first = static_cast<zend_long>(static_cast<uint64_t>(start) + step);
    if (step == 0 || end <= start) {
        return frame;
    }
    uint64_t span = static_cast<uint64_t>(end) - static_cast<uint64_t>(start);
    uint64_t rows = span / step;
    // A frame this long could never be held; the engine refuses such an array anyway.
    frame.rows = rows > HT_MAX_SIZE ? HT_MAX_SIZE : static_cast<size_t>(rows);
    return frame;
}

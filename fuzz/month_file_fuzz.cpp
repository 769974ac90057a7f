// month.dat of arbitrary bytes: every name read stays within the line's bounds (3 and 15
// characters), and every date style that shows names stays within the output text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "client/core/date_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static DateFormat dates; // no roots set: no file is read or written
    dates.ReadMonthText(std::string_view(reinterpret_cast<const char *>(data), size));
    for (int month = 1; month <= 12; ++month) {
        if (dates.ShortMonthName(month).size() > 3 || dates.LongMonthName(month).size() > 15)
            __builtin_trap();
    }
    for (int style : {3, 4, 7, 8, 13, 24, 28}) {
        dates.SaveDisplayStyles(style, 0);
        for (const char *date : {"20240115", "20241231", "20240600", "99991399"})
            if (std::strlen(dates.FormatDate(date)) > 31) __builtin_trap();
    }
    return 0;
}

// Amount texts of the cash library (stored "202" and "218" fields, fee-table values): any text
// is either refused or read as hundredths; every amount read survives its stored form, and a
// day count times a positive rate stays positive.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/circulation/csh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    if (text.find('\0') != std::string::npos) return 0;
    CshCents cents = 0;
    if (!CSH_ParseCents(text.c_str(), &cents)) {
        if (cents != 0) __builtin_trap();
    } else if (cents > -(CshCents{1} << 60) && cents < (CshCents{1} << 60)) {
        CshCents back = 0;
        if (!CSH_ParseCents(CSH_CentsText(cents).c_str(), &back) || back != cents) __builtin_trap();
    }
    CshCents fine = 0;
    if (CSH_DaysTimesRate(1000, text.c_str(), &fine) && cents > 0 && cents < (CshCents{1} << 40) &&
        fine <= 0)
        __builtin_trap();
    return 0;
}

// Hand-written steps of the order log, budget and vendor codecs (tables/orderlog.tab).
#include <cstring>

#include "server/codecs/gen/orderlog.h"
#include "server/foundation/ifc.h"

constexpr int kYears = 100;
constexpr int kYearWidth = 4;

// C0524's years: the reply carries the array's entries up to the first 0; a front end reads
// four-digit entries until the data ends, a 0 or the array is full. A front end's request
// carries all 100 (zeros), so that the fields behind a short reply read as 0.
int C0524_Years(int op, int32_t &counter, char *&cursor, C0524Message *msg, int flag) {
    switch (op) {
    case CDC_OP_PUT:
        for (int i = 0; i < kYears && (flag == 1 || msg->budget_years[i] != 0); ++i)
            IFC_PutInt(counter, cursor, kYearWidth, msg->budget_years[i]);
        break;
    case CDC_OP_GET:
        for (int i = 0; flag == 1 && i < kYears && counter >= kYearWidth; ++i) {
            int32_t year = 0;
            IFC_GetInt(counter, cursor, kYearWidth, year);
            if (year == 0) break;
            msg->budget_years[i] = year;
        }
        break;
    case CDC_OP_INI:
        std::memset(msg->budget_years, 0, sizeof msg->budget_years);
        break;
    default:
        break;
    }
    return 0;
}

void IFC_IniC0526(C0526Message *msg) {
    CDC_Ini(CDC_DescC0526, msg);
    std::strcpy(msg->action_date, "00000000");
}

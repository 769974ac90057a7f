// Server context: reset for a new set-up and the defaults of the limits.
#include "server/dictionary/ctx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "server/foundation/dat.h"

namespace {

// 2026-03-04 12:00 local time.
time_t fixed_clock() {
    // tm_year counts from 1900 and tm_mon from 0, so 2 means March. With tm_isdst at -1, mktime
    // works out daylight saving itself, and noon keeps the date clear of any shift by an hour.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(ServerContext, ClearResetsEverythingForANewSetUp) {
    ServerContext ctx;
    // Every byte gets a nonzero pattern first, so a field that CTX_Clear left out would show up
    // below instead of passing as zero by chance.
    std::memset(&ctx, 0x5A, sizeof ctx);
    // The start date comes from this clock, which makes 20260304 (year, month, day as one number)
    // predictable. The clock is global and is set back right after the call.
    DAT_SetClock(fixed_clock);
    CTX_Clear(&ctx);
    DAT_SetClock(nullptr);
    EXPECT_EQ(ctx.initialised, 0);
    EXPECT_EQ(ctx.config_set, 0);
    EXPECT_EQ(ctx.start_date, 20260304);
    // This field and quick_link do not start at zero, so filling the context with zeros would not
    // be enough.
    EXPECT_EQ(ctx.end_user_id, -1);
    EXPECT_EQ(ctx.quick_link, 1);
    EXPECT_EQ(ctx.user_table.loaded, 0);
    EXPECT_EQ(ctx.message_table.loaded, 0);
    EXPECT_EQ(ctx.text_table.loaded, 0);
    EXPECT_EQ(ctx.data_dict.open, 0);
    EXPECT_EQ(ctx.appl_dict.open, 0);
    EXPECT_EQ(ctx.current_user, nullptr);
    EXPECT_EQ(ctx.message_language, nullptr);
    EXPECT_EQ(ctx.current_pool, nullptr);
    EXPECT_EQ(ctx.current_file, nullptr);
    EXPECT_EQ(ctx.current_record, nullptr);
    EXPECT_EQ(ctx.batch_params, nullptr);
    EXPECT_STREQ(ctx.sublibrary, "");
    EXPECT_STREQ(ctx.default_sublibrary, "");
    EXPECT_STREQ(ctx.date_template, "");
    EXPECT_STREQ(ctx.client_address, "");
    EXPECT_EQ(ctx.batch_date_form, 0);
    EXPECT_EQ(ctx.list_record_no, 0);
    EXPECT_EQ(ctx.list_record_count, 0);
    EXPECT_EQ(ctx.max_rec_len, 0);
}

TEST(ServerContext, LimitsThatAreZeroTakeTheirDefaults) {
    ServerContext ctx{};
    // Zero counts as "not set". These two values are given beforehand and must come through
    // unchanged, while the zero fields around them are filled.
    ctx.max_fld_len = 9000;
    ctx.max_edt_stk = 3;
    CTX_LimitDefaults(&ctx);
    EXPECT_EQ(ctx.max_rec_len, 50000);
    EXPECT_EQ(ctx.max_fld_len, 9000);
    EXPECT_EQ(ctx.max_trm_len, 256);
    EXPECT_EQ(ctx.max_qry_len, 500);
    EXPECT_EQ(ctx.max_results, 10000);
    EXPECT_EQ(ctx.max_sets, 5000);
    EXPECT_EQ(ctx.max_ret_time, 120);
    EXPECT_EQ(ctx.max_scan_cnt, 100000);
    EXPECT_EQ(ctx.max_aspects, 100);
    EXPECT_EQ(ctx.max_edt_stk, 3);
    EXPECT_EQ(ctx.idx_buf_len, 10000);
    EXPECT_EQ(ctx.ret_buf_len, 2048);
    EXPECT_EQ(sizeof ctx.sublibrary, 12u);
    EXPECT_EQ(sizeof ctx.date_template, 24u);
    EXPECT_EQ(sizeof ctx.client_address, 24u);
}

TEST(ServerContext, ClearKeepsWhatTheRequestContextHoldsForTheModulesAbove) {
    char target[4];
    // The window limits target to 4 bytes, so a check for 5 fails as long as it is open. Had
    // CTX_Clear dropped the window, that check would succeed, as it does after the close at the
    // end.
    IfcWindow outer = IFC_OpenWindow(target, sizeof target); // in COMM's request context
    // The slot is only compared as an address and never read through, so any pointer serves.
    auto *slot = reinterpret_cast<ConnectionSlot *>(target);
    COMM.slot = slot;
    CTX_Clear(&COMM);
    EXPECT_FALSE(IFC_Room(target, 5)) << "the open window stays open";
    EXPECT_EQ(COMM.slot, slot);
    COMM.slot = nullptr;
    EXPECT_TRUE(IFC_CloseWindow(outer));
    EXPECT_TRUE(IFC_Room(target, 5));
}

TEST(ServerContext, TheProcessRecordStartsEmpty) {
    // This holds only while other tests in the same process leave these fields of COMM as they
    // found them.
    EXPECT_EQ(COMM.initialised, 0);
    EXPECT_EQ(COMM.data_dict.open, 0);
    EXPECT_EQ(COMM.data_dict.pools, nullptr);
}

} // namespace

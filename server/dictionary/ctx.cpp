// The server context record and its reset.
#include "server/dictionary/ctx.h"

#include <cstdlib>

#include "server/foundation/dat.h"

ServerContext COMM{};

namespace {
// The field writers keep their window in the request context from the start of the process.
const bool windowBound = (IFC_BindWindow(&COMM.write_window), true);
} // namespace

void CTX_Clear(ServerContext *ctx) {
    // What the request context keeps for the modules above (the writers' window, the slot, the
    // report output) is theirs, not the set-up's: it stays.
    IfcWindow window = ctx->write_window;
    ConnectionSlot *slot = ctx->slot;
    XprtState *report = ctx->report;
    *ctx = ServerContext{};
    ctx->write_window = window;
    ctx->slot = slot;
    ctx->report = report;
    ctx->end_user_id = -1;
    ctx->quick_link = 1;
    ctx->start_date = static_cast<int32_t>(std::atol(DAT_Sysdate("YYYYMMDD")));
}

namespace {
template <class T> void fill(T &limit, T value) {
    if (limit == 0) limit = value;
}
} // namespace

void CTX_LimitDefaults(ServerContext *ctx) {
    fill(ctx->max_rec_len, CTX_MAX_REC_LEN);
    fill(ctx->max_fld_len, CTX_MAX_FLD_LEN);
    fill(ctx->max_trm_len, CTX_MAX_TRM_LEN);
    fill(ctx->max_qry_len, CTX_MAX_QRY_LEN);
    fill(ctx->max_results, CTX_MAX_RESULTS);
    fill(ctx->max_sets, CTX_MAX_SETS);
    fill(ctx->max_ret_time, CTX_MAX_RET_TIME);
    fill(ctx->max_scan_cnt, CTX_MAX_SCAN_CNT);
    fill(ctx->max_aspects, CTX_MAX_ASPECTS);
    fill(ctx->max_edt_stk, CTX_MAX_EDT_STK);
    fill(ctx->idx_buf_len, CTX_IDX_BUF_LEN);
    fill(ctx->ret_buf_len, CTX_RET_BUF_LEN);
}

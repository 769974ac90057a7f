// The start-up of each program kind: after Server's and Console's no hook of the lower
// libraries' tables still answers "not there", while the kinds that call Server for all their
// work fill only the client calls'; the program's forms of the batch services are its own,
// and every service a kind lacks is one of the table with its reason.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/batch/bat_serials.h"
#include "server/core/client/clt.h"
#include "server/core/req.h"
#include "server/core/srv.h"
#include "server/core/srv_jobline.h"
#include "server/frame/svc.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/program_log.h"
#include "server/interchange/catalogue/catconv.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/hooks.h"
#include "server/services/util/rdr.h"
#include "server/services/upd_svc.h"
#include "server/startup/startup.h"

namespace {

// The hook tables as the libraries start, before any start-up: taken when the test program
// starts (every table is constant-initialised).
struct Tables {
    RecordHooks record;
    UtlBorrowerHooks borrowers;
    BatchServices batch;
};

Tables current() { return {REC_HOOKS, *UTL_BorrowerHooks(), BAT_Services}; }

const Tables pristine = current();

// Every hook of every table with whether it is still the library's own "not there" answer.
std::vector<std::pair<std::string, bool>> walk() {
    const Tables now = current();
    const RecordHooks &r = now.record, &d = pristine.record;
    const UpdMergeHooks *merge = UPD_MergeHooks();
    std::vector<std::pair<std::string, bool>> hooks = {
        // The consortium trigger is the system set-up's (SYS_INI), in every program.
        {"record: publishing trigger", r.publishing_trigger == d.publishing_trigger},
        {"record: script handle", r.script_handle == d.script_handle},
        {"record: script run", r.script_execute == d.script_execute},
        {"record: XSLT start", r.xslt_start == d.xslt_start},
        {"record: XSLT end", r.xslt_end == d.xslt_end},
        {"record: XSLT transform", r.xslt_transform == d.xslt_transform},
        {"record: cover lookup", r.cover_lookup == d.cover_lookup},
        {"record: object address", r.object_url == d.object_url},
        {"record: object permission", r.object_perm == d.object_perm},
        {"dictionary: script close", GEN_ScriptCloseHook == nullptr},
        {"conversion: test file", CNV_HOOKS.write_test == nullptr},
        {"update rules: conversion", UPD_ConvertHook() == nullptr},
        {"update rules: merge open", merge->open == nullptr},
        {"update rules: merge record", merge->record == nullptr},
        {"update rules: merge close", merge->close == nullptr},
        {"exchange: ZIZ runner", IMEX_ZizRunner() == nullptr},
        {"catalogue files: transliteration", CNV_CatTranslator() == nullptr},
        {"borrowers: search", now.borrowers.find_borrower == pristine.borrowers.find_borrower},
        {"borrowers: local record", now.borrowers.new_permission == pristine.borrowers.new_permission},
        {"batch: shutdown setter", now.batch.set_shutdown == pristine.batch.set_shutdown},
        {"batch: application", now.batch.application == pristine.batch.application},
        {"batch: session", now.batch.session_id == pristine.batch.session_id},
        {"batch: ZIZ database built-ins", now.batch.ziz_database == pristine.batch.ziz_database},
        {"batch: order status", BAT_AcqServices.set_order_stat == nullptr},
        {"batch: expected arrival", BAT_AcqServices.set_new_eda == nullptr},
        {"batch: order log", BAT_AcqServices.order_log == nullptr},
        {"batch: budget", BAT_AcqServices.get_budget == nullptr},
        {"batch: posting", BAT_AcqServices.post == nullptr},
        {"batch: claim count", BAT_Serials.claim_count == nullptr},
        {"batch: claim level", BAT_Serials.set_claim_level == nullptr},
        {"batch: next claim date", BAT_Serials.next_claim_date == nullptr},
        {"batch: binding volumes", BAT_Serials.binding_volumes == nullptr},
        {"core: shutdown job line", SRV_JobLineWriter() == nullptr},
        {"client: log", CLT_Services.log == nullptr},
        {"client: application", CLT_Services.application == nullptr},
    };
    // One request code of each handler library: common, circulation, serials, cataloguing,
    // orders and invoices.
    for (const char *code : {"C0101", "C0441", "C0302", "C0202", "C0501", "C0512"}) {
        const ServiceEntry *row = REQ_FindEntry(code);
        hooks.push_back({std::string("dispatch: ") + code, row == nullptr || REQ_Handler(row) == nullptr});
    }
    return hooks;
}

std::string stillNotThere() {
    std::string out;
    for (const auto &[name, missing] : walk())
        if (missing) out += name + "\n";
    return out;
}

TEST(StartUp, BeforeItEveryHookAnswersNotThereAndAfterItNone) {
    // The walk sees the tables: before any start-up every hook is the library's own.
    for (const auto &[name, missing] : walk())
        EXPECT_TRUE(missing) << name << " is filled before the start-up";
    // The kinds that call Server for all their work fill only the client calls' table.
    STARTUP_Kiosk();
    STARTUP_Replier();
    STARTUP_Web();
    for (const auto &[name, missing] : walk())
        EXPECT_EQ(missing, name.rfind("client: ", 0) != 0) << name;
    for (StartupProgram program : {StartupProgram::Console, StartupProgram::Server}) {
        STARTUP_Install(program);
        EXPECT_EQ(stillNotThere(), "") << "program " << static_cast<int>(program);
    }
}

TEST(StartUp, EachProgramHasItsOwnFormsOfTheBatchServices) {
    SVC_ResetShutdown();
    STARTUP_Console();
    // Console: DOWN and SETSHUT change nothing, calls name "BAT", there is no session.
    EXPECT_STREQ(BAT_Services.set_shutdown("01:00", ""), "01:00");
    EXPECT_STREQ(BAT_Services.set_shutdown("DOWN", ""), "DOWN");
    EXPECT_EQ(SVC_GetState(), SVC_RUNNING);
    EXPECT_STREQ(BAT_Services.application(), "BAT");
    EXPECT_EQ(BAT_Services.session_id(), nullptr);
    EXPECT_STREQ(CLT_Services.application(), "BAT");
    EXPECT_EQ(CLT_Services.log, &BAT_MsgLog);
    STARTUP_Replier();
    // Replier runs no batch job: its calls name "Z39" and log into the program's log; the
    // batch services stay as they were.
    EXPECT_STREQ(BAT_Services.application(), "BAT");
    EXPECT_STREQ(CLT_Services.application(), "Z39");
    EXPECT_EQ(CLT_Services.log, &PLOG_Log);
    STARTUP_Server();
    // Server: the core's schedule, and the application and session of the request in
    // progress (none here).
    EXPECT_EQ(BAT_Services.set_shutdown, &SVC_SetShutdown);
    EXPECT_EQ(BAT_Services.application, &SRV_GetApplication);
    EXPECT_EQ(BAT_Services.session_id, &SRV_GetSessionId);
    EXPECT_EQ(BAT_Services.application(), nullptr);
    EXPECT_EQ(CLT_Services.application, &SRV_GetApplication);
    EXPECT_EQ(CLT_Services.log, &BAT_MsgLog);
    STARTUP_Kiosk();
    // Kiosk: calls to Server name "SIP" and log into the program's log.
    EXPECT_EQ(BAT_Services.application, &SRV_GetApplication);
    EXPECT_STREQ(CLT_Services.application(), "SIP");
    EXPECT_EQ(CLT_Services.log, &PLOG_Log);
}

TEST(StartUp, EveryLackedServiceIsOneOfTheTableWithItsReason) {
    // What each kind installs: Server and Console everything (Console's jobs get every
    // service Server gives), Farlink all but the registrations of the handlers its own table
    // calls, the kinds that call Server for all their work only the shared rows.
    struct Kind {
        StartupProgram program;
        std::set<std::string> installed; // empty: every service
        int lacked;                      // for the kinds that install every service but some
    };
    const std::set<std::string> calls = {"client calls to another server", "test clock"};
    const Kind kinds[] = {
        {StartupProgram::Server, {}, 0},
        {StartupProgram::Console, {}, 0},
        {StartupProgram::Farlink, {}, 4},
        {StartupProgram::Kiosk, calls, 0},
        {StartupProgram::Replier, calls, 0},
        {StartupProgram::Web, {"test clock"}, 0},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind.program));
        EXPECT_EQ(STARTUP_UnknownLack(kind.program), "");
        std::set<std::string> names;
        int lacked = 0;
        for (const StartupService &s : STARTUP_Services(kind.program)) {
            EXPECT_FALSE(s.name.empty());
            EXPECT_TRUE(names.insert(s.name).second) << s.name << " twice";
            lacked += s.lacks.empty() ? 0 : 1;
            if (!kind.installed.empty())
                EXPECT_EQ(s.lacks.empty(), kind.installed.count(s.name) == 1) << s.name;
        }
        if (kind.installed.empty()) EXPECT_EQ(lacked, kind.lacked);
    }
}

} // namespace

/*
 * Prepares what the dialog tests need around them: lines for the fixed-column text tables, data
 * and scripts for the demo Server, and a headless user interface. A test class derives from
 * HeadlessDialogsTest, whose SetUp builds the interface anew for each test and whose TearDown
 * turns message boxes that were unexpected or missing into failures. The other functions stand
 * alone and are called from a suite's set-up or a test's body.
 */
#include "client/dialogs/testing/tests/dialogs_server_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/requests/patron_requests.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "server/requests/wire/demo_runtime.h"

std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    // Pads a short name and cuts a long one, so the text starts at offset 41 either way.
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

std::string TitledMessageLine(const std::string &title, const std::string &id, const std::string &buttons,
                              const std::string &text) {
    std::string s = id;
    s.resize(30, ' ');
    std::string t = title;
    t.resize(20, ' ');
    std::string b = buttons;
    b.resize(6, ' ');
    // Offsets from 0: name 0, title 31, buttons 52, the letter 58, text 60.
    return s + " " + t + " " + b + (buttons == "YN" ? "Q " : "I ") + text + "\n";
}

void InstallColumnTable() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/tab_col.dat");
    std::ofstream(BuildInstallCommonPath({"tab", "eng", "tab_col.dat"})) << in.rdbuf();
}

bool AddRecordCheck(DemoRuntime &runtime, const std::string &body) {
    std::ofstream(runtime.dir() + "/scripts/library.scr", std::ios::app) << "*\nPROC CHKCI\n" << body << "END PROC\n";
    std::string dict = runtime.dir() + "/dict/appl.ad";
    std::ifstream in(dict);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the same file is opened again for rewriting.
    in.close();
    const std::string anchor = "SCRIPT=COMPL,PATH=../scripts/library.scr\n";
    size_t at = text.find(anchor);
    if (at == std::string::npos) return false;
    text.insert(at + anchor.size(), "SCRIPT=CHKCI,PATH=../scripts/library.scr\n");
    std::ofstream(dict, std::ios::trunc) << text;
    return true;
}

std::string NewPatron(const std::string &name, const std::string &barcode) {
    RequestC0121 &patron = *RequestC0121::Instance();
    RequestResult out;
    patron.Init();
    std::snprintf(patron.Record().Msg().f102, sizeof patron.Record().Msg().f102, "%s", name.c_str());
    std::snprintf(patron.Record().Msg().f100, sizeof patron.Record().Msg().f100, "%s", barcode.c_str());
    patron.New(out, "L-BIB", "");
    EXPECT_EQ(out.error_code, 0) << out.error_text << " " << out.message_text;
    // Server's reply fills in the record number; 0 counts as failure, and callers test for the
    // empty string.
    if (out.error_code != 0 || patron.Record().Msg().f001 == 0) return "";
    return PatronRecordId(patron.Record().Msg().f001);
}

std::vector<std::string> LineValues(AListBox *list, std::string (*of)(const std::string &line)) {
    std::vector<std::string> out;
    // A null list, as from a failed cast, gives no values.
    for (int i = 0; list && i < list->Count(); ++i) {
        std::string line;
        list->GetLine(&line, i);
        out.push_back(of(line));
    }
    return out;
}

void HeadlessDialogsTest::SetUp() {
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    dates = std::make_unique<DateFormat>();
    SetControlDates(dates.get());
    CustomControl::RegisterWindowClass();
}

void HeadlessDialogsTest::TearDown() {
    // Must come before the driver is released, as it holds both lists.
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    CustomControl::UnregisterWindowClass();
    // Withdrawn first, so the controls never keep a pointer to a deleted object.
    SetControlDates(nullptr);
    dates.reset();
    TabColLine::FreeColumnTable();
    // The driver refers to the application and so goes before it.
    driver.reset();
    app.reset();
}

// The local owner dialogs on the wx back end under Xvfb, over recorded replies (no program of
// the system answers their requests): the owner list of a record (5113) and the owner choice
// (5114) each keep, as native windows, the smallest size that shows every control whole;
// screenshots at that size among the build's test artifacts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/registrar/items/owner_dialogs.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/request_base.h"
#include "client/requests/tests/request_support.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/tests/client_folders.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"

namespace fs = std::filesystem;

namespace {

std::string Wire(RequestRecordBase &r) {
    r.Pack();
    return std::string(r.Wire(), size_t(r.Size()));
}

// The owner list's first answer: no owner yet, both commands offered.
std::string NoOwners() {
    RequestC0218Record r;
    C0218Message &m = r.Msg();
    m.doc_number = 123;
    m.current_line = -1;
    std::snprintf(m.add_enabled, sizeof m.add_enabled, "%s", "Y");
    std::snprintf(m.delete_enabled, sizeof m.delete_enabled, "%s", "Y");
    m.total_lines = 0;
    return Wire(r);
}

// The owners a record may be given.
std::string Candidates(const std::vector<std::string> &codes) {
    RequestC0212Record r;
    C0212Message &m = r.Msg();
    m.doc_number = 123;
    m.owner_count = int32_t(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        std::snprintf(m.owner_code[i], sizeof m.owner_code[i], "%s", codes[i].c_str());
        std::snprintf(m.owner_selected[i], sizeof m.owner_selected[i], "%s", "N");
    }
    return Wire(r);
}

class OwnerDialogsWx : public RecordedCallTest {};

TEST_F(OwnerDialogsWx, TheOwnerDialogsKeepTheSizeThatShowsEveryControlWhole) {
    const TestClientFolders folders("kv-owner-wx-", 2, "registrar");
    RecordedReplies() = {NoOwners(), Candidates({"ZB", "MAIN", "BRANCH"})};
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        int32_t status = -1;
        LocalOwnerList list(nullptr, "L-BIB", 123, &status);
        ASSERT_EQ(status, 0);
        bool choiceShown = false;
        const int end = driver.RunModal(list, nullptr, [&](UiTestDriver &d) {
            SettleNative(app);
            for (const auto &fault : NativeMinimumFaults(app, list, "local owner list 5113")) ADD_FAILURE() << fault;
            AuditShrinkToSmallest(app, list);
            SettleNative(app);
            EXPECT_TRUE(SaveShot(app, list, "registrar_wx_local_owner_list_smallest.png"));
            d.OnNextModal([&](UiTestDriver &c) {
                choiceShown = true;
                SettleNative(app);
                auto *choice = dynamic_cast<UiDialog *>(c.Window());
                ASSERT_NE(choice, nullptr);
                EXPECT_EQ(choice->TemplateId(), LocalOwnerDlg::kTemplate);
                for (const auto &fault : NativeMinimumFaults(app, *c.Window(), "local owner choice 5114"))
                    ADD_FAILURE() << fault;
                AuditShrinkToSmallest(app, *c.Window());
                SettleNative(app);
                EXPECT_TRUE(SaveShot(app, *c.Window(), "registrar_wx_local_owner_choice_smallest.png"));
                c.Press(IDCANCEL);
            });
            d.Press(LocalOwnerList::kAdd);
            d.ActIn(list);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(end, IDCANCEL);
        EXPECT_TRUE(choiceShown);
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    }
    RequestRegistry::DeleteAll();
}

} // namespace

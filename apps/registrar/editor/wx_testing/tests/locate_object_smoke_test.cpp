// The locate dialog and the digital object dialog on the wx back end under Xvfb, against the
// real Server on the demo runtime: title 1 located in two bases, then the object of title 4; a
// screenshot of each (test artifacts).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "apps/registrar/editor/locate_list.h"
#include "apps/registrar/editor/object_browse.h"
#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/shared/record_display.h"
#include "client/text/text_resources.h"
#include "client/ui/dialog.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace {

std::string BaseLine(const std::string &name, const std::string &code) {
    char line[64];
    std::snprintf(line, sizeof line, "%-26s %-20s %-5s", name.c_str(), code.c_str(), "L-BIB");
    return line;
}

void Shoot(UiApp &app, UiWindow &window, const std::string &name, int minimumWidth) {
    SettleNative(app);
    UiImage shot;
    ASSERT_TRUE(SaveShot(app, window, name, &shot));
    EXPECT_GE(shot.width, minimumWidth);
}

TEST(LocateAndObjectWx, BothDialogsOverTheDemo) {
    ClientServerFixture server;
    ASSERT_TRUE(StartDialogsServer(server, "kv_registrar_locate_wx_", nullptr, true));
    const std::string locate = server.Runtime().dir() + "/locate.dat";
    std::ofstream(locate) << BaseLine("Same author", "SAME-AUTHOR") << "\n"
                          << BaseLine("Same work", "SAME-WORK") << "\n";
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    SetProgramResourceFolder(std::string(KV_SOURCE_DIR) + "/apps/registrar/resources");
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        DateFormat dates;
        SetControlDates(&dates);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        TextResources texts;
        SetCurrentTextResources(&texts);
        auto settings = std::make_unique<RegistrarSettings>();
        SetCurrentRegistrarSettings(settings.get());

        UiFrameWindow main;
        ASSERT_TRUE(main.Create(nullptr, 0, {20, 20, 820, 620}, "Registrar"));
        main.Show(true);

        std::string located;
        int32_t chosen[kShowDocMaxChosen] = {};
        int32_t count = 0;
        driver.OnNextModal([&](UiTestDriver &d) {
            AListBox *list = dynamic_cast<AListBox *>(d.Control(LocateList::kList));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->Count(), 2);
            list->SetSelected(1, true);
            d.Press(IDOK);
            std::string line;
            list->GetLine(&line, 1);
            EXPECT_NE(ScreenLineSegmentText(line.c_str(), 1).find_first_of("123456789"),
                      std::string::npos) << "the count of the second base";
            Shoot(app, *list->Parent(), "registrar_wx_locate_list.png", 300);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(RunLocateList(&main, "L-BIB", &located, 1, nullptr, locate, chosen, &count, false),
                  IDCANCEL);

        driver.OnNextModal([&](UiTestDriver &d) {
            EXPECT_NE(d.Text(ObjectBrowse::kUrl), "");
            EXPECT_EQ(d.Checked(ObjectBrowse::kLoggedUser), 1);
            Shoot(app, *d.Control(ObjectBrowse::kUrl)->Parent(), "registrar_wx_object_browse.png",
                  500);
            d.Press(IDCANCEL);
        });
        EXPECT_EQ(RunObjectBrowse(&main, 4, "L-BIB"), IDCANCEL);

        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        main.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        TabColLine::FreeColumnTable();
    }
    SetProgramResourceFolder("");
    server.Close();
}

}  // namespace

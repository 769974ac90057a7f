// The print status window on the headless interface: shown at the top right of the work area
// for a print file of several printouts, its Cancel stops the rest after the printout under way.
#include "client/printing/print_status_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/printing/print_utility.h"
#include "client/printing/tests/printing_support.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

TEST(PrintStatus, ShowsProgressAndCancelStopsTheRest) {
    PrintRoots roots;
    UiApp app(std::make_unique<HeadlessBackend>());
    UiRect work = app.Backend().WorkArea();
    std::vector<std::string> texts;
    PrintStatusWnd *seen = nullptr;
    PrintHooks h;
    h.libraryAddress = [](const std::string &, std::string &a) {
        a = "127.0.0.1:1";
        return true;
    };
    h.queueExists = [](const std::string &) { return false; };
    h.report = [](std::FILE *, const std::string &, const std::string &, const MessageArgs &) {};
    h.handlers[PRINT_TYPE_PLAIN] = [&](PrintUtility &, const std::string &, const std::string &,
                                      const PrintoutInfo &) {
        // The status window is the newest top-level window.
        for (int handle = 1; handle < 1000; ++handle)
            if (auto *w = dynamic_cast<PrintStatusWnd *>(app.FromHandle(handle)))
                seen = w;
        EXPECT_NE(seen, nullptr);
        if (!seen)
            return 0;
        EXPECT_EQ(seen->Rect().right, work.right);
        EXPECT_EQ(seen->Rect().top, work.top);
        EXPECT_EQ(seen->Rect().Width(), 150);
        EXPECT_EQ(seen->Rect().Height(), 100);
        texts.push_back(seen->FindChild(PrintStatusWnd::kTextId)->Text());
        if (texts.size() == 2)
            app.Click(seen->FindChild(PrintStatusWnd::kCancelId));
        return 1;
    };
    PrintUtility pu(h);
    WriteText(roots.Data("files/kvl01/print/s.prn"),
              "## - PLAIN,L01\na\n## - PLAIN,L01\nb\n## - PLAIN,L01\nc\n");
    ASSERT_EQ(pu.ProcessPrintoutFile("KVL01", "s.prn"), 1);
    ASSERT_EQ(texts.size(), 2u); // the third printout was not started
    EXPECT_NE(texts[0].find("1"), std::string::npos);
    EXPECT_NE(texts[1].find("2"), std::string::npos);
    EXPECT_NE(texts[1].find("s.prn"), std::string::npos);
    EXPECT_TRUE(pu.Cancelled());
}

} // namespace

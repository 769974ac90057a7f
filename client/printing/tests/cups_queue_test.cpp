// Printer lookup against a CUPS scheduler of the test's own: a device-list entry that names one
// of its queues is found through lpstat; a missing queue, a name lpstat would read as an
// option and an empty entry are not.
#include "client/printing/print_utility.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/settings.h"
#include "client/printing/tests/printing_support.h"

namespace {

TEST(CupsQueues, DeviceEntriesNamingQueuesOfTheScheduler) {
    TestCupsScheduler cups;
    ASSERT_TRUE(cups.Start()) << cups.Errors();
    ASSERT_TRUE(cups.AddQueue("frontdesk")) << cups.Errors();
    PrintRoots roots;
    WriteText(GetSettingsFilePath(ProgramNumber(), 2),
              "[PrinterDeviceList]\nDevice01=frontdesk\nDevice02=backoffice\n"
              "Device03=-p\n");
    PrintUtility pu; // the default hooks: lpstat asked for each queue
    struct Case {
        int index;
        bool found;
        const char *printer;
    } cases[] = {
        {1, true, "frontdesk"}, // a queue of the scheduler
        {2, false, ""},         // no such queue
        {3, false, ""},         // an option, never passed to lpstat
        {4, false, ""},         // no entry
        {11, false, ""},        // past the list
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        std::string printer = "previous";
        EXPECT_EQ(pu.FindPrinter(c.index, printer), c.found);
        EXPECT_EQ(printer, c.printer);
    }
}

} // namespace

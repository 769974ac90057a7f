// The main of the test programs that run batch jobs or request handlers in their own process
// (kv_tests ... STARTUP): before the first test the program gets Console's services, as the
// program Console has them, so that a test sees what the programs see.
#include <gtest/gtest.h>

#include "server/startup/startup.h"

int main(int argc, char **argv) {
    STARTUP_Console();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

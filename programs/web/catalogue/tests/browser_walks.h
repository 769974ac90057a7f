// What the tests share that run a browser walk of tests/browser against Lectern: the walk's
// script, its run checked, the screenshots it leaves, tidy on every page it kept.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "programs/web/catalogue/testing/web_harness.h"

namespace browserwalks {

// The path of the walk tests/browser/<name>.
inline std::string script(const std::string &name) {
    return std::string(KV_SOURCE_DIR) + "/programs/web/catalogue/tests/browser/" + name;
}

// Whether the walks' playwright-core is installed.
inline bool playwrightInstalled() { return std::filesystem::exists(script("node_modules/playwright-core")); }

// A walk's run: exit code 0 and no "FAIL" line.
inline void expectWalked(const webharness::Outcome &walk) {
    EXPECT_EQ(walk.status, 0) << walk.out;
    EXPECT_EQ(walk.out.find("FAIL"), std::string::npos) << walk.out;
}

// A screenshot <name>.png in out for each name.
inline void expectShots(const std::string &out, std::initializer_list<const char *> names) {
    for (const char *name : names) EXPECT_TRUE(std::filesystem::exists(out + "/" + name + ".png")) << name;
}

// Every page kept in out/pages through tidy without an error; the number of pages.
inline int tidyPages(const std::string &out) {
    int pages = 0;
    for (const auto &f : std::filesystem::directory_iterator(out + "/pages")) {
        ++pages;
        webharness::Outcome tidy = webharness::run({"tidy", "-errors", "-quiet", f.path().string()});
        EXPECT_EQ(tidy.status == 0 || tidy.status == 1, true) << f.path() << tidy.out;
    }
    return pages;
}

} // namespace browserwalks

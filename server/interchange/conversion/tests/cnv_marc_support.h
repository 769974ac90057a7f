// The demo library for the routines between MARC 21 and MAB2: conversion by a table written
// for each case, and the series, host and subject records that the routines link to, stored
// in the bibliographic file, which is also named TIT and SWT, with the MAB tags they carry.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "server/foundation/dat.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

namespace cnvtest {

class MarcLibrary : public demolib::DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        CNV_TabClear();
    }
    void TearDown() override {
        DAT_SetClock(nullptr);
        REC_Free(&source_);
        REC_Free(&target_);
        CNV_TabClear();
        // The dictionaries are read again for every test: added entries go with them.
        DemoLib::TearDown();
    }
    std::string convert(const std::string &tableText, Record *from, int *rc = nullptr) {
        std::string path = dir_ + "/case.tab";
        FILE *f = std::fopen(path.c_str(), "w");
        EXPECT_NE(f, nullptr);
        std::fputs(tableText.c_str(), f);
        std::fclose(f);
        CNV_TabClear();
        int r = CNV_ARecord(&target_, from, path.c_str());
        if (rc != nullptr) *rc = r;
        else EXPECT_EQ(r, 0);
        return dump(&target_);
    }
    std::string run(const std::string &tableText, const std::vector<std::string> &lines) {
        build(&source_, lines);
        return convert(tableText, &source_);
    }
    // Names the bibliographic file TIT and SWT as well, gives it the tags 200 (a corporate
    // body), 331 (a plain title) and 800 (a heading) and stores the linked records: 31 a
    // person's series, 32 a body's, 33 a plain one, 34 one without 331; 41 to 43 headings.
    void addLinkedRecords() {
        ApplDictFile *bib = COMM.current_file;
        DataDictFile *dd = bib->dd_file;
        auto copyTag = [&](DataDictFile *of, const char *from, const char *as) {
            DataDictTag *t = GEN_DDTag(of->tags, from);
            ASSERT_NE(t, nullptr) << from;
            tags_.push_back(*t);
            DataDictTag &n = tags_.back();
            std::snprintf(n.tag, sizeof n.tag, "%s", as);
            n.next = nullptr;
            DataDictTag **last = &dd->tags;
            while (*last != nullptr) last = &(*last)->next;
            *last = &n;
        };
        copyTag(dd, "100", "200");
        copyTag(dd, "600", "800");
        copyTag(GEN_DDFile(pool_->files, 3), "NOT", "331");
        for (const char *name : {"TIT", "SWT"}) {
            files_.push_back(*bib);
            ApplDictFile &f = files_.back();
            f.name = const_cast<char *>(name);
            f.links = nullptr;
            f.next = COMM.current_pool->files;
            COMM.current_pool->files = &f;
        }
        record(1, 31, {{"100$a", "Person"}, {"331", "Series by a person"}});
        record(1, 32, {{"200$a", "Body"}, {"331", "Series by a body"}});
        record(1, 33, {{"331", "Plain series"}, {"245$a", "Shown title"}});
        record(1, 34, {{"245$a", "no 331"}});
        record(1, 41, {{"800/s$a", "Rock music"}, {"035$a", "4123456-7"}});
        record(1, 42, {{"800/g$a", "Rivers"}});
        record(1, 43, {{"800/p$a", "Smith, Jo"}, {"035$a", "(DE-588)118"}});
    }
    Record source_{}, target_{};
    std::deque<DataDictTag> tags_;
    std::deque<ApplDictFile> files_;
};

} // namespace cnvtest

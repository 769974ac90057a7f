/*
 * Makes catalogue titles for the tree tests and links them through shared request objects.
 * NewDemoTitle reads record 2, keeps its LDR and 008 fields, adds a 245 field with the given name
 * and stores the result under a new number. DemoTitleKey turns such numbers into the keys that
 * LinkDemoTitles sends.
 */
#include "apps/registrar/trees/testing/tests/linked_titles_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"

namespace {
const char *kLibrary = "L-BIB";
}

int32_t NewDemoTitle(const std::string &name) {
    RequestResult out;
    RequestC0202 &open = *RequestC0202::Instance();
    open.Send(out, kLibrary, 2, false);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    if (out.error_code != 0) return 0;
    std::string data;
    const FlatRecordBuffer &flat = open.Flat();
    std::string text(flat.doc_data, static_cast<size_t>(flat.doc_dlen));
    int32_t lines = 0;
    char attribute = ' ';
    for (size_t at = 0; at + 4 <= text.size();) {
        // A field is four length digits and then that many characters, so "0009" moves at on by
        // 13. A length under six would leave no e[5] to read, and one past the end of the text
        // stops the loop.
        size_t n = std::stoul(text.substr(at, 4));
        if (n < 6 || at + 4 + n > text.size()) break;
        std::string e = text.substr(at + 4, n);
        if (e.compare(0, 3, "245") == 0) attribute = e[5];
        if (e.compare(0, 3, "LDR") == 0 || e.compare(0, 3, "008") == 0) {
            data += text.substr(at, 4 + n);
            ++lines;
        }
        at += 4 + n;
    }
    std::string title = std::string("24510") + attribute + "$$a" + name;
    // The name "Tree" makes a field of 13 characters, so the prefix is "0013".
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", title.size());
    data += length + title;
    ++lines;
    RequestC0203 &update = *RequestC0203::Instance();
    // Starting from a fresh buffer keeps values of an earlier update out of this one.
    update.Flat() = FlatRecordBuffer();
    update.Flat().doc_nr_lines = lines;
    update.Flat().doc_dlen = static_cast<int32_t>(data.size());
    std::memcpy(update.Flat().doc_data, data.data(), data.size());
    update.rec_doc_pos = 0;
    update.Update(out, kLibrary, false);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return out.error_code == 0 ? update.Flat().doc_number : 0;
}

std::string DemoTitleKey(int32_t number) {
    char key[32];
    std::snprintf(key, sizeof key, "%s%09d", kLibrary, number);
    return key;
}

int LinkDemoTitles(int32_t part, int32_t host) {
    RequestResult out;
    RequestC1503::Instance()->Send(out, kLibrary, "BIB", DemoTitleKey(host), "BIB", DemoTitleKey(part));
    return out.error_code;
}

/*
 * Builds the row lines, the page answers and the list under test. A fetch writes its rows into
 * strings the source owns and points the request's line slots at them. The fixture creates the
 * host before any list and takes the list down first.
 */
#include "client/controls/tests/list_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

std::vector<int> ListHost::Codes(int id) const {
    std::vector<int> codes;
    // The low 16 bits carry the control's id and the rest the code: 0x00020064 is code 2 from
    // control 100.
    for (const UiEvent &e : got)
        if (e.message == UI_COMMAND && int(e.wparam & 0xFFFF) == id) codes.push_back(int(e.wparam >> 16));
    return codes;
}

std::string NumberedSource::Line(int n) {
    std::string text = "Row " + std::to_string(n);
    char head[32];
    // The length counts its own 4 digits, the width's 3 and the attribute's 6, so "Row 7" gives 13
    // + 5 = 0018. The key follows uncounted.
    std::snprintf(head, sizeof head, "001L%04zu100L01C01", text.size() + 13);
    return head + text + "K" + std::to_string(n);
}

RequestResult NumberedSource::FetchRows(RequestResult &out, int32_t first, int32_t count) {
    calls.push_back({first, count});
    ClearParams(out, first, count);
    if (status != 0) {
        result_.error_code = status;
        std::snprintf(result_.error_text, sizeof result_.error_text, "The set is gone");
        out = result_;
        return out;
    }
    int n = 0;
    // Rows count from 1: with a total of 100, a fetch of 10 from 98 fills three slots.
    for (int i = 0; i < count && i < kLines && first + i <= second_count; ++i, ++n) {
        int row = first + i;
        bool gone = std::find(missing.begin(), missing.end(), row) != missing.end();
        // A missing row still takes its slot and is counted, with an empty text.
        texts_[size_t(i)] = gone ? "" : Line(row);
        lines[i] = texts_[size_t(i)].data();
    }
    line_count = n;
    out = result_;
    return out;
}

// The count must not exceed kLines, the number of strings held.
void NumberedSource::Preload(int count) {
    for (int i = 0; i < count; ++i) {
        texts_[size_t(i)] = Line(i + 1);
        lines[i] = texts_[size_t(i)].data();
    }
    line_count = count;
}

void ListTest::SetUp() {
    ControlsTest::SetUp();
    host.Create(nullptr, 0, {0, 0, 600, 400}, "Host");
}

void ListTest::TearDown() {
    list.reset();
    host.Destroy();
    ControlsTest::TearDown();
}

void ListTest::InstallShippedFiles() {
    std::filesystem::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root + "/install",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

AListBox &ListTest::MakeList(bool three_lines, bool selection_shown, const UiRect &rect, bool caption) {
    list = std::make_unique<AListBox>(&host, 100, three_lines, selection_shown);
    // The caption is made in SetupControl, so it has to be turned off before that.
    if (!caption) list->DisableCaption();
    list->Create(&host, 100, rect);
    list->SetupControl();
    return *list;
}

std::string OneSegment(const std::string &text, const std::string &key) {
    char head[32];
    std::snprintf(head, sizeof head, "001L%04zu100L01C01", text.size() + 13);
    return head + text + key;
}

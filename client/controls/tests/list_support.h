// Shared by the list tests: a dialog that records what its list tells it, the list made in
// it, and a paged line source that numbers its rows.
#pragma once

#include <string>
#include <vector>

#include "client/controls/list_box.h"
#include "client/controls/tests/controls_support.h"
#include "client/requests/request_base.h"

class ListHost : public UiWindow {
public:
    ListHost() : UiWindow(UiKind::Dialog) {}
    int64_t OnMessage(const UiEvent &e) override {
        got.push_back(e);
        return 0;
    }
    /// The notification codes of the commands from the control, in order.
    std::vector<int> Codes(int id) const;
    std::vector<UiEvent> got;
};

/// Rows "001L....100L01C01Row <n>" with the key "K<n>"; the total given; rows listed in
/// missing come back empty; a status other than 0 fails every fetch.
class NumberedSource : public RequestWithParams {
public:
    explicit NumberedSource(int total) { second_count = total; }
    RequestResult FetchRows(RequestResult &out, int32_t first, int32_t count) override;
    /// Fills the first count slots as a first page would.
    void Preload(int count);
    static std::string Line(int n);
    struct Call { int first, count; };
    std::vector<Call> calls;
    std::vector<int> missing;
    int status = 0;

private:
    std::vector<std::string> texts_ = std::vector<std::string>(kLines);
};

class ListTest : public ControlsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// The list in the host, made and set up as the control table does.
    AListBox &MakeList(bool three_lines = false, bool selection_shown = true,
                       const UiRect &rect = {10, 10, 410, 310}, bool caption = false);
    void InstallShippedFiles();
    ListHost host;
    std::unique_ptr<AListBox> list;
};

/// "001L" + one segment of the text (width 100, attribute L01C01).
std::string OneSegment(const std::string &text, const std::string &key = "");

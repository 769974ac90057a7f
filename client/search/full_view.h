// The full record view of the search page: the record selected in the brief list shown in every
// display format of the base, one tab each, as a paged list of Server's display lines. The
// links Server marks in a line's key are followed from the buttons beside the list: the set of
// a heading, the browse list at it, a linked record or set, an outside program, the record's
// items; Push hands the record to the running program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/requests/common_requests.h"
#include "client/requests/display_requests.h"
#include "client/requests/search_requests.h"

class SearchBrief;
class SearchPanes;

/// What a display line's key links to: the LinkTypeFlags bits and the data of each kind.
struct SearchLink {
    int flags = 0;
    int32_t heading = 0;       // ACC_LINK: the heading number
    bool heading_marked = false;  // ACC_LINK: "Y" 17 characters after the word (its set may be shown)
    std::string library;       // LKR_LINK: the linked library
    int32_t record = 0;        // LKR_LINK: the linked record
    std::string external;      // EXTERNAL_LINK: the link text after the word
    int32_t set_number = 0;    // SET_LINK: the set, its library and display mode
    std::string set_library;
    int32_t display_mode = 0;
    std::string sub_library;   // SUB_LIB_ITEM: the sub-library code
};
SearchLink ParseSearchLink(const std::string &key);

/// The link buttons a line enables.
struct SearchLinkButtons {
    bool ok = false, scan = false, external = false, link = false, items = false;
    bool operator==(const SearchLinkButtons &) const = default;
};
/// In a library whose code begins "EXT" (any case) only Items, and only for flags exactly 64.
SearchLinkButtons LinkButtonsFor(const SearchLink &link, const std::string &library);
/// A library whose code begins "EXT" in any case.
bool IsExtLibrary(const std::string &library);

/// The set of another library copied into the library (a set link): the new set's number in
/// *made. Server has no such copy: refused with kRequestRefused, nothing made.
RequestResult CopySearchSet(const std::string &library, int32_t set_number, const std::string &other,
                            int32_t *made);

/// The Push captions of a program number (1 to 4, others "Push"); PushSecond's caption, empty
/// where the button is hidden.
struct PushCaptions {
    const char *push;
    const char *second;
};
PushCaptions PushCaptionsFor(int program);

class SearchFull : public ABaseFormView {
public:
    static constexpr int kTemplate = 4006;
    enum : int {
        kTabs = 6691, kLines = 6692, kPrev = 7054, kNext = 7055, kLocate = 6702, kOk = 1, kScan = 6699,
        kExternal = 6700, kLink = 6701, kItems = 6703, kPush = 6718, kPushSecond = 7040, kCounter = 6012,
    };
    static constexpr int kCycleLayout = 33906;

    SearchFull();
    ~SearchFull() override;

    void SetSearchPanes(SearchPanes *panes);
    SearchPanes *Panes() const { return panes_; }
    void SetBriefView(SearchBrief *brief) { brief_ = brief; }
    SearchBrief *BriefView() const { return brief_; }

    /// The library and base of the records shown (empty: none); the base's formats are read.
    void SetBase(const std::string &library, const std::string &base);
    /// The record (0 clears it), its index in the brief list and the list's line count.
    void ShowRecord(int32_t number, int index, int count);
    void Clear();
    void UpdateOverview();
    void GetShownRecord(std::string *library, int32_t *number) const;

    const std::string &Library() const { return library_; }
    const std::string &Base() const { return base_; }
    int32_t ShownRecord() const { return number_; }
    int ShownIndex() const { return index_; }
    int ShownCount() const { return count_; }
    int FormatIndex() const { return format_; }
    const std::vector<RequestC0104::TextRow> &Formats() const { return formats_; }
    RequestC1001 &Display() { return display_; }

    // The links of the selected line.
    void OpenHeadingSet();
    void ScanHeading();
    void FollowLink();
    void RunExternalLink();
    void ShowItems();
    void LocateRecord();
    void PushRecord();
    void PushSecond();
    void OnLineDoubleClick();
    /// The selected line's link (flags 0 without one).
    SearchLink SelectedLink();

    /// The browse view at a heading: the panes' ShowBrowseAt by default.
    void SetBrowseOpener(std::function<void(const std::string &, const std::string &, int32_t)> open) {
        browse_ = std::move(open);
    }
    /// The outside program of an external link: RunDlg::RunExternal by default.
    void SetExternalRunner(std::function<void(UiWindow *, const std::string &)> run) { external_ = std::move(run); }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void OnControlsCreated() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void SetPushCaptions();
    void LoadFormats();
    void SetFormatTabs(bool none);
    void LoadDisplay();
    void OnLineChange();
    void DisableLinkButtons();
    void SetCounter();
    bool Usable(int id);
    void Enable(int id, bool on);

    SearchPanes *panes_ = nullptr;
    SearchBrief *brief_ = nullptr;
    std::string library_, base_;
    bool no_base_ = true;
    int32_t number_ = 0;
    int index_ = 0, count_ = 0;
    int format_ = -1;
    bool hol_items_ = false;
    RequestC1001 display_;
    RequestC0104 format_request_;
    std::vector<RequestC0104::TextRow> formats_;
    std::function<void(const std::string &, const std::string &, int32_t)> browse_;
    std::function<void(UiWindow *, const std::string &)> external_;
};

// The browse view of the search page: an index of a search base scanned from a start text and
// paged without end both ways, the list kept near 2000 headings. The records of the selected
// headings go to the brief list or, named, to the find view's result list; a heading's
// references open in the expansion dialog, and the list can be rescanned at the one chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/requests/search_requests.h"
#include "client/search/base_list.h"
#include "client/search/find_parts.h"

class HistoryPopup;
class SearchPanes;

/// What a heading line's key says (positions of the key, 0-based).
struct ScanHeading {
    std::string kind;      // 0-4, blanks cut: "IND", "W", "ACC", "Z39" ...
    bool records = false;  // 5 "Y"
    bool references = false;  // 6 "Y"
    int32_t number = 0;    // 10-18: a record number (IND) or a heading number
    std::string text;      // from 10 on, blanks cut: a remote heading's text
};
ScanHeading ReadScanHeading(const std::string &key);

class SearchBrowse : public ABaseFormView {
public:
    static constexpr int kTemplate = 4000;
    static constexpr int kMaxLines = 2000;     // about as many headings as the list keeps
    static constexpr int kMaxHeadings = 100;   // selected headings a request takes
    static constexpr int kTextBytes = 250;
    enum : int {
        kTabs = 6003, kBaseLabel = 6623, kBase = 6624, kCodeLabel = 6625, kCode = 6626,
        kTextLabel = 6629, kText = 6628, kHistory = 7059, kClear = 6591, kOk = 1, kList = 6636,
        kExpand = 6631, kSaveSet = 6632, kShow = 6630, kSeparator = 98,
        // Commands without controls on the form: the correction dialogs and the heading browse.
        kCorrectHeading = 6633, kCorrectDisplay = 6634, kHeadingBrowse = 6635,
    };

    SearchBrowse();
    ~SearchBrowse() override;

    void SetSearchPanes(SearchPanes *panes);
    SearchPanes *Panes() const { return panes_; }

    /// Opens the list at the heading of the base: the base's row of SearBase.dat chosen (its
    /// code equal to base, its short code to library) and the index scanned at the heading;
    /// without such a row the list is emptied.
    void BrowseAt(const std::string &library, const std::string &base, int heading);

    /// Scans from the start text (heading 0) or at the heading.
    void Scan(int32_t heading);
    /// Pages in while the list shows no scroll bar.
    void FillPage();
    void PreviousPage();
    void NextPage();
    void UpdateNavKeys();
    void UpdateButtons();
    void BaseChanged();
    void UpdateOk();

    void Show();
    void SaveSet();
    void Expand();
    void CorrectHeadings();
    void CorrectDisplayForm();
    void HeadingBrowse();
    void OpenHistory();
    HistoryPopup *Popup() const { return popup_.get(); }

    const std::string &Library() const { return library_; }
    const std::string &Base() const { return base_; }
    bool Remote() const { return remote_; }
    bool IncludeAuthority() const { return include_authority_; }
    const QueryHistory &History() const { return history_; }
    bool HasPreviousPage() const { return has_previous_; }
    bool HasNextPage() const { return has_next_; }

    void Refresh() override;
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    struct Selected {
        std::string kind;
        std::vector<int32_t> numbers;
        std::vector<std::string> texts;
        bool records = false;
    };
    /// The selected headings (the first 100, "TooManySelectedHeadings" when more); false when
    /// nothing is to be sent (no records, kinds mixed).
    bool SelectedHeadings(Selected *out, bool remote_text);
    /// The set of the headings' records made on Server and loaded; false on a failure shown.
    bool MakeSet(const Selected &selected, SearchSetInfo *set);
    /// The reply's heading lines (all but the caption line).
    std::vector<std::string> ReplyHeadings() const;
    /// The links of the last reply: the previous page's, the next page's or both.
    void TakeLinks(bool previous, bool next);
    /// The page of the scan at link (0 the page before it, 1 the page from it) under the
    /// server wait, the list's paging notices off; a failure is shown, the notices on again.
    bool FetchPage(AListBox *list, const std::string &link, int direction);
    void TakeCaption();
    void ClearList();
    void Rescan(const std::string &text);
    bool Usable(int id);
    void Beep();
    std::string TextOf(size_t max);
    std::string Code();

    SearchPanes *panes_ = nullptr;
    BaseListFile bases_;
    std::string library_, base_;
    bool remote_ = false;
    // The pages beyond the list's ends: the reply's links, and after lines were cut at an end
    // the heading cut off next to the lines kept.
    std::string previous_link_, next_link_;
    bool has_previous_ = false, has_next_ = false;
    bool include_authority_ = true;
    QueryHistory history_;
    std::unique_ptr<HistoryPopup> popup_, closed_popup_;
    std::string popup_value_;
    bool first_update_ = true;
};

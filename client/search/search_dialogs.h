// The search views' print format, sort and heading expansion dialogs, and their working parts:
// the screen line of a print format, and the sort remembered per base in the common ZadIvi.ini
// with the sort on Server.
#pragma once

#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/requests/common_requests.h"
#include "client/requests/search_requests.h"

/// The screen line of a print format: one segment of line type "L", its length (the caption's
/// length + 13) as four digits, width 100, attribute "L01C01", then the caption.
std::string SearchFormatLine(const std::string &caption);

/// A sort choice: two keys (empty: none) and the order "A" or "D".
struct SearchSortChoice {
    std::string first, second;
    char order = 'D';
};

/// The choice remembered for the base (section "SearchSort" of the common ZadIvi.ini): parts
/// joined by ",", "^" for an empty key; fewer than three parts give descending order.
SearchSortChoice ReadSearchSort(const std::string &base);
/// The value written for the choice.
std::string SearchSortValue(const SearchSortChoice &choice);
/// Sorts the set on Server by the choice (C1021) and remembers the choice for the set's base on
/// success; the request's result.
RequestResult SortSearchSet(const SearchSetInfo &set, const SearchSortChoice &choice);

/// A print format of the base and the output: printed, mailed or saved. After OK the caller
/// reads format (-1 until then) or format_code, mode ("P", "E", "S"), address and subject (mail only) and
/// hands the three texts to the print request in that order.
class SearchFormats : public ABaseDialog {
public:
    static constexpr int kTemplate = 4019;
    enum : int { kLabel = 6717, kList = 6719, kPrint = 6721, kMail = 6723, kSave = 6724, kGroup = 6725 };
    /// Reads the formats of SEARCH-PRINT-FORMATS (a failure leaves the list empty).
    SearchFormats(UiWindow *parent, const std::string &library, const std::string &base);
    const std::vector<RequestC0104::TextRow> &Formats() const { return formats_; }

    int format = -1;
    /// The chosen format's code as the list gives it (a number or a print form's name).
    std::string format_code;
    char mode[2] = "P";
    char address[101] = "";
    char subject[201] = "";

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::vector<RequestC0104::TextRow> formats_;
};

/// The sort of a found set by up to two keys of SEARCH-SORT-CODES; OK means the set was sorted
/// on Server, and the choice is remembered for its base.
class SearchSort : public ABaseDialog {
public:
    static constexpr int kTemplate = 4013;
    enum : int { kFirst = 6686, kSecond = 6687, kAscending = 6690, kDescending = 6689, kGroup = 6688,
                 kFirstLabel = 6684, kSecondLabel = 6685 };
    SearchSort(UiWindow *parent, const SearchSetInfo &set);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void UpdateOk();
    SearchSetInfo set_;
};

/// The entries under one heading of a browse list: the caller runs it only when status is 0
/// (the expansion was read); on OK chosen holds the number of the entry picked.
class SearchBrwExpand : public ABaseDialog {
public:
    static constexpr int kTemplate = 4001;
    static constexpr int kList = 6637;
    SearchBrwExpand(UiWindow *parent, const std::string &library, const std::string &base, int32_t heading,
                    int32_t *chosen, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    int32_t *chosen_;
    std::vector<std::string> lines_;  // the reply's lines: the caption, then the entries
};

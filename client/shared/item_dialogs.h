// The small dialogs of the item screens: an order's invoice lines to pick one from (fetched in
// pieces as the list scrolls), a location in the subfields of a MARC 852 field, the shelf list
// to pick an existing location from, a two-part special location and a four-part statistic
// code. Each writes its result into the caller's buffer when it closes with OK.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// The invoice lines of an order (C0159, 40 a piece); a line's key holds the invoice key
/// (characters 1 to 40) and the invoice text (41 to 240).
class OrderInvoiceListDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3079, kList = 6230, kSelect = 6141;
    /// key and text: buffers of 41 and 201 characters (the text and its terminator).
    OrderInvoiceListDlg(UiWindow *parent, const std::string &library, int32_t document,
                        int32_t orderSequence, const std::string &orderNumber, char *key,
                        char *text);
    /// The first piece failed (its error was shown): the dialog is not to be shown.
    bool Failed() const { return failed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void OnNextPiece();
    std::string library_, orderNumber_;
    int32_t document_, orderSequence_;
    char *key_, *text_;
    bool failed_ = false;
};

/// 1 a line was picked (both buffers filled), 2 closed or the first piece failed.
int RunOrderInvoiceListDialog(UiWindow *parent, const std::string &library, int32_t document,
                              int32_t orderSequence, const std::string &orderNumber, char *key,
                              char *text);

/// The five parts of a location in the subfield form: "$$k" prefix, "$$h", "$$j" or "$$l"
/// call number, "$$i" item part, "$$m" suffix, "$$2" source.
struct LocationParts {
    std::string prefix, callNumber, itemPart, suffix, source;
};

/// A location in the subfields of a MARC 852 field.
class Form852Dlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3030;
    static constexpr int kPrefix = 6020, kCallNumber = 6064, kItemPart = 6114, kSuffix = 6154,
                         kSource = 6197, kOk = 6217, kBrowse = 6230;
    /// field: the caller's text, read at the start and replaced on OK (room for 500 characters
    /// and its terminator).
    Form852Dlg(UiWindow *parent, const std::string &library, const std::string &expandText,
               const std::string &locationNumber, const std::string &locationType, char *field);

    /// The parts of a text: every "$$" and its code starts a value that runs to the next "$$";
    /// a later value of a code replaces an earlier one (h, j and l are one part); other codes
    /// are dropped. Trailing blanks go.
    static LocationParts ParseField(const std::string &text);
    /// The text of the parts, the call number coded by the location type's first character
    /// (j for 4, l for 5, h otherwise); empty parts are left out.
    static std::string BuildField(const LocationParts &parts, const std::string &locationType);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void Show(const LocationParts &parts);
    LocationParts Read();
    void EnableOk();
    std::string library_, locationNumber_, locationType_;
    char *field_;
};

/// Picks an existing location from the shelf list (C0142, START and CONTINUE). Each line's key:
/// document number 9, item sequence 6, a code 30, the location kind 1, the location text 80.
class LocationListDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3070;
    static constexpr int kTitle = 6222, kSearch = 6045, kKind = 6569, kList = 6067, kSelect = 6093;
    /// location and code: buffers of 81 and 31 characters.
    LocationListDlg(UiWindow *parent, const std::string &library, char locationNumber,
                    const std::string &startText, const std::string &locationKind, char *location,
                    char *code);
    bool Failed() const { return failed_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void FillList();
    void OnNextPage();
    void OnSearch();
    std::string library_, startText_, kind_;
    char locationNumber_;
    char *location_, *code_;
    bool failed_ = false;
};

/// 1 a line was selected (both buffers filled), 2 cancelled or the first list failed (shown).
int RunLocationListDialog(UiWindow *parent, const std::string &library, char locationNumber,
                          const std::string &startText, const std::string &locationKind,
                          char *location, char *code);

/// A special location of two parts: "$" + the first + "/" + the second.
class SpecialLocationDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3084, kFirst = 6672, kSecond = 6041;
    /// out: room for 66 characters and its terminator.
    SpecialLocationDlg(UiWindow *parent, const std::string &library, const std::string &expandText,
                       char *out);
    static std::string BuildValue(const std::string &first, const std::string &second);

protected:
    void OnOK() override;

private:
    char *out_;
};

/// A statistic code of four parts (2, 1, 1 and 3 characters) joined by the delimiter of
/// [ExpandField] ItemStatisticDelimiter (one character, default "1"); at most 10 characters.
class ItemStatisticFormDlg : public AScreenDialog {
public:
    static constexpr int kTemplate = 3063, kField1 = 6402, kField2 = 6403, kField3 = 6412,
                         kField4 = 6632, kOk = 6459;
    /// value: the caller's text (at most 10 characters and its terminator), replaced on OK.
    ItemStatisticFormDlg(UiWindow *parent, const std::string &library, char *value);

    static char Delimiter();
    /// The parts up to the first, second and third delimiter and the rest; fewer delimiters
    /// leave the later parts empty. Trailing blanks go.
    static std::vector<std::string> ParseValue(const std::string &text, char delimiter);
    /// The parts joined with the three delimiters; false (out untouched) when a part holds the
    /// delimiter, which could not be parsed back.
    static bool BuildValue(const std::vector<std::string> &parts, char delimiter, std::string *out);

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void EnableOk();
    char *value_;
    std::string shown_; // the value as the fields showed it first
};

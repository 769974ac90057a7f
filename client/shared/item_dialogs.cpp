/*
 * Runs modal dialogs that hand their result back as text in buffers owned by the caller. The two
 * list dialogs send their first request in the constructor; if it fails, the Run function sees
 * Failed() and answers 2 without opening a window. Otherwise OnInitDialog fills the list from the
 * request singleton, paging appends further lines, and OnOK cuts the chosen line's key at fixed
 * offsets. The 852 and statistic forms split the caller's text into edits and join it again on OK,
 * while the special location is just built. The 852 form can also take its parts from the shelf
 * list.
 */
#include "client/shared/item_dialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_view_requests.h"
#include "client/shared/library_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Removes blanks and tabs at the end; leading ones stay.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

std::string cut(std::string s, size_t width) {
    if (s.size() > width)
        s.resize(width);
    return s;
}

// Writes up to length characters and then a zero, so the buffer needs length + 1 bytes: 81 for a
// length of 80. A null buffer means the caller does not want this value.
void copyOut(const std::string &text, char *buffer, size_t length) {
    if (buffer == nullptr)
        return;
    size_t n = std::min(text.size(), length);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Cuts first and trims afterwards, so a blank left at the cut goes too: "ABCD EF" at width 5
// becomes "ABCD " and then "ABCD".
std::string textOf(UiWindow *w, size_t width) {
    return trimRight(cut(w != nullptr ? w->Text() : std::string(), width));
}

bool usable(UiWindow *button) {
    return button != nullptr && button->Enabled() && button->Visible();
}

// Without current text resources a temporary set is asked instead. The empty default lets the
// caller see that there is no text.
std::string windowText(const std::string &dialog, const std::string &key) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetWindowText(dialog, key, "");
}

// The key of a list line, at least width characters (blanks beyond its end).
std::string keyOf(AListBox *list, int index, size_t width) {
    // Callers take substr at fixed offsets, which throws when the offset lies beyond the end. The
    // padding rules that out for short keys, a missing list and index -1; longer keys are not cut.
    std::string key;
    if (list != nullptr && index >= 0)
        list->GetLineKey(&key, index);
    key.resize(std::max(key.size(), width), ' ');
    return key;
}

} // namespace

// ---- The order's invoice lines ----

OrderInvoiceListDlg::OrderInvoiceListDlg(UiWindow *parent, const std::string &library,
                                         int32_t document, int32_t orderSequence,
                                         const std::string &orderNumber, char *key, char *text)
    : ABaseDialog(parent, "OrderInvoiceList", kTemplate), library_(cut(library, 5)),
      orderNumber_(cut(orderNumber, 30)), document_(document), orderSequence_(orderSequence),
      key_(key), text_(text) {
    // The first piece is fetched before any control is added. This dialog has no window yet, so an
    // error is shown over the parent.
    RequestC0159 &lines = *RequestC0159::Instance();
    RequestResult out;
    ServerWaitScope wait;
    lines.Send(out, library_, document_, orderSequence_, orderNumber_, 1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        failed_ = true;
        return;
    }
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kSelect, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool OrderInvoiceListDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSelect, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    // The title text is a pattern that takes the order number. If it is missing or cannot be
    // formatted, the dialog keeps the title it has.
    std::string title = windowText("OrderInvoiceList", "Title");
    std::string formatted;
    if (!title.empty() && FormatArguments(title, {orderNumber_}, &formatted))
        SetTitle(formatted);
    AListBox *list = GetAListBox(kList);
    // Still holds the constructor's answer. Entry 0 is the caption and the lines start at 1, so an
    // answer with the caption alone leaves the list empty and Select disabled.
    RequestC0159 &lines = *RequestC0159::Instance();
    if (list != nullptr) {
        list->ClearLines();
        if (lines.entry_count > 0)
            list->SetCaptionLine(lines.entries[0]);
        for (int32_t i = 1; i < lines.entry_count; ++i)
            list->AddLine(lines.entries[static_cast<size_t>(i)]);
        if (list->Count() > 0)
            list->SetSelection(0);
    }
    if (UiWindow *select = Item(kSelect))
        select->Enable(list != nullptr && list->Count() > 0);
    return true;
}

// Appends the next piece from the position Server gave in next_start. Lines already shown and the
// selection are not touched here.
void OrderInvoiceListDlg::OnNextPiece() {
    AListBox *list = GetAListBox(kList);
    if (list == nullptr)
        return;
    // Paging notices are off while lines are added, so that the additions cannot start another
    // fetch. They go on again below even after a failed request.
    list->SetPagingNotify(false);
    RequestC0159 &lines = *RequestC0159::Instance();
    if (lines.more) {
        RequestResult out;
        ServerWaitScope wait;
        lines.Send(out, library_, document_, orderSequence_, orderNumber_, lines.next_start);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
        } else {
            // Each piece repeats the caption as entry 0, so this loop skips it as well.
            for (int32_t i = 1; i < lines.entry_count; ++i)
                list->AddLine(lines.entries[static_cast<size_t>(i)]);
        }
    }
    list->SetPagingNotify(true);
}

void OrderInvoiceListDlg::OnOK() {
    if (!usable(Item(kSelect)))
        return;
    AListBox *list = GetAListBox(kList);
    int index = list != nullptr ? list->Selection() : -1;
    if (index < 0)
        return;
    // The line's key has fixed columns: 0 to 39 hold the key and 40 to 239 the text. The caller's
    // buffers therefore need 41 and 201 bytes.
    std::string key = keyOf(list, index, 240);
    copyOut(trimRight(key.substr(0, 40)), key_, 40);
    copyOut(trimRight(key.substr(40, 200)), text_, 200);
    EndDialog(IDOK);
}

bool OrderInvoiceListDlg::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnNextPiece();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    if (id == kSelect && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Answers 1 after a choice and 2 after Cancel or a failed first request. With 2 both buffers keep
// what they held, as OnOK alone writes them.
int RunOrderInvoiceListDialog(UiWindow *parent, const std::string &library, int32_t document,
                              int32_t orderSequence, const std::string &orderNumber, char *key,
                              char *text) {
    OrderInvoiceListDlg dialog(parent, library, document, orderSequence, orderNumber, key, text);
    if (dialog.Failed())
        return 2;
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}

// ---- The 852 location ----

namespace {

// Same order as partsOf and the ids in Show: prefix, call number, item part, suffix, source. The
// loops pair them by index, so a change of order must be made in all three.
constexpr int kLocationWidths[5] = {15, 20, 10, 15, 5};

std::vector<std::string> partsOf(const LocationParts &p) {
    return {p.prefix, p.callNumber, p.itemPart, p.suffix, p.source};
}

} // namespace

Form852Dlg::Form852Dlg(UiWindow *parent, const std::string &library,
                       const std::string &expandText, const std::string &locationNumber,
                       const std::string &locationType, char *field)
    : AScreenDialog(parent, "Form852", 0, kTemplate), library_(cut(library, 5)),
      locationNumber_(locationNumber), locationType_(locationType), field_(field) {
    const char *lib = library_.c_str(), *filter = expandText.c_str();
    Controls().AddExpandEdit(kPrefix, lib, 15, kExpandTemplateM, "LOCATION-PREFIX", filter, 0);
    Controls().AddEdit(kCallNumber, 20);
    Controls().AddEdit(kItemPart, 10);
    Controls().AddExpandEdit(kSuffix, lib, 15, kExpandTemplateM, "LOCATION-SUFFIX", filter, 0);
    Controls().AddExpandEdit(kSource, lib, 5, kExpandTemplateM, "LOCATION-SOURCE", filter, 0);
    for (int id : {6004, 6042, 6089, 6136, 6178})
        Controls().AddStatic(id, 0);
    for (int id : {int(kOk), int(kBrowse), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// Splits text at "$$" and the one-character code behind it: "$$kREF$$hQA 76$$iB3" gives prefix
// "REF", call number "QA 76" and item part "B3". Text before the first "$$" and unknown codes are
// passed over, and of a repeated code the last one counts.
LocationParts Form852Dlg::ParseField(const std::string &text) {
    LocationParts p;
    for (size_t at = text.find("$$"); at != std::string::npos && at + 2 < text.size();) {
        // The loop condition guarantees that this character exists, so the value starts at the end
        // of the text at the latest and substr cannot throw.
        char code = text[at + 2];
        size_t next = text.find("$$", at + 3);
        std::string value = text.substr(at + 3, next == std::string::npos ? std::string::npos
                                                                           : next - at - 3);
        switch (code) {
        case 'k': p.prefix = value; break;
        // Three codes share one edit. Which of them was read is not kept; BuildField chooses the
        // code from the location type.
        case 'h': case 'j': case 'l': p.callNumber = value; break;
        case 'i': p.itemPart = value; break;
        case 'm': p.suffix = value; break;
        case '2': p.source = value; break;
        default: break;
        }
        at = next;
    }
    // A value of blanks becomes empty here, and BuildField then leaves its subfield out.
    for (std::string *s : {&p.prefix, &p.callNumber, &p.itemPart, &p.suffix, &p.source})
        *s = trimRight(*s);
    return p;
}

// Writes the parts in a fixed order and leaves out empty ones. Type "4" with call number "12" and
// suffix "F" gives "$$j12$$mF"; types other than 4 and 5, or none, write the call number as "$$h".
std::string Form852Dlg::BuildField(const LocationParts &p, const std::string &locationType) {
    std::string out;
    if (!p.prefix.empty())
        out += "$$k" + p.prefix;
    if (!p.callNumber.empty()) {
        char type = locationType.empty() ? ' ' : locationType[0];
        out += type == '4' ? "$$j" : type == '5' ? "$$l" : "$$h";
        out += p.callNumber;
    }
    if (!p.itemPart.empty())
        out += "$$i" + p.itemPart;
    if (!p.suffix.empty())
        out += "$$m" + p.suffix;
    if (!p.source.empty())
        out += "$$2" + p.source;
    return out;
}

// Fills all five edits, so a part missing from the new value empties its edit. OK is set
// afterwards, because the call number may have come or gone.
void Form852Dlg::Show(const LocationParts &parts) {
    const int ids[5] = {kPrefix, kCallNumber, kItemPart, kSuffix, kSource};
    std::vector<std::string> values = partsOf(parts);
    for (int i = 0; i < 5; ++i)
        if (UiWindow *w = Item(ids[i]))
            w->SetText(cut(values[static_cast<size_t>(i)], kLocationWidths[i]));
    EnableOk();
}

LocationParts Form852Dlg::Read() {
    LocationParts p;
    p.prefix = textOf(Item(kPrefix), 15);
    p.callNumber = textOf(Item(kCallNumber), 20);
    p.itemPart = textOf(Item(kItemPart), 10);
    p.suffix = textOf(Item(kSuffix), 15);
    p.source = textOf(Item(kSource), 5);
    return p;
}

// A call number is the one part the form insists on; a text of blanks counts as none.
void Form852Dlg::EnableOk() {
    if (UiWindow *ok = Item(kOk))
        ok->Enable(!textOf(Item(kCallNumber), 20).empty());
}

bool Form852Dlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog())
        return false;
    Show(ParseField(field_ != nullptr ? field_ : ""));
    return true;
}

void Form852Dlg::OnOK() {
    if (!usable(Item(kOk)))
        return;
    std::string original = field_ != nullptr ? field_ : "";
    LocationParts shown = ParseField(original), now = Read();
    // A value cut to its field's width stays whole while the user changed nothing.
    std::vector<std::string> a = partsOf(shown), b = partsOf(now);
    // cutShown tells that some part was too long for its edit, same that every edit still holds
    // what was put there. An 18-character prefix shows 15, and with nothing changed the field
    // keeps all 18.
    bool cutShown = false, same = true;
    for (size_t i = 0; i < 5; ++i) {
        // Trimmed after the cut because Read trims too; otherwise a value cut just behind a blank
        // would look changed.
        std::string c = trimRight(cut(a[i], kLocationWidths[i]));
        cutShown = cutShown || c != a[i];
        same = same && c == b[i];
    }
    // Without a cut the field is rebuilt even if nothing was edited, so its code follows the
    // location type: "$$h12" with type "4" comes back as "$$j12".
    if (!(cutShown && same))
        copyOut(BuildField(now, locationType_), field_, 500);
    EndDialog(IDOK);
}

// The edits tell of a change with message 1344 (their id in wparam).
int64_t Form852Dlg::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == kCallNumber)
        EnableOk();
    return answer;
}

bool Form852Dlg::OnCommand(int id, int code) {
    if (id == kOk && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    // The shelf list opens at what the edits hold now, not at the field the form was started with.
    if (id == kBrowse && code == UI_BN_CLICKED) {
        std::string start = BuildField(Read(), locationType_);
        std::vector<char> text(start.begin(), start.end());
        text.push_back('\0');
        CollapseBlanks(text.data());
        // One byte more than the 80 and 30 characters the shelf list copies out.
        char location[81] = "", chosen[31] = "";
        char number = locationNumber_.empty() ? ' ' : locationNumber_[0];
        if (RunLocationListDialog(this, library_, number, text.data(), locationType_, location,
                                  chosen) == 1)
            Show(ParseField(location));
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

// ---- The shelf list ----

namespace {

// The request's start text has the location type as its first character, or a blank when there is
// none: type "4" and "QA" give "4QA", no type gives " QA".
std::string startOf(const std::string &kind, const std::string &text) {
    return (kind.empty() ? std::string(" ") : kind.substr(0, 1)) + text;
}

} // namespace

LocationListDlg::LocationListDlg(UiWindow *parent, const std::string &library,
                                 char locationNumber, const std::string &startText,
                                 const std::string &locationKind, char *location, char *code)
    : ABaseDialog(parent, "LocationList", kTemplate), library_(cut(library, 5)),
      startText_(startText), kind_(cut(locationKind, 1)), locationNumber_(locationNumber),
      location_(location), code_(code) {
    // Both results are emptied before anything can fail, so after Cancel or an error the caller
    // finds empty texts and not old ones.
    copyOut("", location_, 80);
    copyOut("", code_, 30);
    RequestC0142 &shelf = *RequestC0142::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // 'S' with zero document and sequence starts at the given text; OnNextPage sends 'C' with the
    // last line's numbers to continue.
    shelf.Send(out, library_, startOf(kind_, startText_), 0, 0, 'S', locationNumber_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        failed_ = true;
        return;
    }
    Controls().AddStatic(kTitle, 0);
    Controls().AddReturnEdit(kSearch, 80);
    Controls().AddExpandEdit(kKind, library_.c_str(), 1, kExpandTemplateM, "ITEM-LOCATION-TYPE",
                             nullptr, 1);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kSelect, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

void LocationListDlg::FillList() {
    AListBox *list = GetAListBox(kList);
    if (list == nullptr)
        return;
    RequestC0142 &shelf = *RequestC0142::Instance();
    list->ClearLines();
    if (shelf.LineCount() > 0)
        list->SetCaptionLine(shelf.Line(0));
    for (int32_t i = 1; i < shelf.LineCount(); ++i)
        list->AddLine(shelf.Line(i));
    if (UiWindow *select = Item(kSelect))
        select->Enable(list->Count() > 0);
    // Depends on whether more lines can follow, so it is set again after each further page.
    list->SetBlockedNavKeys(shelf.HaveMore() ? 3 : 4);
}

bool LocationListDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSearch, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kKind, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kTitle, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kSelect, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    // Shows what the constructor fetched; nothing is sent here. The edits are filled afterwards
    // with the type and text that answer belongs to.
    FillList();
    if (AListBox *list = GetAListBox(kList); list != nullptr && list->Count() > 0)
        list->SetSelection(0);
    if (UiWindow *w = Item(kKind))
        w->SetText(kind_);
    if (UiWindow *w = Item(kSearch))
        w->SetText(startText_);
    return true;
}

// Takes its starting point from the last line's key and not from the search box, so text typed but
// not yet searched for does not disturb the paging.
void LocationListDlg::OnNextPage() {
    AListBox *list = GetAListBox(kList);
    RequestC0142 &shelf = *RequestC0142::Instance();
    if (list == nullptr || !shelf.HaveMore() || list->Count() == 0)
        return;
    list->SetPagingNotify(false);
    // Continued from the last line: Server answers it again after the caption.
    std::string key = keyOf(list, list->Count() - 1, 126);
    // Key columns: 0 to 8 document, 9 to 14 sequence, 15 to 44 code, 45 location type, 46 to 125
    // location. "000001234000010" at the front means document 1234, sequence 10.
    int32_t document = std::atoi(key.substr(0, 9).c_str());
    int32_t sequence = std::atoi(key.substr(9, 6).c_str());
    std::string start = key.substr(45, 1) + trimRight(key.substr(46, 80));
    RequestResult out;
    ServerWaitScope wait;
    shelf.Send(out, library_, start, document, sequence, 'C', locationNumber_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
    } else {
        // Starts at 2 to pass over the caption and the repeated line, which would otherwise stand
        // in the list twice.
        for (int32_t i = 2; i < shelf.LineCount(); ++i)
            list->AddLine(shelf.Line(i));
        list->SetBlockedNavKeys(shelf.HaveMore() ? 3 : 4);
    }
    // Also reached after a failed request, so the user can ask for the page again.
    list->SetPagingNotify(true);
}

// Starts over with the type and text now in the edits. After a failure the old lines stay on
// screen, since the list is refilled on success alone.
void LocationListDlg::OnSearch() {
    std::string text = cut(Item(kSearch) != nullptr ? Item(kSearch)->Text() : "", 80);
    std::string kind = cut(Item(kKind) != nullptr ? Item(kKind)->Text() : "", 1);
    RequestC0142 &shelf = *RequestC0142::Instance();
    RequestResult out;
    ServerWaitScope wait;
    shelf.Send(out, library_, startOf(kind, text), 0, 0, 'S', locationNumber_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    FillList();
    if (AListBox *list = GetAListBox(kList); list != nullptr && list->Count() > 0)
        list->SetSelection(0);
}

void LocationListDlg::OnOK() {
    if (!usable(Item(kSelect)))
        return;
    AListBox *list = GetAListBox(kList);
    int index = list != nullptr ? list->Selection() : -1;
    if (index < 0)
        return;
    // Location and code are copied with their padding blanks. Form852Dlg loses them again, as
    // ParseField trims each part.
    std::string key = keyOf(list, index, 126);
    copyOut(key.substr(46, 80), location_, 80);
    copyOut(key.substr(15, 30), code_, 30);
    EndDialog(IDOK);
}

bool LocationListDlg::OnCommand(int id, int code) {
    if (id == kList && code == kNotifyNextPage) {
        OnNextPage();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    // Return in either edit searches, while Return in the list takes the selected line.
    if ((id == kSearch && code == kNotifyEditReturn) || (id == kKind && code == kNotifyEditReturn)) {
        OnSearch();
        return true;
    }
    if (id == kSelect && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Answers 1 with both buffers filled, or 2 with both empty, as the constructor has cleared them.
int RunLocationListDialog(UiWindow *parent, const std::string &library, char locationNumber,
                          const std::string &startText, const std::string &locationKind,
                          char *location, char *code) {
    LocationListDlg dialog(parent, library, locationNumber, startText, locationKind, location,
                           code);
    if (dialog.Failed())
        return 2;
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}

// ---- The special location ----

SpecialLocationDlg::SpecialLocationDlg(UiWindow *parent, const std::string &library,
                                       const std::string &expandText, char *out)
    : AScreenDialog(parent, "SpecialLocation", 0, kTemplate), out_(out) {
    Controls().AddExpandEdit(kFirst, library.c_str(), 8, kExpandTemplateM, "LOCATION-GR",
                             expandText.c_str(), 0);
    Controls().AddExpandEdit(kSecond, library.c_str(), 56, kExpandTemplateM, "LOCATION-USIG",
                             expandText.c_str(), 0);
    for (int id : {6003, 6019})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// "GR1" and "12" give "$GR1/12". Both signs are written even for empty parts, so two empty edits
// give "$/".
std::string SpecialLocationDlg::BuildValue(const std::string &first, const std::string &second) {
    return "$" + first + "/" + second;
}

void SpecialLocationDlg::OnOK() {
    // The longest value is 1 + 8 + 1 + 56 = 66 characters, so the caller's buffer needs 67 bytes.
    copyOut(BuildValue(cut(Item(kFirst) ? Item(kFirst)->Text() : "", 8),
                       cut(Item(kSecond) ? Item(kSecond)->Text() : "", 56)),
            out_, 66);
    EndDialog(IDOK);
}

// ---- The statistic code ----

namespace {

// Together 7 characters, and with three delimiters 10, which is the length OnOK copies out.
// Widths, ids and table names belong together by index.
constexpr size_t kStatisticWidths[4] = {2, 1, 1, 3};
constexpr int kStatisticIds[4] = {ItemStatisticFormDlg::kField1, ItemStatisticFormDlg::kField2,
                                  ItemStatisticFormDlg::kField3, ItemStatisticFormDlg::kField4};

} // namespace

ItemStatisticFormDlg::ItemStatisticFormDlg(UiWindow *parent, const std::string &library,
                                           char *value)
    : AScreenDialog(parent, "ItemStatisticForm", 0, kTemplate), value_(value) {
    static const char *const tables[4] = {"ITEM-STATISTIC-1", "ITEM-STATISTIC-2",
                                          "ITEM-STATISTIC-3", "ITEM-STATISTIC-4"};
    for (int i = 0; i < 4; ++i)
        Controls().AddExpandEdit(kStatisticIds[i], library.c_str(),
                                 static_cast<int>(kStatisticWidths[i]), kExpandTemplateM,
                                 tables[i], nullptr, 1);
    for (int id : {6007, 6028, 6052, 6076})
        Controls().AddStatic(id, 0);
    for (int id : {int(kOk), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// Read from the settings at each call. The buffer holds one character and its zero, and an empty
// setting falls back to '1'.
char ItemStatisticFormDlg::Delimiter() {
    char d[2] = "";
    ReadCommonSetting("ExpandField", "ItemStatisticDelimiter", "1", d, sizeof d, 1, true);
    return d[0] != '\0' ? d[0] : '1';
}

// With '/' as delimiter "AB/C/D/EFG" gives its four parts, and "AB/C" gives "AB", "C" and two
// empty ones. The result has four elements even for an empty text, so callers may index it freely.
std::vector<std::string> ItemStatisticFormDlg::ParseValue(const std::string &text, char delimiter) {
    std::vector<std::string> parts(4);
    size_t at = 0;
    for (size_t i = 0; i < 4 && at <= text.size(); ++i) {
        // The fourth part takes all that is left, further delimiters included.
        size_t end = i < 3 ? text.find(delimiter, at) : std::string::npos;
        parts[i] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    for (std::string &p : parts)
        p = trimRight(p);
    return parts;
}

// Joins four parts with three delimiters, also around empty parts, so positions survive: "AB", "",
// "D", "" give "AB//D/". A part that contains the delimiter would be split differently when read
// back, so the answer is then false and out stays as it was.
bool ItemStatisticFormDlg::BuildValue(const std::vector<std::string> &parts, char delimiter,
                                      std::string *out) {
    std::string joined;
    for (size_t i = 0; i < 4; ++i) {
        const std::string part = i < parts.size() ? parts[i] : std::string();
        if (part.find(delimiter) != std::string::npos)
            return false;
        if (i > 0)
            joined += delimiter;
        joined += part;
    }
    *out = joined;
    return true;
}

bool ItemStatisticFormDlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog())
        return false;
    std::vector<std::string> parts = ParseValue(value_ != nullptr ? value_ : "", Delimiter());
    for (size_t i = 0; i < 4; ++i) {
        std::string shown = cut(parts[i], kStatisticWidths[i]);
        if (UiWindow *w = Item(kStatisticIds[i]))
            w->SetText(shown);
        // Remembers what the edits were given, for the comparison in OnOK. The line break keeps
        // the parts apart: without it "A" and "B" would equal "AB" and an empty part.
        shown_ += shown + '\n';
    }
    EnableOk();
    return true;
}

// One filled part is enough; the other three may stay empty.
void ItemStatisticFormDlg::EnableOk() {
    bool any = false;
    for (size_t i = 0; i < 4; ++i)
        any = any || !textOf(Item(kStatisticIds[i]), kStatisticWidths[i]).empty();
    if (UiWindow *ok = Item(kOk))
        ok->Enable(any);
}

void ItemStatisticFormDlg::OnOK() {
    if (!usable(Item(kOk)))
        return;
    std::vector<std::string> parts;
    std::string now;
    for (size_t i = 0; i < 4; ++i) {
        UiWindow *w = Item(kStatisticIds[i]);
        // Built like shown_, cut but not trimmed, so the two can be compared directly. The trimmed
        // texts go into parts.
        now += cut(w != nullptr ? w->Text() : "", kStatisticWidths[i]) + '\n';
        parts.push_back(textOf(w, kStatisticWidths[i]));
    }
    // A value whose parts were cut to their fields stays whole while nothing changed.
    std::string original = value_ != nullptr ? value_ : "";
    std::vector<std::string> whole = ParseValue(original, Delimiter());
    bool cutShown = false;
    // Looks for a stored part longer than its edit, such as "EFGH" in the fourth, which shows
    // three characters.
    for (size_t i = 0; i < 4; ++i)
        cutShown = cutShown || whole[i].size() > kStatisticWidths[i];
    if (cutShown && now == shown_) {
        EndDialog(IDOK);
        return;
    }
    std::string value;
    // A part with the delimiter in it is refused with a message. The dialog stays open and value_
    // is not touched.
    if (!BuildValue(parts, Delimiter(), &value)) {
        ::ShowMessage(this, "StatisticDelimiterInPart", "");
        return;
    }
    // Up to 10 characters and a zero, so the caller's buffer needs 11 bytes.
    copyOut(value, value_, 10);
    EndDialog(IDOK);
}

// A change in any of the four edits can fill the first part or empty the last one, so each of them
// updates OK.
int64_t ItemStatisticFormDlg::OnMessage(const UiEvent &event) {
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged)
        for (int field : kStatisticIds)
            if (event.wparam == field)
                EnableOk();
    return answer;
}

bool ItemStatisticFormDlg::OnCommand(int id, int code) {
    if (id == kOk && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

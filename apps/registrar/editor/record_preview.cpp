// The serials preview and the remote-record dialogs (record_preview.h).
#include "apps/registrar/editor/record_preview.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_text.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/ui/html_view.h"

namespace {

// strtol reads the number at the front and stops at the first other character, so "16Co" gives 16,
// while an empty text or one without a leading number gives 0.
int32_t LeadingNumber(const std::string &text) {
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

/// A setting taken only when every character is [A-Za-z0-9 _-]: it goes into the page's head.
bool PlainSettingText(const std::string &text) {
    if (text.empty()) return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which bytes above
    // 0x7F would be where char is signed.
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != ' ' && c != '_' && c != '-') return false;
    return true;
}

} // namespace

// ---- The packed record ----

std::string PackedEntryText(const FlatRecordBuffer &packed, int index) {
    // The stated length is clamped to 0..kData, so a bad doc_dlen cannot carry the walk past the
    // end of doc_data.
    const size_t held = size_t(std::min<int32_t>(std::max<int32_t>(packed.doc_dlen, 0),
                                                 FlatRecordBuffer::kData));
    size_t at = 0;
    // Entries lie end to end, a four-digit length and then that many bytes, so entry n is reached
    // by stepping over the ones before it. With "0009245  Labc" the length is 9, the six bytes
    // "245  L" are skipped and "abc" is returned.
    for (int entry = 1; entry <= packed.doc_nr_lines && at + 4 <= held; ++entry) {
        int length = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = packed.doc_data[at + k];
            // Without a readable length the start of the following entries is unknown, so the
            // search gives up here instead of guessing a position.
            if (c < '0' || c > '9') return "";
            length = length * 10 + (c - '0');
        }
        at += 4;
        if (at + size_t(length) > held) return "";
        // An entry of six bytes or fewer has no text behind its fixed part and gives the same
        // empty result as a missing entry.
        if (entry == index)
            return length > 6 ? std::string(packed.doc_data + at + 6, size_t(length - 6)) : "";
        at += size_t(length);
    }
    return "";
}

// The first subfield with the code counts. From "$$81.2$$aText" the code '8' gives "1.2"; 'a' has
// no mark after it and runs to the end, giving "Text".
std::string PackedSubfield(const std::string &text, char code) {
    const std::string mark = std::string("$$") + code;
    const size_t start = text.find(mark);
    if (start == std::string::npos) return "";
    const size_t from = start + mark.size();
    const size_t end = text.find("$$", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// ---- RecordPreview ----

RecordPreview::RecordPreview(UiWindow *parent, const std::string &library,
                             const FlatRecordBuffer &packed, int fieldIndex,
                             const std::string &indicator, int32_t *status)
    : ABaseDialog(parent, "RecordPreview", kTemplate), library_(library),
      indicator_(indicator.substr(0, 1)), docNumber_(packed.doc_number) {
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
    Controls().AddStatic(kSeparator, 0);
    const std::string text = PackedEntryText(packed, fieldIndex);
    std::string link = PackedSubfield(text, '8');
    // "1.2" becomes "1" and so link 1. Without a dot, find returns npos and substr keeps the whole
    // text.
    link = link.substr(0, link.find('.'));
    link_ = LeadingNumber(link);
    second_ = LeadingNumber(PackedSubfield(text, '9'));
    // SendRequest reads link_ and second_, so it must come after both are set. Sending from the
    // constructor gives the caller a status before the dialog is run.
    const int32_t code = SendRequest();
    if (status) *status = code;
}

int32_t RecordPreview::SendRequest() {
    // Server reads the stored title of the record's number, with the field's indicator, link
    // and subscription.
    RequestC0324 &request = *RequestC0324::Instance();
    request.SetRecord(library_, docNumber_, indicator_, link_, second_);
    RequestResult out;
    ServerWaitScope wait;
    request.FetchLines(out, 0, 0);
    wait.End();
    // The wait is ended before the message is shown. The parent is the owner because the
    // constructor also comes through here, before this dialog has a window of its own.
    if (out.error_code != 0) KeepAndShowRequestResult(ParentWindow(), out);
    return out.error_code;
}

bool RecordPreview::OnInitDialog() {
    Resizer &r = DialogResizer();
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    AListBox *list = GetAListBox(kList);
    // The request object is shared, so its lines may have been replaced since the constructor ran;
    // sending again makes the list show this record's reply.
    if (SendRequest() != 0) {
        if (list) list->ClearLines();
        return false;
    }
    if (!list) return true;
    RequestC0324 &request = *RequestC0324::Instance();
    list->AttachLineSource(&request);
    if (request.first_line && *request.first_line) list->SetCaptionLine(request.first_line);
    // The request's line number is 1-based and the list's rows are 0-based. A current line of 0
    // becomes -1, fails the range check and leaves the selection alone.
    const int line = request.CurrentLine() - 1;
    if (line >= 0 && line < list->Count()) list->SetSelection(line);
    return true;
}

// ---- RemoteRecord ----

std::string RemoteRecordPage(const std::string &text, const std::string &charsetSetting,
                             const std::string &fontSetting) {
    const std::string charset = PlainSettingText(charsetSetting) ? charsetSetting : "utf-8";
    int size = 16;
    std::string face = "Courier New";
    // Two characters of size and at least one of face are needed; a shorter setting keeps both
    // defaults. "16Courier New" gives 16 and "Courier New", "9 Arial" gives 9 and "Arial", and a
    // size that is no number falls back to 16.
    if (fontSetting.size() >= 3) {
        size = LeadingNumber(fontSetting.substr(0, 2));
        if (size < 1) size = 16;
        face = fontSetting.substr(2);
    }
    // The face is written inside a quoted string in the style block, where a quote or an angle
    // bracket would end the string or the block early. One such character rejects the whole name.
    if (!PlainSettingText(face)) face = "Courier New";
    // Escaping has to come before the line breaks are replaced; the other way round the "<br>"
    // tags would be escaped too and show up as text.
    std::string body = printtext::EscapeHtml(text);
    // The search resumes four characters on, just behind the "<br>" that was put in.
    for (size_t at = body.find('\n'); at != std::string::npos; at = body.find('\n', at + 4))
        body.replace(at, 1, "<br>");
    std::string page;
    page += "<html>\n";
    page += "<head>\n";
    page += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=";
    page += charset;
    page += "\">\n";
    page += "<style type=\"text/css\">";
    page += "pre";
    page += "{";
    page += "background-color:white;";
    page += "font-family:\"";
    page += face;
    page += "\";";
    page += "font-size:";
    page += std::to_string(size);
    page += ";";
    page += "color:black;";
    page += "}";
    page += "</style>";
    page += "</head>\n";
    page += "<body>\n";
    page += "<pre>\n";
    page += body;
    page += "</pre>\n";
    page += "</body>\n";
    page += "</html>\n";
    return page;
}

RemoteRecord::RemoteRecord(UiWindow *parent, int mode, int32_t documentNumber,
                           const std::string &library, const std::string &convertedText,
                           const std::string &remoteCode)
    : ABaseDialog(parent, "RemoteRecord", kTemplate), mode_(mode),
      documentNumber_(documentNumber), library_(library.substr(0, kLibraryChars)),
      convertedText_(convertedText), remoteCode_(remoteCode), hasText_(!convertedText.empty()) {
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
    Controls().AddControl(kBrowser, std::make_unique<AWebBrowser2>(), BDLG_BROWSER);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddStatic(kCatalogLabel, 0);
    Controls().AddStatic(kConvertedLabel, 0);
    Controls().AddStatic(kSeparator, 0);
}

AWebBrowser2 *RemoteRecord::Browser() {
    return dynamic_cast<AWebBrowser2 *>(GetControl(kBrowser, BDLG_NONE));
}

// A code longer than the field is cut at width. A shorter one leaves the remaining bytes as they
// were: three characters copied into a field of five change the first three bytes.
void RemoteRecord::CopyRemoteCode(char *field, size_t width) const {
    if (!field || remoteCode_.empty()) return;
    std::memcpy(field, remoteCode_.data(), std::min(width, remoteCode_.size()));
}

std::string RemoteRecord::PageText() const {
    if (!hasText_) return "";
    char charset[64] = {}, font[128] = {};
    ReadCommonSetting("PlainTextPrintout", "CharsetU", "utf-8", charset, sizeof charset, 0, false);
    ReadCommonSetting("PlainTextPrintout", "FontU01", "16Courier New", font, sizeof font, 0, false);
    return RemoteRecordPage(convertedText_, charset, font);
}

void RemoteRecord::ShowText() {
    AWebBrowser2 *browser = Browser();
    if (!browser) return;
    // The blank page also clears what the browser showed before, as after a failed conversion in
    // OnSelectCatalog.
    browser->ShowText(hasText_ ? PageText() : "<html><body></body></html>\n");
}

namespace {

// The empty vector is static so that the returned reference stays valid when there are no
// settings.
const std::vector<RemoteCatalog> &RemoteCatalogs() {
    static const std::vector<RemoteCatalog> none;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    return settings ? settings->Current().remoteCatalogs : none;
}

std::string Trimmed(const std::string &text) { return registrar_dialogs::Trim(text); }

} // namespace

bool RemoteRecord::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(kCatalogLabel), int(kConvertedLabel)})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    const std::vector<RemoteCatalog> &catalogs = RemoteCatalogs();
    if (AListBox *list = GetAListBox(kList)) {
        auto add = [&](const std::string &name, const std::string &code) {
            TabColLine line;
            line.EnsureColumnTable();
            line.AddField('L', name);
            line.SetKey(code);
            list->AddLine(line.BuildLine("CAT_REMOTE_DB_LIST", registrar_dialogs::Direction()));
        };
        // The rows follow the order of the catalogues, one row for each, because OnSelectCatalog
        // uses the row number as an index into the same vector. With exactly one catalogue the
        // list is disabled.
        if (mode_ == 1) {
            for (const RemoteCatalog &c : catalogs) add(Trimmed(c.first), Trimmed(c.second));
            list->EnableWindow(catalogs.size() != 1);
        } else {
            // The name starts as the code itself, so a catalogue that is not in the settings is
            // still shown. If several entries have the code, the last one gives the name.
            std::string name = remoteCode_;
            for (const RemoteCatalog &c : catalogs)
                if (Trimmed(c.second) == Trimmed(remoteCode_)) name = Trimmed(c.first);
            add(name, remoteCode_);
            list->EnableWindow(false);
        }
    }
    ShowText();
    registrar_dialogs::Enable(Item(IDOK), hasText_);
    return true;
}

bool RemoteRecord::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelectCatalog();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void RemoteRecord::OnSelectCatalog() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    const int row = list->Selection();
    const std::vector<RemoteCatalog> &catalogs = RemoteCatalogs();
    // Outside mode 1 the code given by the caller must stay, so a selection has no effect there.
    // Row -1, meaning no selection, is dropped as well.
    if (mode_ != 1 || row < 0 || size_t(row) >= catalogs.size()) return;
    remoteCode_ = Trimmed(catalogs[size_t(row)].second);
    RequestC0214 &request = *RequestC0214::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.InsertPreview(out, library_, remoteCode_, documentNumber_);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // remoteCode_ already names the new catalogue, so the text of the previous one is dropped;
        // OK is then disabled below.
        convertedText_.clear();
        hasText_ = false;
    } else {
        const char *text = request.ListText();
        // strnlen stops at kText, so a reply that fills its field without a terminator is not read
        // beyond it.
        convertedText_.assign(text ? text : "", text ? strnlen(text, RequestC0214::kText) : 0);
        // This marks a successful conversion and not a non-empty text: an empty reply also enables
        // OK.
        hasText_ = true;
    }
    registrar_dialogs::Enable(Item(IDOK), hasText_);
    ShowText();
}

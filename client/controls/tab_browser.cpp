/*
 * Splits a labelled document into sections and shows one at a time in the HTML view, with a tab
 * strip placed around it. LoadTabFile clears the old state, fetches the text from the server if it
 * names a file, parses it and shows the first section; a tab picked on the strip comes back
 * through OnReflectedSelection to ShowTab. Strip items and sections_ are filled in the same order,
 * so a tab's index is also its section's. The browser owns the strip, and the strip points back to
 * it.
 */
#include "client/controls/tab_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "client/controls/frame_services.h"
#include "client/controls/request_fields.h"
#include "client/core/encoding.h"
#include "client/core/files.h"
#include "client/requests/file_transfer.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "client/ui/placement.h"

namespace {

constexpr const char *kLabel = "##LABEL ";
constexpr const char *kFileName = "::FILENAME=";
// The strip's margins around the view: two borders and 5 pixels, 25 at the top for the tabs.
constexpr int kBorder = 2;

}  // namespace

ABrowseTabCtrl::ABrowseTabCtrl(UiWindow *parent, ATabBrowser *browser)
    : UiWindow(UiKind::Tab), parent_(parent), browser_(browser) {}

void ABrowseTabCtrl::OnReflectedSelection() {
    int selected = Selection();
    if (selected >= 0) browser_->ShowTab(selected);
}

ATabBrowser::ATabBrowser(UiWindow *parent) : parent_(parent) {}

ATabBrowser::~ATabBrowser() {
    // The window goes while the browser's members still exist, since the strip holds a plain
    // pointer back to the browser.
    if (strip_) strip_->Destroy();
}

// Finds the markers first and cuts the contents afterwards, since a content ends where the next
// marker begins. In "##LABEL A##x##LABEL B##y" the first section has start 8 and end 11; the
// second has start 20, so the first content ends at 20 - 8 = 12 and is "x".
std::vector<ATabBrowser::Section> ATabBrowser::ParseSections(const std::string &document) {
    std::vector<Section> sections;
    const size_t label_length = std::string(kLabel).size();
    // The text from a twenty-first section on is left out.
    size_t end_of_text = document.size();
    for (size_t p = document.find(kLabel); p != std::string::npos; p = document.find(kLabel, p + 1)) {
        if (int(sections.size()) == kMaxSections) {
            end_of_text = p;
            break;
        }
        Section s;
        s.start = int(p + label_length);
        size_t close = document.find("##", p + 2);
        // Without a closing "##" the rest of the text is the label and the content is empty.
        s.end = close == std::string::npos ? int(document.size()) + 2 : int(close) + 2;
        sections.push_back(s);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        Section &s = sections[i];
        size_t label_end = std::min(size_t(s.end - 2), document.size());
        s.label = document.substr(size_t(s.start), std::min(label_end - size_t(s.start), kMaxLabel));
        size_t content_end = i + 1 < sections.size() ? size_t(sections[i + 1].start) - label_length
                                                     : end_of_text;
        // In "##LABEL A##LABEL B##y" the second marker's "##" also closes the first label: end is
        // 11, past content_end 9, and the content stays empty.
        if (size_t(s.end) < content_end) s.content = document.substr(size_t(s.end), content_end - size_t(s.end));
    }
    return sections;
}

void ATabBrowser::Clear() {
    if (strip_) strip_->ClearItems();
    tab_count_ = 0;
    sections_.clear();
    ShowText("");
}

void ATabBrowser::LoadTabFile(const std::string &text) {
    // Cleared first, so the early returns of a failed fetch leave an empty page without tabs.
    Clear();
    if (text.empty()) return;
    std::string document = text;
    size_t named = text.find(kFileName);
    if (named != std::string::npos) {
        UiApp *app = CurrentUi();
        if (!app || !app->MainWindow()) return;
        std::string library = CurrentFrameServices().TemplateLibrary();
        std::string local, address;
        if (!MakeUniqueTempPath(local)) return;
        LibraryDirectory *directory = RequestDirectory();
        if (directory) directory->GetServerAddress(library, address);
        std::string server_path = text.substr(named + std::string(kFileName).size());
        RequestResult result;
        TransferFile(result, address, local, server_path, false, false, 1);
        if (result.error_code != 0) {
            ShowRequestResult(this, result);
            return;
        }
        std::ifstream in(local);
        bool opened = bool(in);
        std::ostringstream all;
        if (opened) all << in.rdbuf();
        // Closed before the removal below, which on Windows fails while the file is still open.
        in.close();
        // Read whole: the copy goes at once, the document is shown through a file of its own.
        std::remove(local.c_str());
        if (!opened) return;
        // Read in text mode: the transfer's line ends are CR LF.
        document.clear();
        const std::string raw = all.str();
        for (size_t i = 0; i < raw.size(); ++i)
            if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) document += raw[i];
    }
    sections_ = ParseSections(document);
    if (sections_.empty()) {
        ShowText(document);
        return;
    }
    tab_count_ = int(sections_.size());
    if (strip_)
        for (const Section &s : sections_) strip_->AddItem(Utf8ToAnsi(s.label.c_str()));
    if (strip_) strip_->SetSelection(0);
    // Called directly, so the first section appears even when no strip has been made.
    ShowTab(0);
}

void ATabBrowser::ShowTab(int index) {
    if (index < 0 || index >= int(sections_.size())) return;
    ShowText(sections_[size_t(index)].content);
}

void ATabBrowser::CreateTabStrip() {
    if (strip_) {
        strip_->Destroy();
        strip_.reset();
    }
    UiWindow *parent = parent_ ? parent_ : Parent();
    if (!parent || !Exists()) return;
    // The strip takes the view's place; the view moves inside it.
    UiRect r = Rect();
    strip_ = std::make_unique<ABrowseTabCtrl>(parent, this);
    strip_->Create(parent, ABrowseTabCtrl::kId, r, "", UI_GROUP | UI_TABSTOP);
    PlaceInside(r);
    for (const Section &s : sections_) strip_->AddItem(Utf8ToAnsi(s.label.c_str()));
    if (auto *host = dynamic_cast<ResizerHost *>(parent))
        if (Resizer *resizer = host->HostResizer(); resizer && resizer->ControlCount() > 0)
            resizer->UpdateControl(this);
}

// The inverse of the offsets in PlaceStrip; change both together. A strip of {0, 0, 400, 300} puts
// the view at {9, 29, 391, 291}, and PlaceStrip takes it back to the same rectangle.
void ATabBrowser::PlaceInside(const UiRect &r) {
    Move({r.left + 2 * kBorder + 5, r.top + 2 * kBorder + 25, r.right - 2 * kBorder - 5, r.bottom - 2 * kBorder - 5});
}

void ATabBrowser::PlaceStrip() {
    if (!strip_ || !strip_->Exists()) return;
    UiRect r = Rect();
    // An all-zero rectangle hides the strip; widening it by the margins would leave a small strip
    // from (-9, -29) to (9, 9).
    if (r == UiRect{}) {
        strip_->Show(false);
        return;
    }
    strip_->Move({r.left - 2 * kBorder - 5, r.top - 2 * kBorder - 25, r.right + 2 * kBorder + 5, r.bottom + 2 * kBorder + 5});
    strip_->Show(true);
}

int64_t ATabBrowser::OnMessage(const UiEvent &event) {
    if (event.message == UI_MOVE || event.message == UI_SIZE) PlaceStrip();
    return AWebBrowser2::OnMessage(event);
}

void RegisterBrowserKinds() {
    // The checks let this run any number of times without registering a kind twice.
    if (!ControlKindRegistered(BDLG_BROWSER))
        RegisterControlKind(BDLG_BROWSER, [](int) { return std::make_unique<AWebBrowser2>(); });
    // Made without a parent, so parent_ is null and CreateTabStrip takes Parent() instead.
    if (!ControlKindRegistered(BDLG_TAB_BROWSER))
        RegisterControlKind(BDLG_TAB_BROWSER, [](int) { return std::make_unique<ATabBrowser>(); });
}

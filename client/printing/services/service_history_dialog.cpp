// The services history dialog (service_history_dialog.h) on the history's libxml2 document.
#include "client/printing/services/service_history_dialog.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/encoding.h"
#include "client/core/files.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/frame/services_history.h"
#include "client/printing/services/service_dialog.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Shows the stored service runs as a list, reopens the chosen one with its parameters, or deletes
// it from the history file. Fill walks the service elements of the history's XML document and
// AddLine turns each accepted one into a record in lines_ and a list line at the same index, which
// OnOK and OnDelete rely on. Opening fetches the definition and help page into temporary files,
// opens the service dialog and puts the old parameters back. Deleting changes the document in
// memory first and then saves it.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// An element's text, cut to the limit the dialog reads.
std::string textOf(xmlNode *node, size_t limit) {
    // libxml2 returns an allocated copy that must be released with xmlFree, so the text goes into
    // a string first. A null result becomes an empty string.
    xmlChar *content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char *>(content) : "";
    if (content) xmlFree(content);
    // The limit counts bytes. AddLine and OnDelete must pass the same limit for a field, or a long
    // value would no longer match its own element.
    return text.substr(0, limit);
}

bool named(xmlNode *node, const char *name) {
    // The type test comes first because the children of an element also include text nodes, such
    // as the whitespace between tags.
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

constexpr int kListDoubleClick = 2;  // LBN_DBLCLK

// The list of the template: a double click on it tells the dialog once, as the list's command;
// the double click is taken, so that the interface does not tell the dialog a second time.
class HistoryListBox : public AListBox {
public:
    HistoryListBox(UiWindow *owner, int id) : AListBox(owner, id) {}
    int64_t OnMessage(const UiEvent &event) override {
        // The base class handles the event first, so its own work is done before the command below
        // can end the dialog.
        int64_t r = AListBox::OnMessage(event);
        if (event.message != UI_LBUTTONDBLCLK || !Parent() || !CurrentUi()) return r;
        CurrentUi()->Send(Parent(), UI_COMMAND, MakeCommandParam(Id(), kListDoubleClick), Handle());
        return 1;
    }
};

} // namespace

SrvHistoryDlg::SrvHistoryDlg(UiWindow *parent, AMDIMainFrame *frame, ServicesHistory &history,
                             const std::string &filter)
    : ABaseDialog(parent, "SrvHistoryDlg", kTemplate), frame_(frame), history_(history), filter_(filter) {
    for (int id : {int(IDOK), int(IDCANCEL), int(kHelpButton), kDelete}) Controls().AddButton(id);
    AddControl(kList, std::make_unique<HistoryListBox>(this, kList), BDLG_ALISTBOX);
    // Without a main frame these two callbacks are not set here, and OnOK returns early while
    // either is empty.
    if (frame_) {
        fetch = [this](const std::string &library, const std::string &xml_path, const std::string &page_path,
                       std::string *page_out, const std::string &server_xml, const std::string &server_page) {
            return frame_->FetchServiceFiles(library, xml_path, page_path, page_out, server_xml, server_page);
        };
        open = [this](const FrameServiceFiles &files) { return frame_->OpenServiceDialog(files); };
    }
}

bool SrvHistoryDlg::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    DialogResizer().AddToResizer(this, IDOK, 6);
    DialogResizer().AddToResizer(this, kDelete, 6);
    DialogResizer().AddToResizer(this, IDCANCEL, 10);
    DialogResizer().AddToResizer(this, kHelpButton, 10);
    DialogResizer().AddToResizer(this, kList, 15);
    TextResources local;
    // The local table stands in when no current one exists; it is declared outside the expression
    // so that the pointer stays valid.
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    SetText(Utf8ToAnsi(texts->GetControlText("SrvHistoryDlg", "Title", "HistoryList", "").c_str()));
    // With no document or root element there is nothing to list, so the dialog ends as cancelled
    // before Fill runs.
    if (!history_.Document() || !history_.Root()) {
        EndDialog(IDCANCEL);
        return true;
    }
    Fill();
    return true;
}

// Rebuilds records and list lines together from the document, so it can run again at any time; the
// selection then returns to the top line.
void SrvHistoryDlg::Fill() {
    lines_.clear();
    AListBox *list = List();
    if (list) {
        list->ClearLines();
        // The header uses the same column layout name as the lines in AddLine, which keeps
        // captions and fields aligned.
        list->SetCaptionLine(TabColLine().BuildHeaderLine("SRV_HISTORY_LIST", 'L'));
    }
    if (xmlNode *root = history_.Root())
        for (xmlNode *n = root->children; n; n = n->next)
            if (named(n, "service")) AddLine(n);
    if (list && !lines_.empty()) list->SetSelection(0);
    EnableButtons();
}

void SrvHistoryDlg::AddLine(xmlNode *service) {
    SrvHistoryLine line;
    std::string shown_date, shown_time;
    DateFormat format;
    for (xmlNode *c = service->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (named(c, "proc")) line.proc = textOf(c, 30);
        else if (named(c, "title")) line.title = textOf(c, 500);
        else if (named(c, "param")) {
            // The raw text is kept for display, while params, later given to RestoreParameters,
            // has each '^' turned into a space: "A^B" becomes "A B".
            line.shown_params = textOf(c, 5000);
            line.params = line.shown_params;
            std::replace(line.params.begin(), line.params.end(), '^', ' ');
        } else if (named(c, "date")) {
            // The stored date stays unformatted because OnDelete compares it with the element's
            // text; only the list shows the formatted form. The time is treated the same way.
            line.date = textOf(c, 20);
            shown_date = format.FormatDate(line.date.c_str());
        } else if (named(c, "time")) {
            line.time = textOf(c, 10);
            shown_time = format.FormatTime(line.time.c_str());
        } else if (named(c, "xml_filename")) {
            line.xml = textOf(c, 250);
            // Leaving here drops the half-filled record before anything is inserted, so lines_ and
            // the list stay in step.
            if (!filter_.empty() && line.xml != filter_) return;
        } else if (named(c, "html_filename")) {
            line.page = textOf(c, 250);
        }
    }
    TabColLine columns;
    // The order of the fields must follow the columns of the layout.
    for (const std::string *field : {&line.proc, &line.title, &shown_date, &shown_time, &line.shown_params})
        columns.AddField('L', *field);
    std::string text = columns.BuildLine("SRV_HISTORY_LIST", 'L');
    // If the layout yields no text, the fields are joined with spaces so that the entry still
    // shows.
    if (text.empty()) text = line.proc + "  " + line.title + "  " + shown_date + " " + shown_time + "  " + line.shown_params;
    // Newest first: each line goes on top.
    lines_.insert(lines_.begin(), line);
    // Inserting at 0 mirrors lines_: elements A, B, C in the document give C, B, A in both, and
    // index 0 is C.
    if (AListBox *list = List()) list->InsertLine(text, 0);
}

// OnOK and OnDelete test the enabled state of their buttons, so this must run after every change
// of selection or content.
void SrvHistoryDlg::EnableButtons() {
    UiWindow *list = List();
    const bool selected = list && list->Selection() >= 0;
    if (UiWindow *ok = Item(IDOK)) ok->Enable(selected);
    if (UiWindow *del = Item(kDelete)) del->Enable(selected);
}

void SrvHistoryDlg::OnOK() {
    UiWindow *ok = Item(IDOK);
    UiWindow *list = List();
    // A double click also ends up here without the button being pressed, hence the check that OK
    // is enabled and visible.
    if (!ok || !ok->Enabled() || !ok->Visible() || !list || history_.Library().empty()) return;
    const int index = list->Selection();
    if (index < 0 || static_cast<size_t>(index) >= lines_.size() || !fetch || !open) return;
    // A copy, because a history change message arriving during the fetch or the opening would make
    // Fill clear lines_.
    const SrvHistoryLine line = lines_[static_cast<size_t>(index)];
    std::string xml_path, page_path, page;
    if (!MakeUniqueTempPath(xml_path) || !MakeUniqueTempPath(page_path)) return;
    // The transfer fetches only what Server's file transfer permits; a refusal is shown there.
    if (fetch(history_.Library(), xml_path, page_path, &page, line.xml, line.page) != 1) {
        std::remove(xml_path.c_str());
        std::remove(page_path.c_str());
        return;
    }
    // An empty page means there is no help page, so its temporary file is dropped and an empty
    // page_path is passed on.
    if (page.empty()) std::remove(page_path.c_str());
    FrameServiceFiles files;
    files.library = history_.Library();
    files.xml_path = xml_path;
    files.page_path = page;
    files.server_xml = line.xml;
    files.server_page = line.page;
    files.from_history = true;
    FrameServiceDialog *opened = open(files);
    // The parameters go back only if a dialog was opened and is an AServiceDlg; the cast gives
    // null in both other cases. The history closes either way.
    if (auto *dlg = dynamic_cast<AServiceDlg *>(opened)) dlg->RestoreParameters(line.params);
    EndDialog(IDOK);
}

void SrvHistoryDlg::OnDelete() {
    UiWindow *del = Item(kDelete);
    AListBox *list = List();
    if (!del || !del->Enabled() || !del->Visible() || !list || history_.Path().empty()) return;
    const int index = list->Selection();
    if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return;
    const SrvHistoryLine &line = lines_[static_cast<size_t>(index)];
    // Copies, since the record is erased further down. The limits repeat those of AddLine.
    const std::string xml = line.xml.substr(0, 250), date = line.date.substr(0, 20), time = line.time.substr(0, 10);
    if (xml.empty()) return;
    xmlNode *found = nullptr;
    for (xmlNode *n = history_.Root() ? history_.Root()->children : nullptr; n && !found; n = n->next) {
        if (!named(n, "service")) continue;
        bool xml_ok = false, date_ok = false, time_ok = false, rejected = false;
        for (xmlNode *c = n->children; c && !rejected; c = c->next) {
            // Each comparison sets its flag and rejects the element on the first mismatch. An
            // element that lacks one of the three children is not rejected here, but its flag
            // stays false and the test after the loop turns it down.
            if (named(c, "xml_filename")) rejected = !(xml_ok = textOf(c, 250) == xml);
            else if (named(c, "date")) rejected = !(date_ok = textOf(c, 20) == date);
            else if (named(c, "time")) rejected = !(time_ok = textOf(c, 10) == time);
        }
        if (!rejected && xml_ok && date_ok && time_ok) found = n;
    }
    // No element matches: nothing is removed.
    if (!found) return;
    // xmlFreeNode does not detach the node, so it must be unlinked first or its parent and
    // siblings would keep pointers to freed memory.
    xmlUnlinkNode(found);
    xmlFreeNode(found);
    lines_.erase(lines_.begin() + index);
    list->DeleteLine(index);
    if (lines_.empty()) {
        list->SetSelection(-1);
    } else {
        // The selection moves to the line above: deleting index 3 selects 2, and deleting index 0
        // selects the new top line.
        list->SetSelection(std::max(index - 1, 0));
    }
    EnableButtons();
    // A negative result means the write failed. The entry is then already gone from the document
    // and the list, and the user gets a message with the path.
    if (xmlSaveFormatFile(history_.Path().c_str(), history_.Document(), 0) < 0)
        ShowMessage(this, "IDE_FAILED_TO_SAVE_FILE", "s", {history_.Path()});
}

bool SrvHistoryDlg::OnCommand(int id, int code) {
    if (id == kDelete && code == UI_BN_CLICKED) {
        OnDelete();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        EnableButtons();
        return true;
    }
    if (id == kList && code == kListDoubleClick) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t SrvHistoryDlg::OnMessage(const UiEvent &event) {
    // Lets a sender announce that the history document has changed while this dialog is open.
    if (event.message == kMsgHistoryChanged) {
        Fill();
        return 1;
    }
    return ABaseDialog::OnMessage(event);
}

int RunServicesHistory(UiWindow *parent, AMDIMainFrame *frame, ServicesHistory &history,
                       const std::string &filter) {
    // The dialog lives on the stack and works on the caller's history, which must outlast the
    // modal loop.
    SrvHistoryDlg dlg(parent, frame, history, filter);
    return dlg.DoModal(parent);
}

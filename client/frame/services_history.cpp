// The services history on libxml2 (services_history.h).
#include "client/frame/services_history.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/ui.h"

namespace {

// Changes only the pointer type, not the encoding: libxml2 expects UTF-8, so the text must already
// be that.
const xmlChar *X(const char *s) { return reinterpret_cast<const xmlChar *>(s); }

// One runner for the whole program, empty until one is registered.
ServicesHistoryRunner g_history_runner;

} // namespace

std::string ServicesHistory::PathOf(const std::string &library) {
    return BuildPathFor(ProgramNumber(), 2, {"files", library, "Services", "History", "ServicesHistory.xml"});
}

// Whatever goes wrong, path_ is set and the object stays usable: without a document Add returns 0
// and ShowHistory tries to load again.
ServicesHistory::ServicesHistory(const std::string &library, bool create) : library_(library) {
    path_ = BuildDataCommonPath({"files", library, "Services", "History", ""}) + "ServicesHistory.xml";
    std::error_code ec;
    // With the error code argument a failed check does not throw but counts as a missing file.
    file_ = std::filesystem::exists(path_, ec);
    if (!file_) {
        if (!create) return;
        std::FILE *f = std::fopen(path_.c_str(), "w");
        if (!f) return;
        std::fputs("<?xml version=\"1.0\"?>\n<ServicesHistory>\n</ServicesHistory>\n", f);
        // Buffered text may reach the disk only at fclose, so its result decides whether the file
        // was made.
        file_ = std::fclose(f) == 0;
        if (!file_) return;
    }
    loaded_ = Load() == 1;
}

ServicesHistory::~ServicesHistory() {
    // Frees the whole tree, root_ included; pointers handed out by Document() and Root() end here.
    if (doc_) xmlFreeDoc(doc_);
}

// Drops the old document before reading, so pointers taken from Document() or Root() earlier
// become invalid, and after a failure both are null. loaded_ is left to the caller.
int ServicesHistory::Load() {
    if (doc_) xmlFreeDoc(doc_);
    doc_ = nullptr;
    root_ = nullptr;
    // NONET keeps the parser off the network; the other two flags silence libxml2's own reports,
    // as a failure is shown through ShowMessage below.
    xmlDoc *doc = file_ ? xmlReadFile(path_.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                  XML_PARSE_NOWARNING)
                        : nullptr;
    xmlNode *root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // Well-formed XML with another root element counts as a failure too. The document is freed
    // here because doc_ does not hold it yet.
    if (!root || xmlStrcmp(root->name, X("ServicesHistory")) != 0) {
        if (doc) xmlFreeDoc(doc);
        ShowMessage(nullptr, "DE_FAILED_TO_OPEN_FILE", "s", {path_});
        return 0;
    }
    doc_ = doc;
    root_ = root;
    return 1;
}

int ServicesHistory::Add(const std::string &proc, const std::string &title,
                         const std::string &xml_filename, const std::string &html_filename,
                         const std::string &date, const std::string &time,
                         const std::vector<std::string> &params) {
    // No document (missing and not made, or not loaded): the file is left alone.
    if (!doc_ || !root_) return 0;
    // Needs a name of its own: the table below keeps pointers to the strings, so they must outlive
    // the loop. The table's order is the order of the elements in the file.
    const std::string joined = JoinParams(params);
    xmlNode *service = xmlNewChild(root_, nullptr, X("service"), nullptr);
    const std::pair<const char *, const std::string *> children[] = {
        {"proc", &proc}, {"title", &title}, {"xml_filename", &xml_filename},
        {"html_filename", &html_filename}, {"date", &date}, {"time", &time}, {"param", &joined}};
    for (const auto &[name, text] : children) {
        if (!service) break;
        // The text node escapes what needs it; the names are fixed.
        xmlNode *child = xmlNewChild(service, nullptr, X(name), nullptr);
        if (!child) break;
        xmlNodeAddContent(child, X(text->c_str()));
    }
    // The whole document is rewritten, not just the new element; format 0 adds no indentation. The
    // result is a byte count, or -1 on failure.
    if (xmlSaveFormatFile(path_.c_str(), doc_, 0) < 0) {
        ShowMessage(nullptr, "IDE_FAILED_TO_SAVE_FILE", "s", {path_});
        return 0;
    }
    // Makes the next ShowHistory read the file again. doc_ stays in place, and since Add tests
    // doc_ rather than this flag, several Adds can follow one another.
    loaded_ = false;
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    // The open dialog is looked up by its translated title in ANSI form; with an empty title no
    // window is looked for.
    std::string window_title =
        Utf8ToAnsi(text->GetControlText("SrvHistoryDlg", "Title", "HistoryList", "").c_str());
    if (UiApp *app = CurrentUi())
        if (UiWindow *open = window_title.empty() ? nullptr : app->FindTopLevel(window_title))
            app->Send(open, kMsgHistoryChanged);
    return 1;
}

// Passing an empty function removes the runner, and ShowHistory then only logs.
void SetServicesHistoryRunner(ServicesHistoryRunner runner) { g_history_runner = std::move(runner); }

void ServicesHistory::ShowHistory(UiWindow *parent, const std::string &filter) {
    // Reads the file after an Add or an earlier failure; if that fails, Load has already shown the
    // message. The runner works on this object's own document, so the object must outlive the
    // dialog.
    if (!loaded_) loaded_ = Load() == 1;
    if (!loaded_) return;
    if (g_history_runner) {
        g_history_runner(parent, *this, filter);
        return;
    }
    // The history dialog belongs to the batch services' screens, which registered none.
    std::fprintf(stderr, "ServicesHistory: no history dialog yet for %s (filter \"%s\")\n",
                 path_.c_str(), filter.c_str());
}

// The values "a,b" and "c\d" become a\,b,c\\d, which SplitParams turns back into the same two
// values.
std::string ServicesHistory::JoinParams(const std::vector<std::string> &params) {
    std::string joined;
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0) joined += ',';
        for (char c : params[i]) {
            if (c == ',' || c == '\\') joined += '\\';
            joined += c;
        }
    }
    return joined;
}

std::vector<std::string> ServicesHistory::SplitParams(const std::string &text) {
    std::vector<std::string> values;
    std::string value;
    // Looking at the last character alone would not do: in a\, the comma is escaped and belongs to
    // the value "a,", which must still be added after the loop.
    bool separator = false; // the last character read ended a value
    for (size_t i = 0; i < text.size(); ++i) {
        separator = false;
        // A backslash before anything but a comma or a backslash is plain text, so C:\temp comes
        // through unchanged.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '\\')) {
            value += text[++i];
        } else if (text[i] == ',') {
            // Pushed even when empty: "a,,b" gives three values, the middle one empty, while "a,"
            // gives just one.
            values.push_back(value);
            value.clear();
            separator = true;
        } else {
            value += text[i];
        }
    }
    // A trailing comma adds no value.
    if (!text.empty() && !separator) values.push_back(value);
    return values;
}

/*
 * Takes an HTML view through its loads and turns documents into PDF for printing. Navigation goes
 * through Load, which announces the start and calls Finish at once unless loading is held; Finish
 * resolves the address to a local file, shows it through the back end and reports the end.
 * document_ is the file now shown, and ExecWB saves or prints that file. ShowText writes its text
 * to a temporary file and navigates there; the view removes that file and its last PDF itself. The
 * PDF fallback reduces the HTML to text lines with libxml2 and draws them with cairo.
 */
#include "client/ui/html_view.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/ui/backend.h"
#include "client/ui/message_box.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// One switch for all views. While it is set, a load waits for CompleteLoading; clearing it does
// not finish loads already waiting.
bool g_hold = false;

bool Readable(const std::string &path) {
    std::error_code ec;
    // access alone would also accept a readable directory. The error_code overload makes a failed
    // lookup answer false instead of throwing.
    return !path.empty() && fs::is_regular_file(path, ec) && access(path.c_str(), R_OK) == 0;
}

// The <title> of an HTML file, else its file name.
std::string TitleOf(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // Only the first 4096 bytes are searched; a title that ends later gives the file name.
    std::string head(4096, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    // The search runs on a lower-case copy of the same length, so its positions fit the original.
    // With "<title>" at 10 and "</title>" at 22, the title is the 5 bytes from 17.
    std::string lower = head;
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t open = lower.find("<title>");
    size_t close = open == std::string::npos ? open : lower.find("</title>", open);
    if (close != std::string::npos) {
        std::string title = head.substr(open + 7, close - open - 7);
        if (!title.empty()) return title;
    }
    return fs::path(path).filename().string();
}

// Runs a program found through PATH and waits for it. The arguments go to it as they are, with no
// shell to split or expand them. Returns its exit code, or -1 when it cannot be started or is
// ended by a signal. args must hold at least the program name.
int Run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; only other errors give up.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string HtmlViewLocalPath(const std::string &url) {
    std::string path = url;
    if (path.compare(0, 7, "file://") == 0) path = path.substr(7);
    if (path.empty() || path[0] != '/') return "";
    return path;
}

AWebBrowser2::AWebBrowser2() : UiWindow(UiKind::WebBrowser) {}

AWebBrowser2::~AWebBrowser2() { RemoveShownFile(); }

void AWebBrowser2::HoldLoading(bool hold) { g_hold = hold; }

void AWebBrowser2::Navigate(const std::string &url) { Load(url, true); }

// record is false for moves within the history and for a refresh, where position_ already points
// at the entry.
void AWebBrowser2::Load(const std::string &url, bool record) {
    navigations_.push_back(url);
    if (record) {
        // Navigating after going back drops the entries ahead: with A, B, C at position 0, a new D
        // leaves A, D at position 1.
        if (position_ + 1 < int(history_.size())) history_.resize(size_t(position_ + 1));
        history_.push_back(url);
        position_ = int(history_.size()) - 1;
    }
    // Set before the callback and Finish, since Finish takes the address from pending_.
    pending_ = url;
    loading_ = true;
    ready_state_ = READYSTATE_LOADING;
    if (on_download_begin) on_download_begin();
    if (!g_hold) Finish();
}

void AWebBrowser2::CompleteLoading() {
    // After Stop or a finished load this does nothing, so completion is not reported twice.
    if (loading_) Finish();
}

void AWebBrowser2::Finish() {
    loading_ = false;
    std::string path = HtmlViewLocalPath(pending_);
    location_url_ = pending_;
    if (Readable(path)) {
        document_ = path;
        location_name_ = TitleOf(path);
        ready_state_ = READYSTATE_COMPLETE;
    } else {
        // No engine to fetch it: the location never loads.
        document_.clear();
        // With document_ empty, ExecWB refuses to save or print. The completion callback still
        // runs below, so ready_state_ is what tells success from failure.
        location_name_ = "Cannot find server";
        ready_state_ = READYSTATE_LOADING;
    }
    if (UiApp *app = CurrentUi(); app && Exists()) app->Backend().ShowHtml(*this, document_);
    CommandStates();
    if (on_download_complete) on_download_complete();
}

void AWebBrowser2::CommandStates() {
    // With three entries at position 0, forward is true and back is false.
    bool back = position_ > 0, forward = position_ + 1 < int(history_.size());
    if (on_command_state_change) {
        on_command_state_change(CSC_NAVIGATEFORWARD, forward);
        on_command_state_change(CSC_NAVIGATEBACK, back);
    }
    // Stored only after the callbacks, so a handler has to go by the argument it receives.
    back_enabled_ = back;
    forward_enabled_ = forward;
}

void AWebBrowser2::GoBack() {
    if (position_ <= 0) return;
    // The position moves first and the load is not recorded, which keeps the entries ahead for
    // GoForward.
    --position_;
    Load(history_[size_t(position_)], false);
}

void AWebBrowser2::GoForward() {
    if (position_ + 1 >= int(history_.size())) return;
    ++position_;
    Load(history_[size_t(position_)], false);
}

void AWebBrowser2::Refresh() {
    if (position_ >= 0) Load(history_[size_t(position_)], false);
}

void AWebBrowser2::Stop() {
    if (!loading_) return;
    // Ends the load without touching document_, so the document shown before stays. The completion
    // callback still answers the earlier begin.
    loading_ = false;
    if (on_download_complete) on_download_complete();
}

bool AWebBrowser2::ExecWB(int command, int option) {
    UiApp *app = CurrentUi();
    if (document_.empty() || !app) return false;
    if (command == OLECMDID_SAVEAS) {
        std::string target;
        if (!ChooseFile(TopLevel(), "Save as", "*.html", true, &target) || target.empty()) return false;
        return CopyFileData(document_.c_str(), target.c_str()) == 1;
    }
    if (command != OLECMDID_PRINT) return false;
    // Only this option asks first; other options print straight away.
    if (option == OLECMDEXECOPT_PROMPTUSER) {
        UiBoxStyle style;
        style.buttons = UiBoxButtons::OkCancel;
        style.icon = UiBoxIcon::Question;
        std::string where = printer_.empty() ? "the default printer" : printer_;
        if (app->MessageBox(TopLevel(), "Print", "Print the document on " + where + "?", style) != IDOK)
            return false;
    }
    // At most one PDF is kept per view: the previous one goes before the next is made.
    if (!last_pdf_.empty()) std::remove(last_pdf_.c_str());
    last_pdf_.clear();
    std::string pdf;
    if (!MakeUniqueTempPath(pdf)) return false;
    if (!UiRenderHtmlPdf(document_, pdf)) {
        std::fprintf(stderr, "ui: the document %s could not be rendered to PDF\n", document_.c_str());
        std::remove(pdf.c_str());
        return false;
    }
    // Remembered before it is sent, so the file is removed later even when printing fails.
    last_pdf_ = pdf;
    return UiSendPdfToPrinter(pdf, printer_);
}

// Shared by the destructor and ShowText. The names are cleared as well, so a second call removes
// nothing.
void AWebBrowser2::RemoveShownFile() {
    if (!shown_file_.empty()) std::remove(shown_file_.c_str());
    shown_file_.clear();
    if (!last_pdf_.empty()) std::remove(last_pdf_.c_str());
    last_pdf_.clear();
}

bool AWebBrowser2::ShowText(const std::string &text) {
    RemoveShownFile();
    std::string unique;
    if (!MakeUniqueTempPath(unique)) return false;
    // Looks only at the first 100 bytes, where an XML declaration stands; the result picks the
    // file's extension.
    bool xml = text.substr(0, 100).find("xml") != std::string::npos;
    // The unique name with the print files' "~Nuv" form, inside the per-user folder only.
    fs::path p(unique);
    std::string path = (p.parent_path() / ("~Nuv" + p.filename().string() + (xml ? ".xml" : ".html"))).string();
    // O_EXCL fails if the name already exists, even as a symbolic link, and mode 0600 keeps the
    // text to its owner.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The unique path served only to derive the name, so it is removed whether or not the open
    // succeeded.
    std::remove(unique.c_str());
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close stands first so that the descriptor is closed even after a failed write; a short write
    // counts as a failure.
    written = ::close(fd) == 0 && written;
    if (!written) {
        std::remove(path.c_str());
        return false;
    }
    // Set only for a completely written file; from here on RemoveShownFile is in charge of it.
    shown_file_ = path;
    Navigate(path);
    return true;
}

// What a back end does unless it overrides this: a text-only rendering.
bool UiBackend::RenderHtmlPdf(const std::string &html_path, const std::string &pdf_path) {
    return UiRenderHtmlPdfText(html_path, pdf_path);
}

bool UiRenderHtmlPdf(const std::string &html_path, const std::string &pdf_path) {
    UiApp *app = CurrentUi();
    return app ? app->Backend().RenderHtmlPdf(html_path, pdf_path) : UiRenderHtmlPdfText(html_path, pdf_path);
}

namespace {

// The document's text as lines: blocks and table rows each start a line, cells are kept apart.
class TextLayout {
public:
    std::vector<std::string> lines;
    // Visits the node, its following siblings and, by recursion, their children. A row with cells
    // "1" and "2" becomes the line "1   2".
    void Walk(xmlNode *node) {
        for (xmlNode *n = node; n; n = n->next) {
            if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
                Text(reinterpret_cast<const char *>(n->content));
                continue;
            }
            if (n->type != XML_ELEMENT_NODE) continue;
            const char *name = reinterpret_cast<const char *>(n->name);
            // Skipped with everything inside them, so scripts, styles and the title never reach
            // the page.
            if (!strcasecmp(name, "script") || !strcasecmp(name, "style") || !strcasecmp(name, "head") ||
                !strcasecmp(name, "title"))
                continue;
            bool block = Block(name);
            bool cell = !strcasecmp(name, "td") || !strcasecmp(name, "th");
            // Breaking before and after a block keeps the text around it off its lines. Nested
            // blocks add no blank lines, because Break ignores an empty line.
            if (block) Break();
            // Added directly, since Text would shrink the three blanks to one.
            if (cell && !current_.empty()) current_ += "   ";
            if (!strcasecmp(name, "br")) Break();
            Walk(n->children);
            if (block) Break();
        }
    }
    // Drops trailing blanks, such as those left by an empty last cell, before deciding whether
    // there is a line to keep.
    void Break() {
        while (!current_.empty() && current_.back() == ' ') current_.pop_back();
        if (!current_.empty()) lines.push_back(current_);
        current_.clear();
    }

private:
    static bool Block(const char *name) {
        static const char *blocks[] = {"p", "div", "tr", "table", "h1", "h2", "h3", "h4", "h5", "h6",
                                       "li", "ul", "ol", "hr", "pre", "body", "html", "caption"};
        for (const char *b : blocks)
            if (!strcasecmp(name, b)) return true;
        return false;
    }
    void Text(const char *t) {
        if (!t) return;
        for (; *t; ++t) {
            char c = *t;
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
            // current_ lasts across nodes, so blanks are merged over element borders too; those at
            // the start of a line are dropped.
            if (c == ' ' && (current_.empty() || current_.back() == ' ')) continue;
            current_ += c;
        }
    }
    std::string current_;
};

}  // namespace

bool UiRenderHtmlPdfText(const std::string &html_path, const std::string &pdf_path) {
    // Broken markup is repaired as far as possible and nothing is fetched from the network.
    htmlDocPtr doc = htmlReadFile(html_path.c_str(), "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                      HTML_PARSE_NONET);
    if (!doc) return false;
    TextLayout layout;
    layout.Walk(xmlDocGetRootElement(doc));
    // Keeps text that follows the last block.
    layout.Break();
    xmlFreeDoc(doc);

    // A4 in points, 10-point text, 40-point margins.
    const double width = 595, height = 842, margin = 40, size = 10, step = 13;
    cairo_surface_t *surface = cairo_pdf_surface_create(pdf_path.c_str(), width, height);
    // cairo returns an error surface rather than null, and that one has to be destroyed too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t *cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    double y = margin + size;
    auto line = [&](const std::string &text) {
        // Baselines start at 50 and step by 13 up to 802, which gives 58 lines a page. A page ends
        // only when another line needs room.
        if (y > height - margin) {
            cairo_show_page(cr);
            y = margin + size;
        }
        cairo_move_to(cr, margin, y);
        cairo_show_text(cr, text.c_str());
        y += step;
    };
    for (const std::string &text : layout.lines) {
        // Wrapped at blanks to the page's width (a word longer than the line stands alone).
        std::string rest = text;
        while (!rest.empty()) {
            size_t cut = rest.size();
            cairo_text_extents_t ext;
            cairo_text_extents(cr, rest.substr(0, cut).c_str(), &ext);
            while (ext.x_advance > width - 2 * margin) {
                // Steps back one blank at a time until the piece fits the 515 points between the
                // margins. A blank at position 0 would leave an empty piece, so the search stops
                // there and the text is drawn overlong.
                size_t blank = rest.rfind(' ', cut - 1);
                if (blank == std::string::npos || blank == 0) break;
                cut = blank;
                cairo_text_extents(cr, rest.substr(0, cut).c_str(), &ext);
            }
            line(rest.substr(0, cut));
            // The blank at the cut is skipped, so the next line does not begin with it.
            rest = cut < rest.size() ? rest.substr(cut + 1) : "";
        }
    }
    // Ends the last page; a document without text gives one blank page.
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so the status is read only afterwards and before
    // the surface is destroyed.
    cairo_surface_finish(surface);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

bool UiSendPdfToPrinter(const std::string &pdf_path, const std::string &printer) {
    char command[512];
    ReadCommonSetting("Print", "LpCommand", "lp", command, sizeof command, 1, false);
    // The whole setting becomes the program name; options written into it would not be split off.
    std::vector<std::string> args = {command};
    if (!printer.empty()) {
        // A name lp would read as an option never reaches it.
        if (printer[0] == '-') return false;
        // Without a printer name "-d" is left out and the command chooses the destination.
        args.push_back("-d");
        args.push_back(printer);
    }
    args.push_back(pdf_path);
    return Run(args) == 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps what cairo's text layout asked of it for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

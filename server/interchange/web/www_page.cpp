// Loading page templates and writing pages, the message page and the error pages.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr size_t PAGE_NAME_MAX = 103;
constexpr size_t FILE_NAME_MAX = WWW_PAGENAME_MAX;
constexpr size_t LINE_MAX = 1023;

// name is the page name as asked for, a final "+" included, and includes are looked up by it.
// examined means that a pass over the lines found all its includes loaded.
struct PageTemplate {
    std::string name;
    std::vector<std::string> lines;
    bool examined = false;
};

// The first entry is the page that gets written; the others are there to be included. Loading
// appends and may move the entries, so WWW_ReadPages and writePage address them by index.
std::vector<PageTemplate> pages;
FILE *destination = nullptr; // null: standard output
bool headerWritten = false;
std::string extraHeader; // lines added by WWW_AddHeader, each ended by "\n"
// A held answer: what the run writes to standard output, sent once at its end, so that a page
// the run gives up halfway never reaches the browser.
bool holding = false;
std::string held;
std::string heldHeader; // the added lines the held header took, given back when it is dropped

FILE *out() { return destination ? destination : stdout; }

void write(const std::string &s) {
    if (destination == nullptr && holding)
        held += s;
    else
        std::fwrite(s.data(), 1, s.size(), out());
}

std::string escapeHtml(const std::string &s) { return WWW_Escape(s, WWW_HTML_TEXT); }

const char *charset() {
    const char *c = PAR_GetString(PAR_MAINSET, "WebApp", "Charset");
    return c[0] ? c : "UTF-8";
}

bool nameAllowed(const std::string &name) {
    if (name.empty()) return false;
    // Dots and slashes are refused here, so a name cannot lead out of the folder that choose()
    // puts before it.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '-')
            return false;
    return true;
}

// Matches a replacement name at text (just after "&"); its length, or 0, and the value.
size_t replacement(const char *text, std::string &value) {
    static const char *const builtIn[] = {"server_root", "server_script", "server_session",
                                          "charset",     "f-base",        "s-base",
                                          "f-sublib",    "s-sublib",      "lng"};
    // Names are matched as prefixes, without a look at the character after them: "&lngX" gives the
    // language followed by "X". The returned length does not count the "&".
    for (int i = 0; i < 9; ++i) {
        size_t len = std::strlen(builtIn[i]);
        if (std::strncmp(text, builtIn[i], len) != 0) continue;
        switch (i) {
        case 0: value = escapeHtml(WWW_Root()); break;
        case 1: value = escapeHtml(WWW_Whoami()); break;
        case 2: value = escapeHtml(LOG_SessionURL()); break;
        case 3: value = charset(); break;
        case 4: value = WWW_Longname(WWW_Library()); break;
        case 5: value = WWW_Library(); break;
        case 6: value = escapeHtml(WWW_Longname(LOG_GetString("SUBLIB"))); break;
        case 7: value = escapeHtml(LOG_GetString("SUBLIB")); break;
        case 8: value = WWW_Language(nullptr); break;
        }
        return len;
    }
    ParamList list;
    list.section = "Replace";
    size_t matched = 0;
    if (PAR_GetList(PAR_MAINSET, &list) == 0) {
        for (ParamEntry *e = list.first; e != nullptr; e = e->next) {
            if (e->name == nullptr || e->name[0] == 0) continue;
            size_t len = std::strlen(e->name);
            if (std::strncmp(text, e->name, len) != 0) continue;
            const char *own = LOG_GetString(e->name);
            // The session's value goes first and is escaped; the configured one is taken as it
            // stands, so the configuration may hold markup. The first matching entry ends the
            // search, so a key hides later ones that begin with it. An empty value still counts as
            // a match, and the name vanishes from the page.
            value = own[0] ? escapeHtml(own) : std::string(e->value ? e->value : "");
            matched = len;
            break;
        }
    }
    PAR_FreeList(&list);
    return matched;
}

// Replaced values are not scanned again, so an "&" inside one stays as it is. An "&" that starts
// no known name is copied, which lets entities such as "&lt;" through.
std::string substitute(const char *text) {
    std::string r;
    for (const char *p = text; *p != 0;) {
        std::string value;
        size_t len = 0;
        if (*p == '&' && (len = replacement(p + 1, value)) > 0) {
            r += value;
            p += 1 + len;
        } else {
            r += *p++;
        }
    }
    return r;
}

bool digits4(const char *p) {
    // Stops at the first character that is no digit, the final zero included, so a short line is
    // not read past its end.
    for (int i = 0; i < 4; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

int slotNumber(const char *p) { return (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0'); }

std::string slotText(int n) {
    const char *text = WWW_GetContent(n);
    if (text == nullptr) return {};
    if (!WWW_ContentTranslated(n)) return text;
    // The cast only satisfies the parameter type: WWW_ConvOutput reads the text and puts a new
    // buffer into conv, which is freed below. The slot itself stays unchanged.
    char *conv = const_cast<char *>(text);
    if (WWW_ConvOutput(&conv) != 0) return {};
    std::string r = conv;
    MEM_Free(conv);
    return r;
}

// "&DATE" at p: its length, with the written date in value.
size_t dateForm(const char *p, std::string &value) {
    if (std::strncmp(p, "&DATE", 5) != 0) return 0;
    size_t at = 5;
    const char *tmpl = nullptr;
    std::string bracket;
    if (p[at] == '[') {
        const char *close = std::strchr(p + at + 1, ']');
        // A bracket with more than ten characters or without its end is left to be written as
        // text, and the date gets no template.
        if (close != nullptr && close - (p + at + 1) <= 10) {
            bracket.assign(p + at + 1, static_cast<size_t>(close - (p + at + 1)));
            tmpl = bracket.c_str();
            at = static_cast<size_t>(close - p) + 1;
        }
    }
    int offset = 0;
    if ((p[at] == '+' || p[at] == '-') && p[at + 1] >= '0' && p[at + 1] <= '9') {
        // Trace "&DATE[YYYY]+7": the bracket closes at index 10, at is 11, and the digit at 12
        // gives offset 7 and length 13. Reading stops after six significant digits, so n stays at
        // or below 999999. With "+0" at does not move, and "+0" is written after the date.
        size_t j = at + 1;
        int n = 0;
        while (p[j] >= '0' && p[j] <= '9' && n < 100000) n = n * 10 + (p[j++] - '0');
        if (n != 0) {
            offset = p[at] == '-' ? -n : n;
            at = j;
        }
    }
    char today[16], shifted[16];
    std::snprintf(today, sizeof today, "%s", DAT_Sysdate("YYYYMMDD"));
    // When the shift fails, today's date is written instead.
    if (DAT_AddDays(6, 6, today, shifted, offset) != 0) std::snprintf(shifted, sizeof shifted, "%s", today);
    value = DAT_Format(shifted, tmpl);
    return at;
}

std::string lineOut(const std::string &line) {
    std::string r;
    const char *p = line.c_str();
    while (*p != 0) {
        // $$0012-C"red" becomes CHECKED when slot 12 holds exactly "red", and the S form becomes
        // SELECTED; with other content the placeholder vanishes. The slot text is compared as
        // stored, before any HTML conversion. The tests run from left to right and fail at the
        // final zero, so nothing beyond a short line is read.
        if (p[0] == '$' && p[1] == '$' && digits4(p + 2) && p[6] == '-' &&
            (p[7] == 'C' || p[7] == 'S') && p[8] == '"') {
            const char *close = std::strchr(p + 9, '"');
            if (close != nullptr && close - (p + 9) <= 21) {
                std::string quoted(p + 9, static_cast<size_t>(close - (p + 9)));
                const char *text = WWW_GetContent(slotNumber(p + 2));
                if (text != nullptr && quoted == text) r += p[7] == 'C' ? "CHECKED" : "SELECTED";
                p = close + 1;
                continue;
            }
        }
        // Exactly four digits count: "$01005" is slot 100 followed by "5". A slot without text
        // writes nothing, but its placeholder is still consumed.
        if (p[0] == '$' && digits4(p + 1)) {
            r += slotText(slotNumber(p + 1));
            p += 5;
            continue;
        }
        if (p[0] == '&') {
            std::string value;
            // Names are tried before the date and the counter, so a [Replace] key "DATE" or
            // "counter" would take the place of the built-in form.
            size_t len = replacement(p + 1, value);
            if (len > 0) {
                r += value;
                p += 1 + len;
                continue;
            }
            len = dateForm(p, value);
            if (len > 0) {
                r += value;
                p += len;
                continue;
            }
            if (std::strncmp(p, "&counter", 8) == 0) {
                const char *counter = nullptr;
                // The counter's text gets the name replacements but no slots or dates. When the
                // counter fails, the placeholder is dropped without a text.
                if (CNT_FrmCounter(&counter) == 0 && counter != nullptr) r += substitute(counter);
                p += 8;
                continue;
            }
        }
        r += *p++;
    }
    return r;
}

// writePage calls this at a line beginning with "<html", in lower case; whatever a template puts
// before that line would precede the header. The DOCTYPE is written here too and so does not
// belong in a template.
void httpHeader() {
    // The added lines belong to the answer on standard output, not to a page kept in a file.
    std::string h = (destination == nullptr ? extraHeader : std::string()) +
                    "Content-type: text/html; charset=" + charset();
    if (PAR_GetString(PAR_MAINSET, "WebApp", "Cache")[0] != 'Y')
        h += "\nCache-Control: no-cache, no-store, must-revalidate\nExpires: 0";
    h += "\n\n<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n";
    write(h);
    headerWritten = true;
    if (destination == nullptr) {
        // The added lines are used up by this answer. While it is held they are remembered, so
        // that WWW_DropAnswer can put them back for the page that replaces it.
        if (holding) heldHeader += extraHeader;
        extraHeader.clear();
    }
}

PageTemplate *loaded(const std::string &name) {
    for (PageTemplate &t : pages)
        if (t.name == name) return &t;
    return nullptr;
}

std::string includeName(const std::string &line) {
    // The marker "<include>" is nine characters long. Blanks after the name are dropped; those
    // before it stay and make nameAllowed refuse the name.
    std::string n = line.substr(9);
    size_t e = n.find_last_not_of(' ');
    n.resize(e == std::string::npos ? 0 : e + 1);
    return n;
}

// The template file of a page name.
int choose(const std::string &pageName, std::string &path) {
    const char *section = WWW_IsMobile() ? "MobileSet" : "PageSet";
    std::string lang = WWW_Language(nullptr);
    std::string prefix = PAR_GetString(PAR_MAINSET, section, lang.c_str());
    if (prefix.empty()) {
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_PAGE, lang.c_str());
        return WWW_ERR_PAGE;
    }
    std::string name = pageName.substr(0, FILE_NAME_MAX);
    // "menu+" is read from "menu-bor" when the library's USERID in the session is above 0, else
    // from "menu".
    if (!name.empty() && name.back() == '+') {
        name.pop_back();
        if (LOG_GetInt(WWW_LibPrefix("USERID")) > 0) name += "-bor";
    }
    std::string letter(1, WWW_Library()[0]);
    if (letter[0] == 0) letter.clear();
    // With library letter "A", "menu" is tried as menu_A.htt and then menu.htt, first under the
    // language's prefix and then under COMMON. The prefix is joined without a separator, so it has
    // to bring its own. The last candidate under COMMON is not tested here; loadPage reports it
    // when it does not open.
    auto pick = [&](const std::string &dir) {
        std::string own = dir + name + "_" + letter + ".htt";
        if (BIO_FileExist(own.c_str())) return own;
        return dir + name + ".htt";
    };
    path = pick(prefix);
    if (BIO_FileExist(path.c_str())) return 0;
    std::string common = PAR_GetString(PAR_MAINSET, section, "COMMON");
    if (common.empty()) {
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_PAGE, lang.c_str());
        return WWW_ERR_PAGE;
    }
    path = pick(common);
    return 0;
}

int loadPage(const std::string &name) {
    if (!nameAllowed(name)) {
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_PAGE, name.c_str());
        return WWW_ERR_PAGE;
    }
    std::string path;
    int rc = choose(name, path);
    if (rc != 0) return rc;
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'T') != 0) {
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_PAGE, path.c_str());
        return WWW_ERR_PAGE;
    }
    PageTemplate t;
    t.name = name.substr(0, PAGE_NAME_MAX);
    try {
        std::string content;
        char buf[4096];
        int n;
        while ((n = BIO_Read(&f, buf, sizeof buf)) > 0) content.append(buf, static_cast<size_t>(n));
        BIO_Close(&f);
        size_t start = 0;
        while (start < content.size()) {
            size_t end = content.find('\n', start);
            if (end == std::string::npos) end = content.size();
            std::string line = content.substr(start, end - start);
            std::string clean;
            for (char c : line)
                if (c != '\r') clean += c;
            if (clean.empty()) t.lines.emplace_back();
            // A line of 2000 characters becomes pieces of 1023 and 977, written as two lines, so a
            // placeholder across the cut is not recognised. An empty line adds nothing here, hence
            // the separate case above.
            for (size_t at = 0; at < clean.size(); at += LINE_MAX) t.lines.push_back(clean.substr(at, LINE_MAX));
            start = end + 1;
        }
        pages.push_back(std::move(t));
    } catch (...) {
        BIO_Close(&f);
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

int writePage(size_t index, std::vector<std::string> &active) {
    const PageTemplate &page = pages[index];
    // active is the chain of pages being written, this one included; including one of them again
    // would recurse without end. The name is taken off at the end, after a failure too, so a page
    // may still include the same part twice, one after the other.
    active.push_back(page.name);
    int rc = 0;
    for (const std::string &line : page.lines) {
        if (line.compare(0, 9, "<include>") == 0) {
            std::string name = includeName(line);
            if (name.empty()) continue;
            bool cycle = false;
            for (const std::string &a : active) cycle = cycle || a == name;
            PageTemplate *inc = loaded(name);
            if (inc == nullptr || cycle) {
                ERR_Appl(__FILE__, "WWW_Output", __LINE__, WWW_ERR_PAGE, name.c_str());
                rc = WWW_ERR_PAGE;
                break;
            }
            rc = writePage(static_cast<size_t>(inc - pages.data()), active);
            if (rc < 0) break;
            continue;
        }
        // The page's start, with its attributes or without (<html lang="en">).
        if (line.compare(0, 5, "<html") == 0 && (line.size() == 5 || line[5] == '>' || line[5] == ' '))
            httpHeader();
        write(lineOut(line) + "\n");
    }
    active.pop_back();
    std::fflush(out());
    return rc;
}

int writeFirst() {
    if (pages.empty()) return 0;
    std::vector<std::string> active;
    return writePage(0, active);
}

} // namespace

int WWW_SubstBuffer(const char *text, char **outText) {
    *outText = nullptr;
    if (text == nullptr) return 0;
    try {
        std::string r = substitute(text);
        char *copy = static_cast<char *>(MEM_Alloc(r.size() + 1));
        if (copy == nullptr) throw std::bad_alloc();
        std::memcpy(copy, r.c_str(), r.size() + 1);
        *outText = copy;
    } catch (...) {
        ERR_Appl(__FILE__, "WWW_SubstBuffer", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

int WWW_AddSubstContent(int n, const char *text) {
    char *r = nullptr;
    int rc = WWW_SubstBuffer(text, &r);
    if (rc != 0) return rc;
    // Stored raw, since another conversion would escape the markup and entities the replacement
    // has put in. Markup in text itself is kept for the same reason. WWW_AddRawContent copies r,
    // so it can be freed at once.
    rc = WWW_AddRawContent(n, r);
    MEM_Free(r);
    return rc;
}

int WWW_ReadPages(const char *name) {
    if (name == nullptr || name[0] == 0) {
        ERR_Appl(__FILE__, "WWW_ReadPages", __LINE__, WWW_ERR_PAGE, nullptr);
        return WWW_ERR_PAGE;
    }
    int rc = loadPage(name);
    // Each pass looks for the first include not yet loaded, loads it and starts over, so includes
    // of includes are found as well. A page that includes itself passes here and is refused by
    // writePage.
    for (size_t i = 0; rc == 0 && i < pages.size(); ++i) {
        if (pages[i].examined) continue;
        std::string missing;
        for (const std::string &line : pages[i].lines) {
            if (line.compare(0, 9, "<include>") != 0) continue;
            std::string inc = includeName(line);
            if (!inc.empty() && loaded(inc) == nullptr) {
                // A copy of the name, since loadPage may move the templates while adding one.
                missing = inc;
                break;
            }
        }
        if (missing.empty()) {
            pages[i].examined = true;
            continue;
        }
        rc = loadPage(missing);
        i = static_cast<size_t>(-1); // look again from the first template
    }
    if (rc == WWW_ERR_PAGE) WWW_FreePages(nullptr);
    return rc;
}

void *WWW_FreePages(void *a) {
    pages.clear();
    return a;
}

int WWW_Output() { return writeFirst(); }

int WWW_FlushPage(const char *name) {
    // When the templates cannot be loaded, nothing is written and the slots stay set. After the
    // writing, even a failed one, templates and slots are both freed.
    int rc = WWW_ReadPages(name);
    if (rc != 0) return rc;
    rc = WWW_Output();
    WWW_FreePages(nullptr);
    WWW_FreeContent(nullptr);
    return rc;
}

int WWW_FilePage(const char *name, const char *path) {
    FILE *f = path ? std::fopen(path, "w") : nullptr;
    if (f == nullptr) {
        ERR_Appl(__FILE__, "WWW_FilePage", __LINE__, WWW_ERR_NOFILE, path);
        return WWW_ERR_NOFILE;
    }
    int rc = WWW_ReadPages(name);
    if (rc != 0) {
        std::fclose(f);
        return rc;
    }
    // From here write() goes to the file, past any held answer. It has to be reset before f is
    // closed, or later pages would go to a closed stream.
    destination = f;
    std::fputs("## - HTML\n", f);
    rc = WWW_Output();
    destination = nullptr;
    std::fclose(f);
    WWW_FreePages(nullptr);
    WWW_FreeContent(nullptr);
    return rc;
}

void WWW_ClearHeader() { extraHeader.clear(); }

void WWW_HoldAnswer() {
    holding = true;
    held.clear();
    heldHeader.clear();
}

void WWW_DropAnswer() {
    if (!holding) return;
    held.clear();
    // The header lines come back in their order: those the dropped page had used, then those added
    // since. Holding stays on, so the next page is held as well.
    extraHeader = heldHeader + extraHeader;
    heldHeader.clear();
    headerWritten = false;
}

void WWW_SendAnswer() {
    if (!holding) return;
    holding = false;
    std::fwrite(held.data(), 1, held.size(), stdout);
    std::fflush(stdout);
    held.clear();
    heldHeader.clear();
}

int WWW_AddHeader(const char *line) {
    // One header line only: a line end inside would let the text add headers of its own.
    if (line == nullptr || line[0] == 0 || std::strpbrk(line, "\r\n") != nullptr) {
        ERR_Appl(__FILE__, "WWW_AddHeader", __LINE__, WWW_ERR_NULL, nullptr);
        return WWW_ERR_NULL;
    }
    // A line with the same name (up to its first "=", as a cookie's) replaces the earlier one.
    std::string text = line;
    size_t eq = text.find('=');
    if (eq != std::string::npos) {
        std::string name = text.substr(0, eq + 1);
        // "Set-Cookie: a=2" removes an earlier "Set-Cookie: a=1" and leaves "Set-Cookie: b=1".
        // After an erase, at already points to the next line and must not move. Lines without "="
        // are added even when they repeat, and lines a written header has taken are out of reach.
        for (size_t at = 0; at < extraHeader.size();) {
            size_t end = extraHeader.find('\n', at);
            if (extraHeader.compare(at, name.size(), name) == 0) {
                extraHeader.erase(at, end - at + 1);
                continue;
            }
            at = end + 1;
        }
    }
    extraHeader += text;
    extraHeader += '\n';
    return 0;
}

int WWW_MsgOut(int n) {
    // Copied because TXT_Get's static buffer is overwritten by its next call. Without a text slot
    // 100 is left as it was, and the message page is still written.
    std::string text = TXT_Get(n);
    if (!text.empty()) WWW_AddContent(100, text.c_str());
    if (WWW_FlushPage("message") < 0) WWW_HardErr(text.c_str());
    return n;
}

void *WWW_ErrOut(void *p) {
    // The page says in words what went wrong; the whole record (module, file, line, number)
    // goes to the protocol log, or to the web server's error log where the installation keeps
    // none.
    std::string details = LOG_MaskIds(ERR_LogForm(TXT_Language()));
    if (PAR_GetString(PAR_MAINSET, "WebApp", "Logprot")[0] != 0) {
        LOG_Prot(details.c_str());
    } else {
        std::fprintf(stderr, "%s\n", details.c_str());
        std::fflush(stderr);
    }
    std::string tmpl = TXT_Get(1);
    // Without a template of its own the page shows only what went wrong and its number.
    std::string diagnosis = ERR_Form(tmpl.empty() ? "%% (%e)" : tmpl.c_str());
    // A record without a text of its own (a refusal of Server, whose words are the value)
    // leaves two blanks where the form joins them.
    for (size_t at; (at = diagnosis.find("  ")) != std::string::npos;) diagnosis.erase(at, 1);
    // The text passes the HTML conversion when slot 9000 is written, and a "##" in it becomes a
    // line break there.
    WWW_AddContent(9000, diagnosis.c_str());
    if (WWW_FlushPage("error") < 0) WWW_HardErr(diagnosis.c_str());
    return p;
}

void WWW_HardErr(const char *text) {
    // The last-resort page replaces whatever the run had begun.
    WWW_DropAnswer();
    holding = false;
    std::string page;
    // After a dropped answer headerWritten is false and the header is written here with the lines
    // given back. Without holding, a header that was written already is not repeated, and this
    // text follows what has been sent.
    if (!headerWritten) page += extraHeader + "Content-type: text/html; charset=" + charset() + "\n\n";
    page += "<html><body>\n";
    page += "<H1><FONT COLOR=\"#FF0000\">Korvella-Fehler:</H1><br>\n";
    page += "<H2>" + escapeHtml(text ? text : "") + "</H2><p>\n";
    page += "</body></html>\n";
    std::fwrite(page.data(), 1, page.size(), stdout);
    std::fflush(stdout);
    // This call does not return, so WWW_MsgOut and WWW_ErrOut reach their return statements only
    // when no HardErr was needed.
    std::exit(1);
}

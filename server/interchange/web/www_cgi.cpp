// Form input, text conversions for HTTP and HTML, cookies and the run's URLs.
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/www.h"

namespace {

// Freeing or replacing this buffer has to go with clearing or rebuilding pairs. Names and values
// handed to callers die with it as well.
char *parseBuffer = nullptr;   // MEM_Alloc'd; the pairs point into it
std::vector<FormPair> pairs;
bool haveRaw = false;
std::string raw;               // the input as received
bool tableLoaded = false;
char scriptUrl[WWW_URL_SIZE] = "";
char rootUrl[WWW_URL_SIZE] = "";
// A deque because push_back leaves its existing elements where they are: pointers from c_str()
// given out earlier stay valid, which a growing vector would not grant for short strings.
std::deque<std::string> cookieValues;  // values handed out, valid for the run

const char *env(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

// Letters are folded to lower case by the 0x20 bit: 'F' becomes 'f' and gives 15, while '7' lies
// below 'A' and gives 7.
int hexValue(char c) {
    if (c < 'A') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Splits the parse buffer into pairs in place.
int parse() {
    pairs.clear();
    char *text = parseBuffer;
    if (text == nullptr) return WWW_ERR_NOINPUT;
    // Without "=" the whole text is decoded as one name, "&" included. The null value tells it
    // from a pair "name=", whose value is an empty string.
    if (std::strchr(text, '=') == nullptr) {
        if (text[0] == 0) {
            ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, WWW_ERR_NOINPUT, nullptr);
            return WWW_ERR_NOINPUT;
        }
        pairs.push_back({WWW_ConvInput(text), nullptr});
        return 0;
    }
    char *p = text;
    while (*p != 0) {
        char *eq = std::strchr(p, '=');
        if (eq == nullptr) break;
        char *value = eq + 1;
        char *amp = std::strchr(value, '&');
        // next is fixed before the zero bytes go in, since strchr and strlen could not look past
        // them. Trace "a=1&b=2": eq is at 1, amp at 3, next at 4; the second round finds no "&"
        // and sets next to the final zero, which ends the loop.
        char *next = amp ? amp + 1 : value + std::strlen(value);
        *eq = 0;
        if (amp) *amp = 0;
        // An empty name, as in "a=1&=2", stops the parsing; the pairs before it stay in the list.
        if (p[0] == 0) return WWW_ERR_NONAME;
        pairs.push_back({WWW_ConvInput(p), WWW_ConvInput(value)});
        p = next;
    }
    return 0;
}

void computeUrls() {
    const char *root = PAR_GetString(PAR_MAINSET, "WebApp", "Servroot");
    if (root[0] != 0) {
        STR_nCopy(rootUrl, root, sizeof rootUrl);
    } else {
        int port = std::atoi(env("SERVER_PORT"));
        bool https = port == 443 || std::strcmp(env("HTTPS"), "on") == 0;
        std::string r = https ? "https://" : "http://";
        r += env("SERVER_NAME");
        if (port != 0 && port != 80 && port != 443) r += ":" + std::to_string(port);
        STR_nCopy(rootUrl, r.c_str(), sizeof rootUrl);
    }
    const char *who = PAR_GetString(PAR_MAINSET, "WebApp", "Whoami");
    if (who[0] != 0) {
        STR_nCopy(scriptUrl, who, sizeof scriptUrl);
    } else {
        std::string s = rootUrl;
        s += env("SCRIPT_NAME");
        STR_nCopy(scriptUrl, s.c_str(), sizeof scriptUrl);
    }
}

char *copyText(const char *text, size_t len) {
    char *t = static_cast<char *>(MEM_Alloc(len + 1));
    if (t == nullptr) return nullptr;
    std::memcpy(t, text, len);
    t[len] = 0;
    return t;
}

// Replaces the input by text (taken over) and keeps a raw copy.
int takeInput(char *text) {
    // text comes from MEM_Alloc and belongs to this module from here on. The raw copy is taken
    // before parse() writes zero bytes and decoded characters over the text.
    MEM_Free(parseBuffer);
    parseBuffer = text;
    raw.assign(text);
    haveRaw = true;
    return parse();
}

} // namespace

char *WWW_ConvInput(char *text) {
    if (text == nullptr) return nullptr;
    char *out = text;
    // Decoding works in place because out cannot overtake p: the three characters "%2F" become
    // one, 2 * 16 + 15 = 47, a slash. A "%" with fewer than two characters after it, as in "100%",
    // is copied as it stands.
    for (char *p = text; *p != 0; ++p) {
        if (*p == '+') {
            *out++ = ' ';
        } else if (*p == '%' && p[1] != 0 && p[2] != 0) {
            *out++ = static_cast<char>(hexValue(p[1]) * 16 + hexValue(p[2]));
            p += 2;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return text;
}

namespace {

// The bounds of one request: [WebApp] MaxInput bytes (2,000,000) and MaxPairs pairs (5,000).
long inputBound() {
    // A zero or negative setting falls back to the default, so the bound cannot be switched off
    // that way.
    long n = PAR_GetLong(PAR_MAINSET, "WebApp", "MaxInput");
    return n > 0 ? n : 2000000;
}

long pairBound() {
    long n = PAR_GetLong(PAR_MAINSET, "WebApp", "MaxPairs");
    return n > 0 ? n : 5000;
}

// Refuses the request's input: no pairs are kept.
int tooBig(const char *what, long n, long bound) {
    pairs.clear();
    raw.clear();
    haveRaw = false;
    MEM_Free(parseBuffer);
    parseBuffer = nullptr;
    char value[96];
    std::snprintf(value, sizeof value, "%ld %s (%ld)", n, what, bound);
    ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, WWW_ERR_TOOBIG, value);
    return WWW_ERR_TOOBIG;
}

} // namespace

int WWW_ReadPairs() {
    int rc = 0;
    std::string method = env("REQUEST_METHOD");
    if (method == "POST") {
        long length = std::atol(env("CONTENT_LENGTH"));
        if (length <= 0) {
            rc = WWW_ERR_POST;
            ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, rc, nullptr);
        } else if (length > inputBound()) {
            // Refused unread: a body past the bound is never held in memory.
            rc = tooBig("bytes", length, inputBound());
        } else {
            char *text = static_cast<char *>(MEM_Alloc(static_cast<size_t>(length) + 1));
            if (text == nullptr) {
                rc = WWW_ERR_MEMORY;
                ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, rc, nullptr);
            } else {
                long got = 0;
                // read may deliver a part of the body at a time, so it is repeated until length
                // bytes have come. An early end or a read error leaves got short, and what arrived
                // is parsed.
                while (got < length) {
                    ssize_t n = read(0, text + got, static_cast<size_t>(length - got));
                    if (n <= 0) break;
                    got += n;
                }
                text[got] = 0;
                rc = takeInput(text);
            }
        }
    } else if (method == "GET") {
        const char *query = env("QUERY_STRING");
        if (query[0] == 0) {
            rc = WWW_ERR_GET;
            ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, rc, nullptr);
        } else if (static_cast<long>(std::strlen(query)) > inputBound()) {
            rc = tooBig("bytes", static_cast<long>(std::strlen(query)), inputBound());
        } else {
            char *text = copyText(query, std::strlen(query));
            if (text == nullptr) {
                rc = WWW_ERR_MEMORY;
                ERR_Appl(__FILE__, "WWW_ReadPairs", __LINE__, rc, nullptr);
            } else {
                rc = takeInput(text);
            }
        }
    }
    // The pairs are counted after parsing; past the bound all of them are dropped again, together
    // with the raw copy.
    if (static_cast<long>(pairs.size()) > pairBound()) rc = tooBig("pairs", static_cast<long>(pairs.size()), pairBound());
    const char *table = PAR_GetString(PAR_MAINSET, "WebApp", "Translate");
    // tableLoaded keeps a second call from opening the table again and tells WWW_ConvOutput and
    // WWW_ClearPairs that "HTML" is there. A table that fails to open leaves the plain escaping in
    // use and does not change rc.
    if (!tableLoaded && table[0] != 0 && TRU_Open("HTML", table) == 0) tableLoaded = true;
    // Also reached when the input failed, so that an error page can still show the root and script
    // URLs.
    computeUrls();
    return rc;
}

void *WWW_ClearPairs(void *p) {
    if (tableLoaded) TRU_Close("HTML");
    tableLoaded = false;
    MEM_Free(parseBuffer);
    parseBuffer = nullptr;
    pairs.clear();
    raw.clear();
    haveRaw = false;
    scriptUrl[0] = 0;
    rootUrl[0] = 0;
    return p;
}

int WWW_GetNextPair(char **name, char **value, int *index) {
    if (*index < 0 || static_cast<size_t>(*index) >= pairs.size()) return WWW_ERR_LAST;
    *name = pairs[static_cast<size_t>(*index)].name;
    *value = pairs[static_cast<size_t>(*index)].value;
    ++*index;
    return 0;
}

char *WWW_GetValByName(const char *name) {
    if (name == nullptr) {
        ERR_Appl(__FILE__, "WWW_GetValByName", __LINE__, WWW_ERR_NULL, nullptr);
        return nullptr;
    }
    // The first match decides even when its value is null or empty, unlike WWW_LookFor, which goes
    // on to a later pair: for "a=&a=5" this gives "" and WWW_LookFor gives "5".
    for (FormPair &p : pairs)
        if (STR_CmpNoBlancs(p.name, name) == 0) return p.value;
    return nullptr;
}

char *WWW_LookFor(const char *name) {
    if (name == nullptr) return nullptr;
    for (FormPair &p : pairs)
        if (std::strcmp(p.name, name) == 0 && p.value != nullptr && p.value[0] != 0)
            return p.value;
    return nullptr;
}

const char *WWW_GetBuff() { return haveRaw ? raw.c_str() : nullptr; }

char *WWW_PutBuff(char *text) {
    // haveRaw stays false, so WWW_GetBuff gives null after this call. The pointer returned below
    // is the buffer itself, now split and decoded; the next input or WWW_ClearPairs frees it.
    pairs.clear();
    raw.clear();
    haveRaw = false;
    MEM_Free(parseBuffer);
    parseBuffer = text;
    parse();
    return text;
}

int WWW_ConvOutput(char **textptr) {
    if (textptr == nullptr || *textptr == nullptr || (*textptr)[0] == 0) return WWW_ERR_NULL;
    // *textptr changes only on success, and the old text is not freed here, so the caller has both
    // to look after.
    const char *text = *textptr;
    std::string html;
    if (tableLoaded) {
        char *out = nullptr;
        int outLen = 0;
        int n = TRU_Buf(text, &out, static_cast<int>(std::strlen(text)), &outLen, "HTML");
        if (n < 0 || out == nullptr) {
            MEM_Free(out);
            ERR_Appl(__FILE__, "WWW_ConvOutput", __LINE__, WWW_ERR_MEMORY, nullptr);
            return WWW_ERR_MEMORY;
        }
        html.assign(out, static_cast<size_t>(outLen));
        MEM_Free(out);
    } else {
        html = WWW_Escape(text, WWW_HTML_TEXT);
    }
    std::string result;
    for (size_t i = 0; i < html.size(); ++i) {
        // Runs after the escaping, which would otherwise turn the new tag into "&lt;br&gt;". Pairs
        // are taken from the left: "###" gives "<br>#". The single "#" of "&#39;" is left alone.
        if (html[i] == '#' && i + 1 < html.size() && html[i + 1] == '#') {
            result += "<br>";
            ++i;
        } else {
            result += html[i];
        }
    }
    char *copy = copyText(result.c_str(), result.size());
    if (copy == nullptr) {
        ERR_Appl(__FILE__, "WWW_ConvOutput", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    *textptr = copy;
    return 0;
}

std::string WWW_Escape(std::string_view value, WwwContext context) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(value.size());
    for (char ch : value) {
        // The unsigned byte is needed for the table index below: a negative char shifted right
        // would index before hex. The UTF-8 bytes C3 BC become "%C3%BC".
        unsigned char c = static_cast<unsigned char>(ch);
        if (context == WWW_URL_PART) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                r += ch;
            } else {
                r += '%';
                r += hex[c >> 4];
                r += hex[c & 15];
            }
            continue;
        }
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&#39;"; break;
        default: r += ch;
        }
    }
    return r;
}

DataBuffer *WWW_EncodeUrl(DataBuffer *in, DataBuffer *out, int mode) {
    MEM_DataInit(out, in->length * 2 + 1);
    if (mode == 2) {
        MEM_DataMove(out, in->length, in->data);
    } else {
        // Mode 1 turns "a b=c d&e=f" into "a b=c%20d&e=f": every "&" starts a name again, so a
        // value holding a raw "&" is cut there. In the modes that encode everything inName has no
        // effect, and "=" becomes "%3D".
        bool inName = true;
        for (uint32_t i = 0; i < in->length; ++i) {
            unsigned char c = static_cast<unsigned char>(in->data[i]);
            if (c == '&') inName = true;
            if (mode == 1 && inName) {
                MEM_DataMoveX(out, 1, 64, &c);
                if (c == '=') inName = false;
                continue;
            }
            if (c == '=') inName = false;
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                MEM_DataMoveX(out, 1, 64, &c);
            } else if (c != '\'') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                MEM_DataMoveX(out, 3, 64, hex);
            }
        }
    }
    // Mode 2 may already have copied a final zero, and then no second one is added; an empty
    // result stays without one.
    if (out->length > 0 && out->data[out->length - 1] != 0) MEM_DataMoveX(out, 1, 64, "");
    return in;
}

char *WWW_GetCookies() {
    const char *c = env("HTTP_COOKIE");
    if (c[0] == 0) return nullptr;
    return copyText(c, std::strlen(c));
}

const char *WWW_GetCookieByName(const char *name) {
    if (name == nullptr || name[0] == 0) return nullptr;
    std::string all = env("HTTP_COOKIE");
    size_t start = 0;
    // Pieces are cut at ";" and trimmed of blanks and tabs: in "a=1; b=2" the second piece " b=2"
    // gives the key "b". The first piece with a matching name wins, and start moves past the end
    // after the last piece, which ends the loop.
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string piece = all.substr(start, end - start);
        size_t eq = piece.find('=');
        if (eq != std::string::npos) {
            std::string key = piece.substr(0, eq);
            size_t a = key.find_first_not_of(" \t");
            size_t b = key.find_last_not_of(" \t");
            key = a == std::string::npos ? "" : key.substr(a, b - a + 1);
            if (key == name) {
                std::string value = piece.substr(eq + 1);
                size_t e = value.find_last_not_of(" \t");
                value.resize(e == std::string::npos ? 0 : e + 1);
                value.erase(0, value.find_first_not_of(" \t") == std::string::npos
                                   ? value.size()
                                   : value.find_first_not_of(" \t"));
                cookieValues.push_back(value);
                return cookieValues.back().c_str();
            }
        }
        start = end + 1;
    }
    return nullptr;
}

const char *WWW_Whoami() { return scriptUrl; }

const char *WWW_Root() { return rootUrl; }

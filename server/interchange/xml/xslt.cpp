// Style-sheet transformation on libxslt: engine start and end, style-sheet lookup, the
// transformation of texts and files, and the label marker.
#include "server/interchange/xml/xslt.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/dictionary/msg.h"
#include "server/foundation/mem.h"
#include "server/foundation/xmlw.h"
#include "server/records/hooks.h"
#include "server/services/utl.h"

namespace {

// When 8000 bytes are already kept, the next message adds at most 192; later messages are dropped
// once the limit is reached.
constexpr size_t kErrorMax = 8192; // error text kept of one transformation

bool gStarted = false;
xsltSecurityPrefsPtr gPrefs = nullptr;
xsltDocLoaderFunc gDefaultLoader = nullptr;
std::string gSheetDir;               // real directory of the sheet in use, with a final '/'
XsltTransformer *gCurrent = nullptr; // the transformation whose errors are collected

// Messages that arrive while no transformation is current are dropped. The length is bounded
// first, so a long text is cut at the remaining room instead of being refused.
void collect(const char *text) {
    if (gCurrent == nullptr || text == nullptr) return;
    std::string &e = gCurrent->error;
    if (e.size() < kErrorMax) e.append(text, strnlen(text, kErrorMax - e.size()));
}

// Longer messages are cut to 1023 bytes. No newline is added, because the engine may deliver one
// message in several calls that have to join up.
void genericError(void *, const char *format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    collect(line);
}

void structuredError(void *, xmlErrorPtr error) {
    if (error == nullptr || error->level == XML_ERR_WARNING) return;
    char line[1200];
    std::snprintf(line, sizeof line, "%s:%d: %s", error->file ? error->file : "(input)",
                  error->line, error->message ? error->message : "error\n");
    collect(line);
}

// Routes the engine's messages into one transformer for the time of a call.
class Collect {
public:
    // Keeps the transformer that was current, so a nested call hands the messages back to the
    // outer one when it ends. The current transformer and the sheet directory are process-wide, so
    // transformations must run one at a time.
    explicit Collect(XsltTransformer *t) : saved_(gCurrent) {
        gCurrent = t;
        xmlSetGenericErrorFunc(nullptr, genericError);
        xmlSetStructuredErrorFunc(nullptr, structuredError);
        xsltSetGenericErrorFunc(nullptr, genericError);
    }
    ~Collect() {
        gCurrent = saved_;
        // Only the outermost collector puts the libraries' default handlers back; an inner one
        // leaves them in place for the call around it.
        if (saved_ == nullptr) {
            xmlSetGenericErrorFunc(nullptr, nullptr);
            xmlSetStructuredErrorFunc(nullptr, nullptr);
            xsltSetGenericErrorFunc(nullptr, nullptr);
        }
    }
    Collect(const Collect &) = delete;
    Collect &operator=(const Collect &) = delete;

private:
    XsltTransformer *saved_;
};

// Leaves two marks, because a refusal while a sheet is being compiled comes without a context to
// stop. The flag in the transformer then still makes failed() report it.
void refuse(xsltTransformContextPtr ctxt) {
    if (gCurrent != nullptr) gCurrent->denied = true;
    if (ctxt != nullptr) ctxt->state = XSLT_STATE_STOPPED;
}

int forbid(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char *) {
    refuse(ctxt);
    // Zero tells libxslt that the access is forbidden; a check that allows it returns 1.
    return 0;
}

// Reading is allowed only below the directory of the style sheet in use.
int readBelowSheet(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char *path) {
    // The path is resolved first, so symbolic links and ".." cannot hide where it leads. The final
    // '/' of the directory matters: below "/styles/ger/" the file "/styles/ger/a.xsl" passes and
    // "/styles/gerold/a.xsl" does not. A file that does not exist cannot be resolved and counts as
    // refused too.
    char real[PATH_MAX];
    if (path != nullptr && !gSheetDir.empty() && realpath(path, real) != nullptr &&
        std::strncmp(real, gSheetDir.c_str(), gSheetDir.size()) == 0)
        return 1;
    refuse(ctxt);
    return 0;
}

// Documents and sheets are read without the network; documents that a sheet reads are data
// and get no external DTD and no entity substitution.
xmlDocPtr loader(const xmlChar *uri, xmlDictPtr dict, int options, void *ctxt, xsltLoadType type) {
    options |= XML_PARSE_NONET;
    // Only the documents lose these options; a style sheet keeps those libxslt asks for, so
    // entities declared in a sheet still work.
    if (type == XSLT_LOAD_DOCUMENT)
        options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID);
    return gDefaultLoader(uri, dict, options, ctxt, type);
}

bool isFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without '/' a name cannot choose a directory of its own; the language directory is put in front
// only after this test. "list-full.xsl" passes, while "sub/list" and "a..b" are refused.
bool acceptableName(const char *name) {
    if (name == nullptr || name[0] == '\0' || std::strstr(name, "..") != nullptr) return false;
    for (const char *p = name; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
    }
    return true;
}

// The template with its first "%s" replaced by part (the template alone when it has none).
std::string fill(const char *templ, const std::string &part) {
    // This is plain replacement and not printf formatting, so other percent signs in the
    // configured template stay as they are. "/lib/%s.xsl" with "ger/list" gives
    // "/lib/ger/list.xsl".
    std::string t = templ;
    size_t at = t.find("%s");
    if (at == std::string::npos) return t;
    return t.substr(0, at) + part + t.substr(at + 2);
}

std::string lower(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sets the directory below which the sheet at path may read.
bool useSheet(const char *path) {
    char real[PATH_MAX];
    if (path == nullptr || realpath(path, real) == nullptr) return false;
    // A resolved path is absolute and so has a '/': "/styles/ger/list.xsl" leaves "/styles/ger/".
    // On failure the directory of the sheet before stays set, so callers must stop there.
    gSheetDir = real;
    gSheetDir.erase(gSheetDir.rfind('/') + 1);
    return true;
}

xsltTransformContextPtr context(xsltStylesheetPtr style, xmlDocPtr doc) {
    xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
    if (ctxt == nullptr) return nullptr;
    xsltSetCtxtSecurityPrefs(gPrefs, ctxt);
    xsltSetTransformErrorFunc(ctxt, nullptr, genericError);
    return ctxt;
}

bool failed(xsltTransformContextPtr ctxt, xmlDocPtr result) {
    // A result tree alone does not prove success, since the engine can return one after an error
    // or a stop. The context may be null only together with a null result.
    return result == nullptr || ctxt->state == XSLT_STATE_ERROR ||
           ctxt->state == XSLT_STATE_STOPPED || (gCurrent && gCurrent->denied);
}

constexpr int kParseOptions = XML_PARSE_NONET; // no DTD loading, no entity substitution

} // namespace

int XML_Init() {
    if (gStarted) return 0;
    xmlInitParser();
    xsltInit();
    gPrefs = xsltNewSecurityPrefs();
    if (gPrefs == nullptr) return XML_E_NO_ENGINE;
    if (xsltSetSecurityPrefs(gPrefs, XSLT_SECPREF_WRITE_FILE, forbid) != 0 ||
        xsltSetSecurityPrefs(gPrefs, XSLT_SECPREF_CREATE_DIRECTORY, forbid) != 0 ||
        xsltSetSecurityPrefs(gPrefs, XSLT_SECPREF_WRITE_NETWORK, forbid) != 0 ||
        xsltSetSecurityPrefs(gPrefs, XSLT_SECPREF_READ_NETWORK, forbid) != 0 ||
        xsltSetSecurityPrefs(gPrefs, XSLT_SECPREF_READ_FILE, readBelowSheet) != 0) {
        // A partly filled set of rules is given up. The engine stays unstarted, so a later call
        // can try again.
        xsltFreeSecurityPrefs(gPrefs);
        gPrefs = nullptr;
        return XML_E_NO_ENGINE;
    }
    // The defaults count where no transformation context exists yet: while a sheet and its imports
    // are loaded.
    xsltSetDefaultSecurityPrefs(gPrefs);
    // Must be taken before the own loader is installed, because loader() passes its work on to it
    // and would otherwise call itself without end.
    if (gDefaultLoader == nullptr) gDefaultLoader = xsltDocDefaultLoader;
    xsltSetLoaderFunc(loader);
    gStarted = true;
    return 0;
}

int XML_End(int value) {
    if (!gStarted) return value;
    // The loader and the default rules are detached before the rules are freed, so libxslt keeps
    // no pointer to released memory.
    xsltSetLoaderFunc(nullptr);
    xsltSetDefaultSecurityPrefs(nullptr);
    xsltFreeSecurityPrefs(gPrefs);
    gPrefs = nullptr;
    xsltCleanupGlobals();
    gStarted = false;
    return value;
}

int XML_Started() {
    return gStarted ? 1 : 0;
}

DataBuffer *XML_Labelit(DataBuffer *buffer, const char *name) {
    if (buffer == nullptr || name == nullptr || name[0] == '\0') return buffer;
    const char *text = GTX_Text("Label", name);
    if (text == nullptr || std::strcmp(text, name) == 0) return buffer; // no text for it
    std::string marker = std::string("##LABEL ") + text + "##";
    // The frame "##LABEL " and "##" takes 10 bytes, which leaves 50 for the text. A longer marker
    // is left out whole, not cut, as a cut one would lose its closing "##".
    if (marker.size() <= XML_LABEL_MAX)
        MEM_DataMove(buffer, static_cast<uint32_t>(marker.size()), marker.data());
    return buffer;
}

int XML_StylePath(const char *stylesheet, std::string *path) {
    if (!acceptableName(stylesheet)) return XML_E_NO_STYLESHEET;
    const char *templ = UTL_LibConfig("Files", "XStyle");
    if (templ == nullptr || templ[0] == '\0') return XML_E_NO_STYLESHEET;
    std::string name = lower(stylesheet);
    char lang[4] = "";
    GTX_GetLanguage(lang);
    // For language "GER", name "List" and template "/x/%s.xsl" the file "/x/ger/list.xsl" wins
    // over "/x/list.xsl". The path is set only when a file is found.
    if (lang[0] != '\0') {
        std::string inLanguage =
            fill(templ, lower(std::string(lang, strnlen(lang, 3))) + "/" + name);
        if (isFile(inLanguage)) {
            *path = inLanguage;
            return 0;
        }
    }
    std::string plain = fill(templ, name);
    if (!isFile(plain)) return XML_E_NO_STYLESHEET;
    *path = plain;
    return 0;
}

int XML_TransformData(const char *text, int length, const char *path, char **result,
                      XsltTransformer *transformer) {
    if (result != nullptr) *result = nullptr;
    if (transformer == nullptr || result == nullptr || text == nullptr || length < 0) return -1;
    Collect collect(transformer);
    if (!gStarted) { // the security preferences come with the start
        transformer->error = "the transformation engine is not started\n";
        return -1;
    }
    if (path == nullptr || path[0] == '\0') {
        transformer->error = "no style sheet named for the transformation\n";
        return -1;
    }
    // Has to come before the sheet is parsed: the read check also applies to the sheet itself and
    // compares with the directory set here.
    if (!useSheet(path)) {
        transformer->error = std::string("style sheet not readable: ") + path + "\n";
        return -1;
    }
    xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar *>(path));
    if (style == nullptr) {
        if (transformer->error.empty()) transformer->error = "style sheet not compiled\n";
        return -1;
    }
    int rc = -1;
    xmlDocPtr doc = xmlReadMemory(text, length, "nuvxml", nullptr, kParseOptions);
    if (doc != nullptr) {
        xsltTransformContextPtr ctxt = context(style, doc);
        if (ctxt != nullptr) {
            // The variant with a caller's context is needed, both to apply the access rules and to
            // let failed() look at the state afterwards.
            xmlDocPtr out = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt);
            if (!failed(ctxt, out)) {
                xmlChar *bytes = nullptr;
                int n = 0;
                if (xsltSaveResultToString(&bytes, &n, out, style) == 0) {
                    // The text is copied out of libxml2's memory so that callers can release it
                    // with MEM_Free. An empty result has n 0 and still succeeds, as a single zero
                    // byte.
                    char *copy = static_cast<char *>(MEM_Alloc(static_cast<size_t>(n) + 1));
                    if (copy != nullptr) {
                        if (n > 0) std::memcpy(copy, bytes, static_cast<size_t>(n));
                        copy[n] = '\0';
                        *result = copy;
                        rc = 0;
                    }
                }
                xmlFree(bytes);
            }
            if (out != nullptr) xmlFreeDoc(out);
            // The context refers to both the document and the sheet, so it is freed before them.
            xsltFreeTransformContext(ctxt);
        }
        xmlFreeDoc(doc);
    }
    xsltFreeStylesheet(style);
    if (rc != 0 && transformer->error.empty()) transformer->error = "transformation failed\n";
    return rc;
}

namespace {

int transform(DataBuffer *in, const char *stylesheet, DataBuffer *out) {
    if (in != nullptr) XML_DebugFile(in);
    std::string text;
    if (in != nullptr && in->data != nullptr) text.assign(in->data, strnlen(in->data, in->length));
    // Control characters that XML does not allow would end the parse: they become blanks.
    for (char &c : text) {
        // A byte 0x1F becomes a blank, while tab, carriage return and line feed stay. Bytes of
        // multi-byte UTF-8 characters are 0x80 or above and are not touched.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\r' && u != '\n' && u != '\t') c = ' ';
    }
    if (!gStarted) return XML_E_NO_ENGINE;
    XsltTransformer transformer;
    std::string path;
    int rc = XML_StylePath(stylesheet, &path);
    if (rc != 0) return rc;
    // The input was copied into text above, so in and out may be the same buffer. The returns
    // before this point leave out as it was.
    if (out != nullptr) MEM_DataClear(out);
    char *result = nullptr;
    if (XML_TransformData(text.data(), static_cast<int>(text.size()), path.c_str(), &result,
                          &transformer) == 0) {
        if (out != nullptr) MEM_DataMove(out, static_cast<uint32_t>(std::strlen(result)), result);
        MEM_Free(result);
        return 0;
    }
    if (out != nullptr && !transformer.error.empty())
        MEM_DataMove(out, static_cast<uint32_t>(transformer.error.size()),
                     transformer.error.data());
    return XML_E_TRANSFORM;
}

// Fits XML_End to the hook, which takes no value and returns none.
void endEngine() {
    XML_End(0);
}

} // namespace

void XML_InstallHooks() {
    REC_HOOKS.xslt_start = &XML_Init;
    REC_HOOKS.xslt_end = &endEngine;
    REC_HOOKS.xslt_transform = &transform;
}

int XML_FileTransform(const char *input, const char *stylesheet, const char *output) {
    if (!gStarted) return XML_E_NO_ENGINE;
    XsltTransformer transformer;
    std::string path;
    int rc = XML_StylePath(stylesheet, &path);
    if (rc != 0) return rc;
    rc = XML_E_TRANSFORM;
    {
        // The inner block ends the collecting, and puts the handlers back, before the error text
        // is written to the debug file.
        Collect collect(&transformer);
        xsltStylesheetPtr style = nullptr;
        // A missing input or output leaves style null and ends as XML_E_TRANSFORM with the general
        // error text.
        if (input != nullptr && output != nullptr && useSheet(path.c_str()))
            style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar *>(path.c_str()));
        if (style != nullptr) {
            xmlDocPtr doc = xmlReadFile(input, nullptr, kParseOptions);
            if (doc != nullptr) {
                xsltTransformContextPtr ctxt = context(style, doc);
                if (ctxt != nullptr) {
                    xmlDocPtr out =
                        xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, ctxt);
                    // The output is written only after the transformation passed. Saving returns
                    // the number of bytes written, so 0 is a success and only a negative value a
                    // failure.
                    if (!failed(ctxt, out) && xsltSaveResultToFilename(output, out, style, 0) >= 0)
                        rc = 0;
                    if (out != nullptr) xmlFreeDoc(out);
                    xsltFreeTransformContext(ctxt);
                }
                xmlFreeDoc(doc);
            }
            xsltFreeStylesheet(style);
        }
    }
    if (rc != 0) {
        if (transformer.error.empty()) transformer.error = "transformation failed\n";
        DataBuffer text;
        MEM_DataInit(&text, 0);
        MEM_DataMove(&text, static_cast<uint32_t>(transformer.error.size()),
                     transformer.error.data());
        XML_DebugFile(&text);
        MEM_DataFree(&text);
    }
    return rc;
}

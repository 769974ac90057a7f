// XML printouts through XSL forms: the form header, the four-step lookup of forms and HTML
// templates in the library's print templates, the transformation with libxslt and its error
// report, and the printing of kind PRINT_TYPE_XML_XSL.
#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/printing/print_text.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"

// Carries an XML printout from the raw file to the HTML that is printed. PrintXmlXsl strips the
// input, reads the form's name, format and language from its header, finds the matching XSL form
// and has RunXslt produce the output, with optional mail and plain versions for the mail methods.
// The header must be read before any lookup, since its three values make up the file names. A
// failed transformation ends either in the log or in editors opened on the error report, the XML
// and the form; the editors' process ids are kept in a shared list and collected at the next
// transformation.
extern char **environ;

using namespace printtext;

namespace printtext {

// Asks after each child without waiting. A result of 0 means it still runs and stays in the list;
// a finished child is collected by the call and dropped, and so is one for which the call fails.
void ReapChildren(std::vector<int> &pids) {
    std::vector<int> running;
    for (int pid : pids) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0)
            running.push_back(pid);
    }
    pids = running;
}

} // namespace printtext

namespace {

// A form name, format or language becomes a file-name part: lower-case letters, digits, "_"
// and "-", at most the width (and never more than 40).
bool FormPart(const std::string &value, size_t width) {
    if (value.empty() || value.size() > std::min<size_t>(width, 40))
        return false;
    for (unsigned char c : value)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

// Only regular files count, so a folder that happens to bear a form's name is passed over and the
// search goes on.
bool Readable(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// libxml2's and libxslt's messages of one transformation, into its error file.
void ToErrorFile(void *context, const char *format, ...) {
    if (!context)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(static_cast<std::FILE *>(context), format, args);
    va_end(args);
}

// Sends the messages of both libraries to one file for as long as the object lives. The destructor
// puts the default handlers back, also on an early return, so that later messages do not go to a
// closed file.
struct ErrorCapture {
    explicit ErrorCapture(std::FILE *file) {
        xmlSetGenericErrorFunc(file, ToErrorFile);
        xsltSetGenericErrorFunc(file, ToErrorFile);
    }
    ~ErrorCapture() {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
};

// Used for the form and the data alike: the parser fetches nothing over the network, and CDATA
// sections arrive as ordinary text nodes.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

} // namespace

// An unacceptable library code gives an empty string, which FindForm treats like a form that was
// not found.
std::string PrintUtility::TemplateFolder(const std::string &library) const {
    if (!SafeLibraryCode(library))
        return {};
    return BuildPathFor(ProgramNumber(), 2, {"files", Lower(library), "PrintTemplates"});
}

// Fills the form from the lines before the first section and answers 1 only if all three values
// are usable. The form is reset first, so nothing of an earlier call remains. If an element occurs
// twice, the later one wins.
int PrintUtility::ReadFormHeader(const std::string &path, PrintForm &form) {
    form = PrintForm();
    bool opened = false;
    std::vector<std::string> lines = ReadLines(path, 20, 4999, &opened);
    if (!opened) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    for (const std::string &line : lines) {
        // The header elements stand before the sections; stopping here keeps element names inside
        // the printout's data from being taken for them.
        if (Starts(line, "<section-"))
            break;
        std::string v;
        if (Element(line, "form-name", v))
            form.name = TrimRight(v);
        if (Element(line, "form-format", v))
            form.format = TrimRight(v);
        if (Element(line, "form-language", v))
            form.language = TrimRight(v);
    }
    // Lowering comes before the check, because FormPart refuses capitals: "Overdue" is accepted as
    // "overdue".
    form.name = Lower(form.name);
    form.format = Lower(form.format);
    form.language = Lower(form.language);
    // Each part becomes a part of a file name: anything else counts as missing.
    const char *missing = !FormPart(form.name, 99)       ? "FormNameMissing"
                          : !FormPart(form.format, 9)    ? "FormFormatMissing"
                          : !FormPart(form.language, 9) ? "FormLanguageMissing"
                                                         : nullptr;
    if (missing) {
        Report(missing);
        return 0;
    }
    return 1;
}

int PrintUtility::FindForm(const std::string &library, const PrintForm &form, const char *prefix,
                           const char *extension, const char *message, std::string &path) {
    path.clear();
    std::string folder = TemplateFolder(library);
    if (!folder.empty() && FormPart(form.name, 99) && FormPart(form.format, 9) &&
        FormPart(form.language, 9)) {
        std::string specific = std::string(prefix) + form.name + "-" + form.format + extension;
        std::string general = std::string(prefix) + form.name + extension;
        for (const std::string &language : {form.language, std::string("eng")})
            for (const std::string &name : {specific, general}) {
                std::string candidate = folder + "/" + language + "/" + name;
                if (Readable(candidate)) {
                    path = candidate;
                    return 1;
                }
            }
    }
    // A null message makes the lookup quiet. The mail and plain forms use this, since a library
    // can do without them.
    if (message)
        Report(message, "s s s", {form.name, form.format, form.language});
    return 0;
}

int PrintUtility::FindXslForm(const std::string &library, const PrintForm &form,
                              std::string &path) {
    return FindForm(library, form, "", ".xsl", "FormXslMissing", path);
}

int PrintUtility::FindMailXslForm(const std::string &library, const PrintForm &form,
                                  std::string &path) {
    return FindForm(library, form, "mail-", ".xsl", nullptr, path);
}

int PrintUtility::FindPlainXslForm(const std::string &library, const PrintForm &form,
                                   std::string &path) {
    return FindForm(library, form, "plain-", ".xsl", nullptr, path);
}

int PrintUtility::FindHtmlTemplate(const std::string &library, const PrintForm &form,
                                   std::string &path) {
    return FindForm(library, form, "", ".html", "FormHtmlTemplateMissing", path);
}

// Starts the program without waiting for it. Only the last call of a series reports a failure, so
// that several files opened with the same broken setting give one message instead of several.
void PrintUtility::StartEditor(const std::string &editor, const std::string &file, bool last) {
    // Only a program of the installation's bin folder, by its name and the file as arguments.
    bool plainName = !editor.empty() && editor.find('/') == std::string::npos && editor != "." &&
                     editor != "..";
    std::string program = plainName ? BuildPathFor(ProgramNumber(), 4, {"bin", editor}) : "";
    std::string command = editor + " " + file;
    // Stays at this value when the name is refused or no path results, so such a case is reported
    // as a file not found.
    int rc = ENOENT;
    pid_t pid = 0;
    if (!program.empty()) {
        // The file is an argument of its own and no shell is involved, so spaces in its path do no
        // harm. The command text built above serves the message only.
        const char *argv[] = {program.c_str(), file.c_str(), nullptr};
        rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char **>(argv),
                         environ);
    }
    if (rc == 0) {
        // Remembered so that ReapChildren can collect the process once it has ended; otherwise it
        // would remain as a zombie.
        editors_.push_back(pid);
        return;
    }
    if (!last)
        return;
    const char *id = rc == ENOMEM                      ? "WinExecOutOfMemory"
                     : rc == ENOENT                    ? "WinExecFileNotFound"
                     : rc == ENOTDIR                   ? "WinExecPathNotFound"
                     : rc == ENOEXEC || rc == EACCES ? "WinExecBadFormat"
                                                       : "WinExecGeneral";
    Report(id, "s", {command});
}

// Applies a form to an XML file and answers 1 when the output was written completely. A form that
// cannot be loaded gives only a message; a failure after that also shows the collected errors.
int PrintUtility::RunXslt(const std::string &xsl, const std::string &xml,
                          const std::string &output) {
    static std::once_flag exslt;
    // The EXSLT functions are registered for the whole process, so once is enough, and it must
    // happen before the first form is used.
    std::call_once(exslt, [] { exsltRegisterAll(); });
    ReapChildren(editors_);
    // The error file is a fresh file of this user's temporary folder.
    std::string errorPath = MakeTempName(".err");
    std::FILE *errors = errorPath.empty() ? nullptr : std::fopen(errorPath.c_str(), "w");
    if (!errors) {
        Report("SaxonExecuteError");
        return 0;
    }
    bool done = false;
    {
        ErrorCapture capture(errors);
        xsltStylesheetPtr style = nullptr;
        if (xmlDocPtr form = xmlReadFile(xsl.c_str(), nullptr, kParseOptions)) {
            // On success the stylesheet owns the parsed document and frees it along with itself.
            // On failure it is still ours, hence the separate free.
            style = xsltParseStylesheetDoc(form);
            if (!style)
                xmlFreeDoc(form);
        }
        if (!style || style->errors > 0) {
            if (style)
                xsltFreeStylesheet(style);
            std::fclose(errors);
            std::remove(errorPath.c_str());
            Report("SaxonExecuteError");
            return 0;
        }
        if (xmlDocPtr doc = xmlReadFile(xml.c_str(), nullptr, kParseOptions)) {
            xsltTransformContextPtr ctxt = xsltNewTransformContext(style, doc);
            // A form writes only its result: no files, no folders, no network.
            xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
            for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                         XSLT_SECPREF_WRITE_NETWORK, XSLT_SECPREF_READ_NETWORK})
                xsltSetSecurityPrefs(prefs, o, xsltSecurityForbid);
            // The transformation runs only once the restrictions are attached to the context; if
            // any of these steps fails, nothing is applied and the run counts as failed.
            if (ctxt && prefs && xsltSetCtxtSecurityPrefs(prefs, ctxt) == 0) {
                xmlDocPtr result = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr,
                                                           ctxt);
                // A result tree alone is not enough, because a form that stops itself can still
                // return one; the state shows this. Saving returns the number of bytes, so an
                // empty result of 0 is a success and only a negative value is an error.
                done = result && ctxt->state == XSLT_STATE_OK &&
                       xsltSaveResultToFilename(output.c_str(), result, style, 0) >= 0;
                if (result)
                    xmlFreeDoc(result);
            }
            // The context refers to both the document and the stylesheet, so it is freed before
            // them.
            if (ctxt)
                xsltFreeTransformContext(ctxt);
            if (prefs)
                xsltFreeSecurityPrefs(prefs);
            xmlFreeDoc(doc);
        }
        xsltFreeStylesheet(style);
    }
    std::fclose(errors);
    if (done) {
        std::remove(errorPath.c_str());
        return 1;
    }
    // Whatever was written so far is removed, so a failed run leaves no partial output behind.
    std::remove(output.c_str());
    Report("ParseXmlXsl");
    if (log_) {
        std::fputs("------------------------------ Start XML/XSL error report "
                   "------------------------------\n",
                   log_);
        bool opened = false;
        std::vector<std::string> lines = ReadLines(errorPath, 10, 998, &opened);
        if (!opened)
            return 0;
        // Ten lines are asked for but at most nine are printed. The tenth only shows that there is
        // more: with exactly ten lines read, the note below follows.
        for (size_t i = 0; i < lines.size() && i < 9; ++i)
            std::fprintf(log_, "%s\n", lines[i].c_str());
        if (lines.size() == 10)
            std::fputs("Additional errors exist..........................\n"
                       ".................................................\n",
                       log_);
        std::fputs("------------------------------ End XML/XSL error report "
                   "------------------------------\n",
                   log_);
        std::fflush(log_);
        std::remove(errorPath.c_str());
        return 0;
    }
    char editor[256];
    ReadCommonSetting("PrintExecute", "ERROR_EDITOR", "notepad", editor, sizeof editor, 1, false);
    StartEditor(editor, errorPath, false);
    StartEditor(editor, xml, false);
    // Marked as the last of the three, so this is the call that reports an editor that cannot be
    // started.
    StartEditor(editor, xsl, true);
    return 0;
}

// Converts line by line and leaves out the first line: an input of three lines gives two. Answers
// 0 if either file cannot be opened or the output cannot be closed properly.
int PrintUtility::Utf8FileToAnsi(const std::string &input, const std::string &output) {
    std::FILE *in = std::fopen(input.c_str(), "r");
    if (!in)
        return 0;
    std::fclose(in);
    std::FILE *out = std::fopen(output.c_str(), "w");
    if (!out)
        return 0;
    bool first = true;
    ForEachLine(input, [&](const std::string &line) {
        if (!first)
            std::fprintf(out, "%s\n", Utf8ToAnsi(line.c_str()).c_str());
        first = false;
    });
    return std::fclose(out) == 0 ? 1 : 0;
}

int PrintUtility::PrintXmlXsl(const std::string &library, const std::string &path,
                              const PrintoutInfo &given) {
    PrintoutInfo info = given;
    if (!info.message.empty() && !log_) {
        // Any answer but 1 leaves the method as it was. With a report hook there is no answer to
        // read, so the given method stays.
        int answer = 2;
        if (hooks_.report)
            hooks_.report(nullptr, "PrintUtilMessageForcePreview", "s", {info.message});
        else
            answer = ShowMessageOrLog(nullptr, nullptr, "PrintUtilMessageForcePreview", "s",
                                      {info.message});
        if (answer == 1)
            info.method = PRINT_METHOD_PREVIEW;
    }
    std::string xml, mailXml;
    if (!StripHeaderLines(path, xml))
        return 0;
    if (!StripHeaderLines(path, mailXml)) {
        std::remove(xml.c_str());
        return 0;
    }
    // Removes both stripped copies; every way out from here on has to call it.
    auto drop = [&] {
        std::remove(xml.c_str());
        std::remove(mailXml.c_str());
    };
    PrintForm form;
    std::string xsl;
    if (!ReadFormHeader(xml, form) || !FindXslForm(library, form, xsl)) {
        drop();
        return 0;
    }
    // The mail output's name stays empty unless a mail form is found, and in that state it is
    // handed on to the printing.
    std::string output = MakeTempHtmlName(), mailOutput;
    if (!RunXslt(xsl, xml, output)) {
        drop();
        return 0;
    }
    bool mail = info.method == PRINT_METHOD_MAIL || info.method == PRINT_METHOD_BOTH;
    std::string mailForm, plainForm, mailText;
    // A missing mail form is no error and the printout goes on without it, but a mail form that is
    // found and fails ends the whole job.
    if (mail && FindMailXslForm(library, form, mailForm)) {
        mailOutput = MakeTempMailName();
        if (!RunXslt(mailForm, mailXml, mailOutput)) {
            drop();
            return 0;
        }
    }
    if (mail && FindPlainXslForm(library, form, plainForm)) {
        std::string plain = MakeTempPlainName();
        if (!RunXslt(plainForm, xml, plain)) {
            drop();
            return 0;
        }
        // If the conversion fails, the unconverted UTF-8 text is used rather than none.
        mailText = Utf8FileToAnsi(plain, plain + "2") ? plain + "2" : plain;
    }
    // The copies were needed only as input of the transformations, so they can go before printing
    // starts.
    drop();
    return PrintHtmlFile(output, mailText, mailOutput, info);
}

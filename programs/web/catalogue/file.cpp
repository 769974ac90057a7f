// Printouts saved and mailed, and the feedback mail.
#include "programs/web/catalogue/file.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/bor.h"
#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/pac.h"
#include "server/foundation/bio.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/mail.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

// Printouts come in as a print file on Server, are fetched into a download file of the session and
// then leave by mail or as a link on the page. FILE_ShortMail and FILE_FullMail differ only in how
// the print file is made; both end in FILE_SaveOrMail, which fetches first and then lets EMAIL
// decide the way out. The session values FILE_DOWN and FILE_COVER carry the paths from step to
// step and from one request to the next, so a path is stored there only once its file is written.
// The feedback mail uses the same download file but builds its text itself.
constexpr const char *MODULE = "pac_file";
constexpr const char *DOWN = "FILE_DOWN";
constexpr const char *COVER = "FILE_COVER";

// Hands the code back after recording it, so that a caller can report and leave in one return
// statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// A missing pair and an empty one look the same to the callers; the null test is needed because a
// std::string must not be built from a null pointer.
std::string pair(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? v : "";
}

// Only the first character counts, so "Yes" and "y" both hold. An empty string reads its
// terminator and gives false; a null pointer is not allowed.
bool yes(const char *value) {
    return value[0] == 'Y' || value[0] == 'y';
}

bool hideParams() {
    return yes(PAR_GetString(PAR_MAINSET, "MailAuth", "HideParams"));
}

// The head text of the printout: HEAD, or none when the library hides the user's texts.
std::string headText() {
    return hideParams() ? "" : pair("HEAD");
}

std::string tempDir() {
    return PAR_GetString(PAR_MAINSET, "Directories", "Temp");
}

std::string mailFrom() {
    return WWW_LibConfig("Webapp", "MailFrom");
}

// The subject: SUBJECT (unless hidden), else the library's MailSubject; one line, cut to limit.
std::string subject(bool hide, size_t limit) {
    std::string s = hide ? "" : pair("SUBJECT");
    if (s.empty()) s = WWW_LibConfig("Webapp", "MailSubject");
    // Line breaks turn to blanks before the cut, so the subject stays one line whatever was typed.
    // The limit counts bytes, not letters.
    return FILE_OneLine(s).substr(0, limit);
}

bool atext(unsigned char c) {
    return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr;
}

// True only if open, write and close all succeed. The size goes through an int, so the text must
// be smaller than 2 GB. After a failure a partial file may remain; removing it is the caller's
// business.
bool writeText(const std::string &path, const std::string &text) {
    BioFile f;
    BIO_Init(&f);
    if (BIO_OpenMode(&f, path.c_str(), 'O', 'B', BIO_PRIVATE) != 0) return false;
    bool ok = BIO_Write(&f, text.data(), static_cast<int>(text.size())) == 0;
    if (BIO_Close(&f) != 0) ok = false;
    return ok;
}

// A refusal of the mail server (a positive reply code) is a failure of the handler.
int mailResult(int rc) {
    // Zero and negative codes pass unchanged. A positive reply such as 550 becomes FILE_ERR_MAIL
    // with "550" as the recorded text, so no positive value leaves here and mailPrint can use 1
    // for its login page.
    if (rc <= 0) return rc;
    return fail("MAIL_SendMail", __LINE__, FILE_ERR_MAIL, std::to_string(rc).c_str());
}

} // namespace

// Each break character is replaced singly and the length stays the same: a CR LF pair becomes two
// blanks.
std::string FILE_OneLine(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

bool FILE_PlainAddress(const std::string &address) {
    size_t at = address.rfind('@');
    // Both parts are known to be non-empty after these tests, which the front() and back() calls
    // below depend on.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.size() > 254)
        return false;
    std::string local = address.substr(0, at), domain = address.substr(at + 1);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.' ||
        local.find("..") != std::string::npos)
        return false;
    for (char c : local)
        if (c != '.' && !atext(static_cast<unsigned char>(c))) return false;
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos)
        return false;
    size_t label = 0;
    for (size_t i = 0; i < domain.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(domain[i]);
        if (c == '.') {
            // Reading domain[i - 1] is within bounds because a leading dot was refused above.
            // Labels that end or begin with a hyphen at a dot, as in "a-.de" or "a.-de", are
            // refused.
            if (domain[i - 1] == '-' || (i + 1 < domain.size() && domain[i + 1] == '-'))
                return false;
            label = 0;
            continue;
        }
        if (std::isalnum(c) == 0 && c != '-') return false;
        // Counts the characters since the last dot; the 64th of a label is one too many. No dot is
        // required, so "user@host" passes.
        if (++label > 63) return false;
    }
    // The loop looks for hyphens only around dots, so the outer ends of the first and last label
    // are tested here.
    return domain.front() != '-' && domain.back() != '-';
}

int FILE_CheckRecipients(const std::string &list) {
    int count = 0;
    size_t start = 0;
    // With "<=" an empty list still takes one turn and falls through to the count test. The last
    // turn sets start to size + 1, which ends the loop.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string one = list.substr(start, end - start);
        // Blanks around an address are allowed, none inside it.
        size_t a = one.find_first_not_of(' '), b = one.find_last_not_of(' ');
        one = a == std::string::npos ? "" : one.substr(a, b - a + 1);
        if (!one.empty()) {
            if (!FILE_PlainAddress(one))
                return fail("FILE_CheckRecipients", __LINE__, FILE_ERR_ADDRESS, nullptr);
            if (++count > FILE_RECIPIENTS_MAX)
                return fail("FILE_CheckRecipients", __LINE__, FILE_ERR_ADDRESS, nullptr);
        }
        start = end + 1;
    }
    if (count == 0) return fail("FILE_CheckRecipients", __LINE__, FILE_ERR_ADDRESS, nullptr);
    return 0;
}

int FILE_DownloadName(std::string *path) {
    // The previous download goes first, even if no new file can be made afterwards. FILE_DOWN is
    // not changed here: the caller stores the new path once the file has its content.
    const char *old = LOG_GetString(DOWN);
    if (old[0] != 0) BIO_Delete(old);
    // A name nobody can guess or reuse: the random name of a private temporary file, with the
    // extension the web server serves as a page. link() fails rather than replace a file.
    std::string dir = tempDir();
    for (int attempt = 0; attempt < 3; ++attempt) {
        char *tmp = BIO_TmpFile(dir.c_str(), 1);
        if (tmp == nullptr) break;
        std::string reserved = tmp;
        MEM_Free(tmp);
        std::string name = std::string(UTI_StripExt(reserved.c_str())) + ".htm";
        // link() gives the reserved file a second name, so removing the first name leaves the same
        // private file under ".htm". If the name is taken, the reserved file is removed as well
        // and the next attempt draws another one.
        int made = link(reserved.c_str(), name.c_str());
        BIO_Delete(reserved.c_str());
        if (made == 0) {
            *path = name;
            return 0;
        }
    }
    return fail("FILE_DownloadName", __LINE__, FILE_ERR_WRITE, dir.c_str());
}

int FILE_Receive(const std::string &serverFile) {
    std::string path;
    int rc = FILE_DownloadName(&path);
    if (rc != 0) return rc;
    rc = COM_RecvFile(serverFile.c_str(), path.c_str(), 1);
    // A failed transfer leaves no file behind, and FILE_DOWN is stored only after a complete one.
    if (rc != 0) {
        BIO_Delete(path.c_str());
        return rc;
    }
    return LOG_PutString(DOWN, path.c_str());
}

size_t FILE_SplitHeader(const std::string &text, std::string *extension) {
    extension->clear();
    size_t at = 0;
    // Near the end of the text compare() sees fewer than five characters and reports a difference,
    // so a short rest ends the header. For "## - EXECUTE RTF", LF, "## - PLAIN", LF the offset
    // returned is 17 + 11 = 28 and the extension is "rtf".
    while (at < text.size() && text.compare(at, 5, "## - ") == 0) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at + 5, 8, "EXECUTE ") == 0) {
            std::string ext;
            // Takes four characters at most, so "HTML5" gives "html". A blank among them, as in
            // "RTF ", makes the extension unusable, and one found on an earlier line stays.
            for (size_t i = at + 13;
                 i < next && ext.size() < 4 && text[i] != '\r' && text[i] != '\n'; ++i)
                ext += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            // The extension becomes part of a path: letters and digits only.
            bool good = !ext.empty();
            for (char c : ext)
                if (std::isalnum(static_cast<unsigned char>(c)) == 0) good = false;
            if (good) *extension = ext;
        }
        at = next;
    }
    return at;
}

int FILE_StripHeader(const std::string &path) {
    int64_t size = BIO_GetLength(path.c_str());
    BioFile in;
    BIO_Init(&in);
    // The size is tested before the file is opened. The upper bound also keeps the casts to int
    // below within range.
    if (size < 0 || size > FILE_PRINT_MAX || BIO_Open(&in, path.c_str(), 'I', 'B') != 0)
        return fail("FILE_StripHeader", __LINE__, FILE_ERR_OPEN, path.c_str());
    std::string text(static_cast<size_t>(size), '\0');
    bool read =
        size == 0 || BIO_Read(&in, text.data(), static_cast<int>(size)) == static_cast<int>(size);
    BIO_Close(&in);
    if (!read) return fail("FILE_StripHeader", __LINE__, FILE_ERR_OPEN, path.c_str());
    std::string extension;
    size_t body = FILE_SplitHeader(text, &extension);
    // The content goes into a copy beside the original, "ab.htm" to "ab.htmx", so the original
    // stays whole until the rename.
    std::string copyName = path + "x";
    if (!writeText(copyName, text.substr(body))) {
        BIO_Delete(copyName.c_str());
        return fail("FILE_StripHeader", __LINE__, FILE_ERR_OPEN, copyName.c_str());
    }
    if (extension.empty()) {
        if (BIO_Rename(copyName.c_str(), path.c_str()) != 0)
            return fail("FILE_StripHeader", __LINE__, FILE_ERR_OPEN, path.c_str());
        return 0;
    }
    std::string target = std::string(UTI_StripExt(path.c_str())) + "." + extension;
    if (BIO_Rename(copyName.c_str(), target.c_str()) != 0)
        return fail("FILE_StripHeader", __LINE__, FILE_ERR_OPEN, target.c_str());
    // With the extension "htm" target and path are the same file and the rename has already
    // replaced it; deleting it then would remove the result.
    if (target != path) BIO_Delete(path.c_str());
    return LOG_PutString(DOWN, target.c_str());
}

namespace {

int offerDownload() {
    int rc = FILE_StripHeader(LOG_GetString(DOWN));
    if (rc != 0) return rc;
    // FILE_DOWN is read again because stripping the header may have given the file another
    // extension.
    std::string name = UTI_Basename(LOG_GetString(DOWN));
    std::string link = TXT_Get(213);
    if (link.empty()) return WWW_AddContent(3000, name.c_str());
    int count = FRM_CheckForm(link.c_str());
    if (count < 1 || count > 3) return fail("FILE_OfferDownload", __LINE__, FILE_ERR_TEXT, "213");
    std::string text;
    size_t at = 0, p;
    // Each "%s" gets the same file name: "Get %s (%s)" with a1.rtf becomes "Get a1.rtf (a1.rtf)".
    // The search goes on behind the placeholder in the template, so the inserted name is never
    // scanned itself.
    while ((p = link.find("%s", at)) != std::string::npos) {
        text += link.substr(at, p - at) + name;
        at = p + 2;
    }
    text += link.substr(at);
    return WWW_AddSubstContent(3000, text.c_str());
}

int writeCover(const std::string &head, std::string *path) {
    // A cover file the session already has is overwritten; a new temporary one is made only for
    // the first head text.
    std::string file = LOG_GetString(COVER);
    if (file.empty()) {
        char *tmp = BIO_TmpFile(tempDir().c_str(), 1);
        if (tmp == nullptr) return fail("FILE_WriteCover", __LINE__, FILE_ERR_COVER, nullptr);
        file = tmp;
        MEM_Free(tmp);
    }
    if (!writeText(file, "## - PLAIN\n\n" + head + "\n"))
        return fail("FILE_WriteCover", __LINE__, FILE_ERR_COVER, file.c_str());
    int rc = LOG_PutString(COVER, file.c_str());
    if (rc != 0) return rc;
    *path = file;
    return 0;
}

} // namespace

int FILE_MailCover(std::string *path) {
    // With HideParams set the head text is empty, so the library's own cover file is taken.
    std::string head = headText();
    // Only a blank or control character in front selects the configured cover: a head text
    // that begins with a non-ASCII letter is text like any other.
    if (head.empty() || static_cast<unsigned char>(head[0]) < 33) {
        std::string cover = WWW_LibConfig("MailCover", WWW_Language(nullptr));
        if (cover.empty()) return fail("FILE_MailCover", __LINE__, FILE_ERR_COVER, nullptr);
        *path = cover;
        return 0;
    }
    return writeCover(head, path);
}

namespace {

// The mail of a printout: 0 sent, 1 the login page was written instead, else the failure.
int mailPrint(const std::string &file, const std::string &address) {
    // No open relay: only a logged-in patron mails unless the library says otherwise.
    const char *valid = PAR_GetString(PAR_MAINSET, "MailAuth", "ValidUser");
    // An unset ValidUser demands the login too; only a value that begins with something other than
    // Y lifts it.
    if (valid[0] == 0 || yes(valid)) {
        int rc = BOR_LoginGate();
        // The gate answers 0 when it has written the login page. Passing that on as 0 would read
        // as "sent", hence the 1; a positive answer lets the mail go on.
        if (rc == 0) return 1;
        if (rc < 0) return rc;
    }
    // The cut comes before the check, so the string that is checked is exactly the one handed to
    // the mail.
    std::string to = address.substr(0, 255);
    int rc = FILE_CheckRecipients(to);
    if (rc != 0) return rc;
    std::string title = subject(hideParams(), 255);
    std::string cover;
    if ((rc = FILE_MailCover(&cover)) != 0) return rc;
    // The sender is always the library: an address from the form is never the sender.
    return mailResult(
        MAIL_SendMail(mailFrom().c_str(), to.c_str(), title.c_str(), cover.c_str(), file.c_str()));
}

} // namespace

int FILE_SaveOrMail(const std::string &serverFile) {
    int rc = FILE_Receive(serverFile);
    if (rc != 0) return rc;
    std::string email = pair("EMAIL");
    if (!email.empty()) {
        // The fetched file is attached with its "## - " lines in place; offerDownload alone strips
        // them.
        rc = mailPrint(LOG_GetString(DOWN), email);
        if (rc == 0) PAC_MsgOut(167);
        // The login page is a complete answer to the request, so 1 becomes success, but without
        // the message of a sent mail.
        return rc == 1 ? 0 : rc;
    }
    rc = offerDownload();
    if (rc == 0) PAC_MsgOut(168);
    return rc;
}

int FILE_ShortMail() {
    OwnedList ids;
    int rc = DBA_C9002(0, "LIST", &ids.list);
    if (rc != 0) return rc;
    std::string format = pair("FORMAT");
    if (format.empty()) return fail("FILE_ShortMail", __LINE__, FILE_ERR_NULL, "FORMAT");
    std::string file;
    if ((rc = DBA_C1013_List(format.c_str(), headText().c_str(), &ids.list, &file)) != 0) return rc;
    return FILE_SaveOrMail(file);
}

int FILE_ShortMailHandler() {
    // Only 1 goes on to the printing. Any other value, 0 included, is returned as the result of
    // the request.
    int rc = PAC_CheckSelection(1);
    if (rc != 1) return rc;
    return FILE_ShortMail();
}

int FILE_FullMail() {
    std::string format = pair("FORMAT");
    if (format.empty()) return fail("FILE_FullMail", __LINE__, FILE_ERR_NULL, "FORMAT");
    // A missing or non-numeric IDN converts to 0 and is refused below.
    long idn = std::strtol(pair("IDN").c_str(), nullptr, 10);
    if (idn == 0) return fail("FILE_FullMail", __LINE__, FILE_ERR_NULL, "IDN");
    // DBA_C1013_Record is not passed a number, so the record must be set in the shared state
    // before the call.
    G_PAC.recordNumber = idn;
    std::string file;
    int rc = DBA_C1013_Record(format.c_str(), headText().c_str(), &file);
    if (rc != 0) return rc;
    return FILE_SaveOrMail(file);
}

int FILE_SendMail() {
    std::string path;
    std::string message = pair("MESSAGE"), name = pair("NAME"), email = pair("EMAIL");
    if (message.empty()) return fail("FILE_SendMail", __LINE__, FILE_ERR_EMPTY, "MESSAGE");
    if (!email.empty() && !FILE_PlainAddress(email))
        return fail("FILE_SendMail", __LINE__, FILE_ERR_ADDRESS, nullptr);
    int rc = FILE_DownloadName(&path);
    if (rc != 0) return rc;
    std::string text = "## - PLAIN\n\n";
    if (!name.empty()) text += "=== NAME ===\n" + name + "\n\n";
    // The typed address is the patron's word in the text, never the mail's sender.
    if (!email.empty()) text += "=== EMAIL ===\n" + email + "\n\n";
    text += "=== MESSAGE ===\n" + message + "\n";
    if (!writeText(path, text))
        return fail("FILE_SendMail", __LINE__, FILE_ERR_WRITE, path.c_str());
    if ((rc = LOG_PutString(DOWN, path.c_str())) != 0) return rc;
    // By now the message is written and stored as FILE_DOWN; without a typed address the request
    // ends here and no mail goes out.
    if (email.empty()) return fail("FILE_SendMail", __LINE__, FILE_ERR_EMPTY, "EMAIL");
    // The typed subject counts here whatever HideParams says, since that setting is not asked for
    // feedback.
    std::string title = subject(false, 254);
    std::string library = mailFrom();
    rc = mailResult(
        MAIL_SendMail(library.c_str(), library.c_str(), title.c_str(), path.c_str(), nullptr));
    if (rc == 0) PAC_MsgOut(167);
    return rc;
}

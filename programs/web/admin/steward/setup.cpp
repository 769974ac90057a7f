// Configuration files through the session's working copy, and Server's setup parameter blocks.
#include "programs/web/admin/steward/setup.h"

#include <openssl/evp.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/uti.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"

namespace {

// Edits configuration files through a working copy of the session and sends batch commands for
// Server's parameter blocks. SETUP_OpenTable reads a file into openSet, the get, put and delete
// calls work on that set, SETUP_WriteTable saves it to the working copy, and SETUP_WriteFile puts
// the copy over the live file. The open set belongs to the process, while the copy's path and the
// live file's hash are session variables that link one run to the next. The PSUP_ calls share the
// record DBA_Batch, whose reply either stays for the caller or is freed.
constexpr const char *MODULE = "wad_setup";

struct SetupFile {
    int identifier;
    const char *variable; // the session variable of the working copy's path
    const char *live;
};
// The closing row's negative identifier ends the search in findRow, so real rows need identifiers
// from 0 up.
constexpr SetupFile FILES[] = {
    {SETUP_CONFIG, "FILE_CONFIG", "../etc/korvella.cfg"},
    {SETUP_FARLINK, "FILE_CONFIG", "../etc/farlink.cfg"},
    {-1, nullptr, nullptr},
};

// -1 means that no set is open.
ParamSet openSet = -1;
char cutBuffer[PSUP_LINE_MAX + 1];

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

const SetupFile *findRow(int identifier) {
    for (const SetupFile *f = FILES; f->identifier >= 0; ++f)
        if (f->identifier == identifier) return f;
    return nullptr;
}

// The session variable that keeps the live file's hash beside the working copy's path.
std::string hashVariable(const SetupFile &row) { return std::string(row.variable) + "_HASH"; }

// Hex SHA-256 of the file's content; "" when it cannot be read.
std::string fileHash(const char *path) {
    // An empty file still has a hash of 64 digits, so "" stands for failure alone.
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return "";
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    char chunk[4096];
    size_t n;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) ok = EVP_DigestUpdate(ctx, chunk, n) == 1;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, so a
    // partly read file never yields a hash.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ok = ok && EVP_DigestFinal_ex(ctx, digest, &len) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return "";
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < len; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

// A copy result of BIO_Copy mapped to the page's error, recorded with the file it concerns.
int copyFailure(int rc, const SetupFile &row, const char *working) {
    // The parameter working is the source named for -1. When the backup fails, SETUP_WriteFile
    // passes the live file there, since that was being copied.
    switch (rc) {
    case -1: return record("SETUP_WriteFile", SETUP_ERR_OPEN, working);
    case -2: return record("SETUP_WriteFile", SETUP_ERR_OPEN, row.live);
    case -3: return record("SETUP_WriteFile", SETUP_ERR_COPYRD, row.live);
    default: return record("SETUP_WriteFile", SETUP_ERR_COPY, row.live); // -4, -5, -6
    }
}

// "NAME=" and the value in double quotes, inner quotes doubled.
std::string quoted(const char *name, const char *value) {
    // The leading blank lets the parts be joined directly: ENTRY with the value a"b becomes
    // ENTRY="a""b" after a blank. A null value gives an empty pair of quotes.
    std::string r = std::string(" ") + name + "=\"";
    for (const char *p = value != nullptr ? value : ""; *p != 0; ++p) {
        if (*p == '"') r += '"';
        r += *p;
    }
    return r + "\"";
}

// The command line of a block: the command, SUBLIB (empty for the block SUBLIB, else the
// session's, else [Sublibs] Default) and BLOCK, and ENTRY when given; "" when it does not fit.
std::string blockLine(const char *command, const char *block, const char *entry = nullptr) {
    const char *sublib = "";
    // A null block is treated like any other than SUBLIB and gets the session's sub-library.
    if (block == nullptr || std::strcmp(block, "SUBLIB") != 0) {
        sublib = LOG_GetString("SUBLIB");
        if (sublib[0] == 0) sublib = PAR_GetString(PAR_MAINSET, "Sublibs", "Default");
    }
    std::string line = std::string(command) + quoted("SUBLIB", sublib) + quoted("BLOCK", block);
    if (entry != nullptr) line += quoted("ENTRY", entry);
    // The limit applies to the finished line, doubled quotes included. SETUP_GET for the block
    // SUBLIB takes 9 + 10 + 15 = 34 of the 103 characters.
    return line.size() <= PSUP_LINE_MAX ? line : "";
}

int sendBlock(const char *function, const char *command, const char *block, const char *entry, bool keep) {
    std::string line = blockLine(command, block, entry);
    // Checked before DBA_Clear, so a refused command leaves the run's record as it was.
    if (line.empty()) return record(function, SETUP_ERR_NAME, entry != nullptr ? entry : block);
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), line.c_str());
    // Runs whatever rc is, so a failed command leaves no reply behind either.
    if (!keep) MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

// Text from p on as a value: leading "=" and blanks passed over, up to the next "," or the end.
const char *cutFrom(const char *p) {
    while (*p == '=' || *p == ' ') ++p;
    // Stopping at PSUP_LINE_MAX leaves the buffer's last byte for the terminator. From "= 12,B=3"
    // the value is "12"; quotes have no meaning here, so a comma inside them ends the value too.
    size_t n = 0;
    while (p[n] != 0 && p[n] != ',' && n < PSUP_LINE_MAX) ++n;
    std::memcpy(cutBuffer, p, n);
    cutBuffer[n] = 0;
    return cutBuffer;
}

} // namespace

int SETUP_OpenTable(int identifier) {
    // Freed before any check, so after a failed open no set is held, rather than the one of an
    // earlier file.
    SETUP_FreeTable(0);
    const SetupFile *row = findRow(identifier);
    if (row == nullptr) return record("SETUP_OpenTable", SETUP_ERR_ROW, nullptr);
    const char *working = LOG_GetString(row->variable);
    const char *path = working[0] != 0 ? working : row->live;
    if (path[0] == 0) return record("SETUP_OpenTable", SETUP_ERR_ROW, row->live);
    int set = PAR_ReadFile(path, 0);
    if (set < 0) return record("SETUP_OpenTable", SETUP_ERR_READ, path);
    openSet = set;
    return 0;
}

int SETUP_WriteTable(int identifier) {
    const SetupFile *row = findRow(identifier);
    if (row == nullptr) return record("SETUP_WriteTable", SETUP_ERR_ROW, nullptr);
    std::string target = LOG_GetString(row->variable);
    bool first = target.empty();
    if (first) {
        // The live file's state the copy starts from: a send checks it is still that.
        std::string hash = fileHash(row->live);
        char *name = BIO_TmpFile(PAR_GetString(PAR_MAINSET, "Directories", "Temp"), 1);
        if (name == nullptr || hash.empty()) {
            MEM_Free(name);
            return record("SETUP_WriteTable", SETUP_ERR_WRITE, hash.empty() ? row->live : "Temp");
        }
        target = name;
        MEM_Free(name);
        if (LOG_PutString(hashVariable(*row).c_str(), hash.c_str()) != 0)
            return record("SETUP_WriteTable", SETUP_ERR_WRITE, target.c_str());
    }
    if (openSet < 0 || PAR_WriteFile(openSet, target.c_str()) != 0)
        return record("SETUP_WriteTable", SETUP_ERR_WRITE, target.c_str());
    // The path is stored only once the copy has been written. If writing fails, the session still
    // has no working copy, and the next write starts again with a new hash and file.
    if (first && LOG_PutString(row->variable, target.c_str()) != 0)
        return record("SETUP_WriteTable", SETUP_ERR_WRITE, target.c_str());
    return 0;
}

int SETUP_WriteFile(int identifier) {
    const SetupFile *row = findRow(identifier);
    if (row == nullptr) return record("SETUP_WriteFile", SETUP_ERR_ROW, nullptr);
    std::string working = LOG_GetString(row->variable);
    if (working.empty()) return 0;
    // Another session's send or a hand edit since the copy was made is not overwritten.
    std::string kept = LOG_GetString(hashVariable(*row).c_str());
    // The test for an empty hash is needed on its own: fileHash gives "" for an unreadable live
    // file, and two empty strings would compare equal.
    if (kept.empty() || fileHash(row->live) != kept)
        return record("SETUP_WriteFile", SETUP_ERR_CHANGED, row->live);
    // The backup has to succeed before the live file is touched; any failure ends the send here.
    int rc = UTI_FileBackup(row->live, PAR_GetString(PAR_MAINSET, "Directories", "Backup"));
    if (rc != 0) return copyFailure(rc, *row, row->live);
    rc = BIO_Copy(working.c_str(), row->live);
    if (rc != 0) return copyFailure(rc, *row, working.c_str());
    // Later edits of the session go on from what the live file now holds.
    LOG_PutString(hashVariable(*row).c_str(), fileHash(row->live).c_str());
    return 0;
}

const char *SETUP_GetString(const char *section, const char *key) {
    return openSet < 0 ? "" : PAR_GetString(openSet, section, key);
}

int SETUP_PutParm(const char *section, const char *key, const char *value) {
    return PAR_PutParm(openSet, section, key, value);
}

int SETUP_DelParm(const char *section, const char *key) {
    if (key == nullptr) return 0; // a key, never the section
    return PAR_DelParm(openSet, section, key, 1);
}

// The null key makes PAR_DelParm take the whole section, which is why SETUP_DelParm returns early
// when its key is null.
int SETUP_DelBlock(const char *section) { return PAR_DelParm(openSet, section, nullptr, 0); }

int SETUP_GetList(ParamList *list, const char *section) {
    list->section = section;
    if (openSet < 0 || PAR_GetList(openSet, list) != 0)
        return record("SETUP_GetList", SETUP_ERR_ROW, section != nullptr ? section : "");
    return 0;
}

// Passing value through lets a caller free the set and return its result in one statement. With
// openSet reset, a second call frees nothing.
int SETUP_FreeTable(int value) {
    if (openSet >= 0) PAR_FreeMem(openSet);
    openSet = -1;
    return value;
}

int PSUP_GetList(const char *block) { return sendBlock("PSUP_GetList", "SETUP_GET", block, nullptr, true); }

// A null entry is sent as an empty ENTRY, because sendBlock leaves the parameter out altogether
// for null, as PSUP_DelBlock wants it.
int PSUP_DelParm(const char *block, const char *entry) {
    return sendBlock("PSUP_DelParm", "SETUP_DEL", block, entry != nullptr ? entry : "", false);
}

int PSUP_DelBlock(const char *block) { return sendBlock("PSUP_DelBlock", "SETUP_DLB", block, nullptr, false); }

void PSUP_InitList() { DBA_Clear(); }

// The collected pairs lie in the record's reply, so this does not go through sendBlock, whose
// DBA_Clear would drop them before sending. For the same reason PSUP_InitList belongs before the
// collecting, not after it.
int PSUP_WriteList(const char *block) {
    int rc = 0;
    if (DBA_Batch().reply.data != nullptr && DBA_Batch().reply.length > 0) {
        std::string line = blockLine("SETUP_PUT", block);
        if (line.empty()) rc = record("PSUP_WriteList", SETUP_ERR_NAME, block);
        else rc = DBA_C9010(&DBA_Batch(), line.c_str());
    }
    // Reached on every path, so the pairs are gone even when the line was refused or the call
    // failed; a retry must collect them again.
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int PSUP_Load(const char *block) { return sendBlock("PSUP_Load", "SETUP_LOD", block, nullptr, true); }

std::string PSUP_EntryName(const char *posted) {
    std::string out;
    for (const char *p = posted != nullptr ? posted : ""; *p != 0; ++p) {
        // A "%" without two hex digits after it is copied as it is. The tests run left to right,
        // so at the end of the text p[2] is not read once p[1] is the terminator.
        if (p[0] == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) && std::isxdigit(static_cast<unsigned char>(p[2]))) {
            char hex[3] = {p[1], p[2], 0};
            out += static_cast<char>(std::strtol(hex, nullptr, 16));
            // Together with the loop's own step this passes all three characters, so decoded
            // output is not decoded again: "%2523" becomes "%23", not "#".
            p += 2;
        } else {
            out += *p;
        }
    }
    return out;
}

// Walks the items from comma to comma. For "INFO=x,TEXT=y" and the name "text", the first item
// does not match, p moves behind the comma, and cutFrom starts at the second "=" and returns "y".
const char *PSUP_CutValue(const char *text, const char *name) {
    cutBuffer[0] = 0;
    if (text == nullptr) return cutBuffer;
    if (name == nullptr) return cutFrom(text);
    for (const char *p = text; *p != 0;) {
        while (*p == ' ' || *p == ',') ++p;
        if (*p == 0) break;
        const char *eq = std::strchr(p, '=');
        const char *comma = std::strchr(p, ',');
        if (eq == nullptr) break;
        // In "A,B=1" the first "=" lies behind the comma, so the item A has no value and is passed
        // over instead of being read as the name "A,B".
        if (comma == nullptr || eq < comma) {
            size_t n = static_cast<size_t>(eq - p);
            // The lengths must agree because strncasecmp looks at n characters only; without that,
            // the item TEXT would answer to the name TEXTS. A blank before "=" counts as part of
            // the item's name, so "A =1" is not found as A.
            if (n <= 59 && n == std::strlen(name) && strncasecmp(p, name, n) == 0) return cutFrom(eq);
        }
        if (comma == nullptr) break;
        p = comma + 1;
    }
    cutBuffer[0] = 0;
    return cutBuffer;
}

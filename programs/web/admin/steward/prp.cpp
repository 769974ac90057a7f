// Select lists of GET_INFO replies and message texts, and the protocol and page links.
#include "programs/web/admin/steward/prp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/catalogue/frm.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_prp";

// Hands the code back so that a failing caller can record the error and return it in one
// statement.
int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

// A null text becomes an empty one, so an option may be built without a value or label.
std::string escaped(const char *text) {
    return WWW_Escape(text != nullptr ? text : "", WWW_HTML_TEXT);
}

// The options in the shared accumulated text, put into a slot at the end when it holds any.
struct OptionList {
    const char *text = nullptr;
    // Length of the accumulated text in bytes; FRM_Concat updates it with each option, and 0 after
    // an append means that the append failed.
    uint32_t length = 0;
    // Options appended successfully so far. It decides whether the next append starts a new text
    // and whether put has anything to fill in.
    int count = 0;
    int add(bool selected, const char *value, const char *label) {
        char *option = nullptr;
        int rc = PRP_Option(&option, selected ? 217 : 216, value, label);
        if (rc != 0) return rc;
        if (count == 0) length = 0; // a new accumulated text
        FRM_Concat(&text, option, &length);
        // The appended option is no longer needed, and PRP_Option leaves freeing it to its caller;
        // it goes before the check so that the error path frees it too.
        MEM_Free(option);
        if (length == 0) return record("PRP_Option", PRP_ERR_MEMORY, nullptr);
        ++count;
        return 0;
    }
    int put(int slot) {
        if (count == 0 || text == nullptr) return 0;
        // Takes exactly length bytes and ends them with a zero, as the slot call wants a C string.
        std::string whole(text, length);
        return WWW_AddSubstContent(slot, whole.c_str());
    }
};

// An empty or null current matches nothing; without that test a comparison over zero characters
// would select every option. With current "AB" both "AB" and "ABC" match.
bool beginsWith(const char *text, const char *current) {
    return current != nullptr && current[0] != 0 && std::strncmp(text, current, std::strlen(current)) == 0;
}

// The GET_INFO lines, each handed to take (name, value) until it returns an error.
template <typename Take>
int eachInfoLine(const char *command, Take take) {
    DBA_Clear();
    int rc = DBA_C9010(&DBA_Batch(), command);
    if (rc != 0) return rc;
    const char *name = nullptr, *value = nullptr;
    int position = 0;
    while (FRM_GetNextReply(&name, &value, &position) == 0) {
        std::string n = name, v = value; // the readers' buffers are overwritten below
        rc = take(n, v);
        // An error from take ends the reading but not the function: the reply is still freed
        // below, then the error is returned.
        if (rc != 0) break;
    }
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

// A value for the command line between double quotes, inner quotes doubled.
std::string quoted(const char *value) {
    std::string r = "\"";
    for (const char *p = value; *p != 0; ++p) {
        r += *p;
        if (*p == '"') r += '"';
    }
    return r + "\"";
}

} // namespace

int PRP_Option(char **option, int text, const char *value, const char *label) {
    *option = nullptr;
    std::string format = TXT_Get(text);
    if (format.empty()) return record("PRP_Option", PRP_ERR_NOTEXT, std::to_string(text).c_str());
    std::string l = escaped(label);
    // The substitution below fills the first "%s" with the value and any other with the label, so
    // any count but two is refused here.
    if (FRM_CheckForm(format.c_str()) != 2) return record("PRP_Option", PRP_ERR_FORMAT, format.c_str());
    std::string v = escaped(value);
    std::string out;
    // Counts the "%s" already filled. The format is walked once and inserted text is not scanned
    // again, so a "%s" within a value or label stays as it is. With value 7 and label Main, "%s:
    // %s" gives "7: Main".
    int used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            out += used++ == 0 ? v : l;
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    // One byte more than the text, for the terminating zero that is copied along.
    char *copy = static_cast<char *>(MEM_Alloc(out.size() + 1));
    if (copy == nullptr) return record("PRP_Option", PRP_ERR_MEMORY, nullptr);
    std::memcpy(copy, out.c_str(), out.size() + 1);
    *option = copy;
    return 0;
}

int PRP_SelPool(int slot) {
    OptionList list;
    char letter = LOG_GetString("POOL")[0];
    int rc = eachInfoLine("GET_INFO", [&](const std::string &name, const std::string &value) {
        // Past this test the value has at least one character, so reading its letter and starting
        // the label one character later stay within the text. An entry "Amain" gives the label
        // "main".
        if (name != "POOL" || value.empty()) return 0;
        return list.add(value[0] == letter, value.c_str(), value.c_str() + 1);
    });
    // Options built before an error still reach the slot, and the reading's error takes precedence
    // over that of filling it. If the command itself failed, the list is empty and put does
    // nothing.
    int put = list.put(slot);
    return rc != 0 ? rc : put;
}

int PRP_SelFile(int slot) {
    OptionList list;
    std::string current = std::string(LOG_GetString("EXTF")).substr(0, 3);
    int rc = eachInfoLine("GET_INFO", [&](const std::string &name, const std::string &value) {
        if (name != "FILE") return 0;
        std::string code = value.substr(0, 3);
        std::string label = value.size() > 3 ? value.substr(3) : "";
        // The test for an empty current keeps an entry with an empty code from being selected when
        // the session has no EXTF.
        return list.add(!current.empty() && code == current, code.c_str(), label.c_str());
    });
    int put = list.put(slot);
    return rc != 0 ? rc : put;
}

int PRP_SelInfo(const char *what, const char *type, const char *current, int slot) {
    std::string command = "GET_INFO WHAT=" + quoted(what != nullptr ? what : "");
    if (type != nullptr && type[0] != 0) command += " TYPE=" + quoted(type);
    // Measured after quoting, so the added and doubled quotes count towards the limit; a command
    // of exactly PRP_INFO_MAX characters still passes.
    if (command.size() > PRP_INFO_MAX) return record("PRP_SelInfo", PRP_ERR_LONG, what);
    OptionList list;
    int rc = eachInfoLine(command.c_str(), [&](const std::string &name, const std::string &value) {
        return list.add(beginsWith(name.c_str(), current), name.c_str(), value.c_str());
    });
    int put = list.put(slot);
    return rc != 0 ? rc : put;
}

int PRP_SelTable(const char *table, const char *current, int slot) { return PRP_SelInfo(table, nullptr, current, slot); }

int PRP_SelIndexTable(const char *type, const char *current, int slot) {
    return PRP_SelInfo("INDEXES", type, current, slot);
}

int PRP_SelLinkAspects(long set, long number, int slot) {
    char command[PRP_INFO_MAX];
    // Fits with room to spare: the fixed text has 35 characters and each 64-bit number at most 20,
    // 75 in all.
    std::snprintf(command, sizeof command, "GET_INFO WHAT=RECLINKS SET=%ld NUMBER=%ld", set, number);
    OptionList list;
    int rc = eachInfoLine(command, [&](const std::string &name, const std::string &value) {
        return list.add(false, name.c_str(), value.c_str());
    });
    int put = list.put(slot);
    return rc != 0 ? rc : put;
}

int PRP_NextEntry(const char *list, char **value, char **label, size_t *position) {
    // The returned pointers lead into these two strings and hold only until the next call, which
    // overwrites them; a caller that keeps a value must copy it.
    static std::string v, l;
    size_t length = std::strlen(list);
    if (*position >= length) return 0;
    // The entry ends at the next backslash or at the end of the list. In "A=x\B=y" the first call
    // takes "A=x" and moves the position to 4, the second takes "B=y" and moves it to 7, the
    // length, where the next call returns 0. A backslash at the very end adds no further entry.
    size_t end = std::strcspn(list + *position, "\\") + *position;
    std::string entry(list + *position, end - *position);
    *position = end < length ? end + 1 : end;
    // With several "=" the part between the first and the last is dropped: "A=B=C" gives value "A"
    // and label "C".
    size_t first = entry.find('='), last = entry.rfind('=');
    v = first == std::string::npos ? entry : entry.substr(0, first);
    l = first == std::string::npos ? "" : entry.substr(last + 1);
    *value = v.data();
    *label = l.data();
    return 1;
}

int PRP_Listbox(int text, const char *current, int slot) {
    // Kept as a copy, because each option built in the loop calls TXT_Get again while the position
    // still counts within this text.
    std::string entries = TXT_Get(text);
    if (entries.empty()) return record("PRP_Listbox", PRP_ERR_NOTEXT, std::to_string(text).c_str());
    OptionList list;
    char *value = nullptr, *label = nullptr;
    size_t position = 0;
    while (PRP_NextEntry(entries.c_str(), &value, &label, &position) == 1) {
        std::string v = value, l = label;
        int rc = list.add(beginsWith(v.c_str(), current), v.c_str(), l.c_str());
        // Unlike the lists read from GET_INFO, an error here leaves the slot unfilled, even if
        // some options were already built.
        if (rc != 0) return rc;
    }
    return list.put(slot);
}

int PRP_ZTargets(const char *, int) {
    // Seam: the section list of the configuration being edited comes from the setup files,
    // which are not built yet; as for a section list that cannot be had, nothing is filled.
    std::fputs("steward: PRP_ZTargets: no section list yet (setup files not built); no targets offered\n", stderr);
    return 0;
}

int PRP_MakeProtLink(int slot) {
    long job = LOG_GetLong("JOBNO");
    return job != 0 ? PRP_MakePageLink(205, job, slot) : 0;
}

int PRP_MakePageLink(int text, long number, int slot) {
    std::string format = TXT_Get(text);
    // A missing text means that no link is wanted: the slot stays as it is and no error is
    // recorded, unlike in PRP_Option.
    if (format.empty()) return 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only "%ld", "%d" and "%%" are replaced, each time they occur; any other "%", also one at
        // the end, is copied as it stands. With number 12, "job=%ld" gives "job=12".
        if (format[i] == '%' && format.compare(i, 3, "%ld") == 0) {
            out += std::to_string(number);
            // Two characters here and one by the loop itself skip the three of "%ld"; the shorter
            // forms below need one less.
            i += 2;
        } else if (format[i] == '%' && format.compare(i, 2, "%d") == 0) {
            out += std::to_string(number);
            i += 1;
        } else if (format[i] == '%' && format.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 1;
        } else {
            out += format[i];
        }
    }
    return WWW_AddSubstContent(slot, out.c_str());
}

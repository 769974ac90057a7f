// Library and language of the run, the content slots and the mobile decision.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <regex.h>
#include <string>

#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

namespace {

char languageBuffer[256];
char libraryBuffer[6];
char longnameBuffer[200];
char prefixBuffer[256];

struct ContentSlot {
    int number;
    std::string text; // empty: no text
    int translate;
};
// Holds at most one slot per number, as setSlot replaces one that is there. WWW_GetContent hands
// out pointers into these texts, valid until the slot is set again or freed.
std::list<ContentSlot> slots;

enum class Mobile { Unknown, Yes, No };
Mobile mobile = Mobile::Unknown;

int setSlot(int n, const char *text, int translate) {
    try {
        for (ContentSlot &s : slots) {
            if (s.number == n) {
                // A null text empties the slot; WWW_GetContent then gives null, as for a slot that
                // was not set.
                s.text = text ? text : "";
                s.translate = translate;
                return 0;
            }
        }
        slots.push_back({n, text ? text : "", translate});
    } catch (...) {
        ERR_Appl(__FILE__, "WWW_AddContent", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

const ContentSlot *findSlot(int n) {
    for (const ContentSlot &s : slots)
        if (s.number == n) return &s;
    return nullptr;
}

bool agentMatches(const char *agent) {
    ParamList list;
    list.section = "Mobiles";
    bool match = false;
    if (PAR_GetList(PAR_MAINSET, &list) != 0) return false;
    for (ParamEntry *e = list.first; e != nullptr && !match; e = e->next) {
        if (STR_CmpNoCase(e->name, "Agent") != 0 || e->value == nullptr) continue;
        regex_t re;
        // A pattern that does not compile is passed over and the later ones are still tried;
        // regfree is due only after a successful regcomp.
        if (regcomp(&re, e->value, REG_EXTENDED | REG_NOSUB) != 0) continue;
        match = regexec(&re, agent, 0, nullptr, 0) == 0;
        regfree(&re);
    }
    PAR_FreeList(&list);
    return match;
}

} // namespace

// ---- Library and language ----

const char *WWW_Language(const char *prefix) {
    std::string code = LOG_GetString("LANGUAGE");
    if (code.empty()) code = PAR_GetString(PAR_MAINSET, "WebApp", "Application");
    // Only the code is folded, not the prefix: "Names" with "GER" gives "Namesger". The unsigned
    // cast is needed because tolower is undefined for most negative values.
    for (char &c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string out = prefix ? std::string(prefix) + code : code;
    STR_nCopy(languageBuffer, out.c_str(), sizeof languageBuffer);
    return languageBuffer;
}

const char *WWW_Library() {
    const char *pool = LOG_GetString("POOL");
    if (pool[0] == 0) pool = PAR_GetString(PAR_MAINSET, "Common", "Library");
    // The buffer is shared by all callers and filled again at each call, so a result has to be
    // copied to outlive a change of the session's library.
    std::snprintf(libraryBuffer, sizeof libraryBuffer, "%.5s", pool);
    return libraryBuffer;
}

const char *WWW_Longname(const char *code) {
    if (code == nullptr || code[0] == 0) return "";
    std::string section = WWW_Language("Names");
    std::string key = code;
    const char *name = PAR_GetString(PAR_MAINSET, section.c_str(), key.c_str());
    if (name[0] == 0) {
        STR_nCopy(longnameBuffer, key.c_str(), sizeof longnameBuffer);
        return longnameBuffer;
    }
    // One byte of the buffer is held back, which leaves 199 bytes for the converted name.
    int room = sizeof longnameBuffer - 1;
    TRL_IsoText(name, static_cast<int>(std::strlen(name)), longnameBuffer, &room);
    return longnameBuffer;
}

const char *WWW_LibPrefix(const char *name) {
    const char *lib = WWW_Library();
    if (name == nullptr) name = "";
    // Without a library the caller gets its own pointer back, otherwise the static buffer, which a
    // later call overwrites: library "ABC" and name "USERID" give "A_USERID".
    if (lib[0] == 0) return name;
    std::snprintf(prefixBuffer, sizeof prefixBuffer, "%c_%s", lib[0], name);
    return prefixBuffer;
}

const char *WWW_LibConfig(const char *section, const char *key) {
    const char *lib = WWW_Library();
    if (lib[0] != 0) {
        // For library "ABC" and section "Mail" the key is looked up in "MailA" first; an empty
        // value there counts as not set and falls through to "Mail".
        std::string own = std::string(section) + lib[0];
        const char *v = PAR_GetString(PAR_MAINSET, own.c_str(), key);
        if (v[0] != 0) return v;
    }
    return PAR_GetString(PAR_MAINSET, section, key);
}

// ---- Content slots ----

int WWW_AddContent(int n, const char *text) { return setSlot(n, text, 1); }

int WWW_AddRawContent(int n, const char *text) { return setSlot(n, text, 0); }

const char *WWW_GetContent(int n) {
    const ContentSlot *s = findSlot(n);
    return s == nullptr || s->text.empty() ? nullptr : s->text.c_str();
}

int WWW_ContentTranslated(int n) {
    const ContentSlot *s = findSlot(n);
    return s != nullptr && s->translate ? 1 : 0;
}

void *WWW_FreeContent(void *a) {
    slots.clear();
    return a;
}

// ---- Mobile clients ----

int WWW_IsMobile() {
    const char *force = LOG_GetString("FORCE_MOBILE");
    // The session value is looked at before the stored decision at each call, and replaces it; any
    // value not starting with "Y" means no.
    if (force[0] != 0) mobile = force[0] == 'Y' ? Mobile::Yes : Mobile::No;
    if (mobile != Mobile::Unknown) return mobile == Mobile::Yes ? 1 : 0;
    const char *agent = std::getenv("HTTP_USER_AGENT");
    // The result is stored even when the header is absent or nothing matches, so the patterns are
    // gone through at most once in a run.
    mobile = agent != nullptr && agent[0] != 0 && agentMatches(agent) ? Mobile::Yes : Mobile::No;
    return mobile == Mobile::Yes ? 1 : 0;
}

// The script store: 200 slots, each holding one read script in an arena of 4088-byte chunks,
// handed out by handle (slot number + 1) and shared by script name.
#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/script/record/scr_tree.h"

namespace {

constexpr size_t kChunk = 4088;
constexpr size_t kChunkHead = 8; // the link to the next older chunk

struct Slot {
    char *chunk = nullptr; // newest chunk; its first bytes link to the older one
    size_t used = 0;       // bytes used in the newest chunk
    Script script{};
    char name[SCR_NAME_LEN + 1] = "";
    int loaded = 0;
};

Slot g_slots[SCR_SLOTS];
Slot *g_current = nullptr; // the slot being read: the arena of SCR_Carve
char g_error[SCR_ERROR_LEN + 1];
int g_testLevel = 0;
int g_interactive = 0;

void freeArena(Slot &slot) {
    char *c = slot.chunk;
    while (c) {
        char *older;
        std::memcpy(&older, c, sizeof older);
        MEM_Free(c);
        c = older;
    }
    slot.chunk = nullptr;
    slot.used = 0;
}

void clearSlot(Slot &slot) {
    freeArena(slot);
    slot.script = Script{};
    slot.name[0] = 0;
    slot.loaded = 0;
}

int fail(ScriptFileRequest *req, int kind, const char *format, const char *arg) {
    char text[512];
    std::snprintf(text, sizeof text, format, arg ? arg : "");
    SCR_CopyCut(g_error, sizeof g_error, text);
    req->error_kind = kind;
    req->error = g_error;
    return -1;
}

int messageOfKind(int kind) {
    switch (kind) {
    case SCR_K_ARGUMENT:
        return SCR_E_ARGUMENT;
    case SCR_K_SYNTAX:
        return SCR_E_SYNTAX;
    case SCR_K_RESOURCES:
        return SCR_E_RESOURCES;
    case SCR_K_NOSCRIPT:
        return SCR_E_NOSCRIPT;
    case SCR_K_FILE:
        return SCR_E_FILE;
    default:
        return 0;
    }
}

bool validHandle(int handle) {
    return handle >= 1 && handle <= SCR_SLOTS;
}

} // namespace

// ---- Arena ----

void *SCR_Carve(size_t size) {
    if (g_current == nullptr) return nullptr;
    size = (size + 7) & ~size_t(7);
    Slot &s = *g_current;
    if (s.chunk == nullptr || s.used + size > kChunk) {
        // A piece larger than a chunk gets a chunk of its own size.
        size_t bytes = kChunkHead + size > kChunk ? kChunkHead + size : kChunk;
        char *c = static_cast<char *>(MEM_Alloc(bytes));
        if (c == nullptr) return nullptr;
        std::memcpy(c, &s.chunk, sizeof s.chunk);
        s.chunk = c;
        s.used = kChunkHead;
    }
    void *p = s.chunk + s.used;
    s.used += size;
    std::memset(p, 0, size);
    return p;
}

char *SCR_CarveText(const char *bytes, size_t n) {
    char *p = static_cast<char *>(SCR_Carve(n + 1));
    if (p == nullptr) return nullptr;
    if (n) std::memcpy(p, bytes, n);
    p[n] = 0;
    return p;
}

void SCR_CopyCut(char *out, size_t size, const char *text) {
    if (size == 0) return;
    size_t n = std::strlen(text);
    if (n >= size) {
        n = size - 1;
        // Do not leave a partial UTF-8 sequence at the cut.
        size_t k = n;
        while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
            --k;
        if (k < n && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n = k;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}

// ---- Slots ----

int SCR_Read(ScriptFileRequest *req) {
    if (req == nullptr) return -1;
    g_error[0] = 0;
    req->error_kind = 0;
    req->error = g_error;
    if (req->file == nullptr || req->file[0] == 0 || req->name == nullptr || req->name[0] == 0)
        return fail(req, SCR_K_ARGUMENT, "Parameter-Error", nullptr);
    char name[SCR_NAME_LEN + 1];
    SCR_CopyCut(name, sizeof name, req->name);
    Slot *slot = nullptr;
    for (Slot &s : g_slots)
        if (s.name[0] && STR_CmpNoCase(s.name, name) == 0) {
            slot = &s;
            break;
        }
    if (slot == nullptr)
        for (Slot &s : g_slots)
            if (!s.loaded) {
                slot = &s;
                break;
            }
    if (slot == nullptr) return fail(req, SCR_K_RESOURCES, "Too many open scripts", nullptr);
    const int handle = static_cast<int>(slot - g_slots) + 1;
    if (slot->loaded) {
        req->handle = handle;
        return 0;
    }
    clearSlot(*slot);
    g_current = slot;
    ParseFailure pf{};
    int rc = SCR_ParseFile(req->file, name, &slot->script, &pf);
    g_current = nullptr;
    if (rc == PARSE_OK) {
        std::memcpy(slot->name, name, sizeof name);
        slot->loaded = 1;
        req->handle = handle;
        return 0;
    }
    // A failed reading keeps the name (when the procedure was found) and no tree.
    freeArena(*slot);
    slot->script = Script{};
    if (rc != PARSE_FILE && rc != PARSE_NOTFOUND) std::memcpy(slot->name, name, sizeof name);
    char text[512];
    switch (rc) {
    case PARSE_FILE:
        return fail(req, SCR_K_FILE, "Cannot open file %s", req->file);
    case PARSE_NOTFOUND:
        return fail(req, SCR_K_NOSCRIPT, "Cannot find script %s", name);
    case PARSE_MEMORY:
        return fail(req, SCR_K_RESOURCES, "Not enough memory !", nullptr);
    case PARSE_MISSING:
        return fail(req, SCR_K_SYNTAX, "Missing procedure %s", pf.missing);
    case PARSE_NESTING:
        std::snprintf(text, sizeof text, "Script %s nested deeper than %d levels, line %ld", name,
                      pf.nesting, pf.line);
        return fail(req, SCR_K_RESOURCES, "%s", text);
    default:
        std::snprintf(text, sizeof text, "Syntax-Error in script %s, line %ld%s%s", name, pf.line,
                      pf.rest[0] ? " : " : "", pf.rest);
        return fail(req, SCR_K_SYNTAX, "%s", text);
    }
}

int SCR_ReadScript(ScriptFileRequest *req) {
    if (req == nullptr) return SCR_E_ARGUMENT;
    if (SCR_Read(req) == 0) return 0;
    std::printf("\nScript-Error [%d]: %s\n", req->error_kind, req->error ? req->error : "");
    return messageOfKind(req->error_kind);
}

int SCR_Free(ScriptFileRequest *req) {
    if (req == nullptr) return -1;
    g_error[0] = 0;
    req->error_kind = 0;
    req->error = g_error;
    if (!validHandle(req->handle))
        return fail(req, SCR_K_ARGUMENT, "Invalid Script-Handle", nullptr);
    clearSlot(g_slots[req->handle - 1]);
    return 0;
}

Script *SCR_GetScript(int handle) {
    if (!validHandle(handle) || !g_slots[handle - 1].loaded) return nullptr;
    return &g_slots[handle - 1].script;
}

void SCR_Close() {
    if (COMM.current_pool == nullptr) return;
    for (ApplDictScript *e = COMM.current_pool->scripts; e; e = e->next) {
        if (e->handle <= 0) continue;
        ScriptFileRequest req{};
        req.handle = e->handle;
        SCR_Free(&req);
        e->handle = 0;
    }
}

int SCR_GetHandle(const char *name) {
    if (name == nullptr || COMM.current_pool == nullptr) return SCR_E_NOSCRIPT;
    ApplDictScript *e = GEN_ADScript(COMM.current_pool->scripts, name);
    if (e == nullptr) return SCR_E_NOSCRIPT;
    // A handle that another pool's close freed (or that now holds another script) is read
    // again rather than trusted.
    if (e->handle >= 1) {
        const Slot *s = validHandle(e->handle) ? &g_slots[e->handle - 1] : nullptr;
        char want[SCR_NAME_LEN + 1];
        SCR_CopyCut(want, sizeof want, name);
        if (s && s->loaded && STR_CmpNoCase(s->name, want) == 0) return e->handle;
        e->handle = 0;
    }
    ScriptFileRequest req{};
    req.file = e->path;
    req.name = e->name;
    int rc = SCR_ReadScript(&req);
    if (rc != 0) return rc;
    e->handle = req.handle;
    return req.handle;
}

int SCR_TestMode(int level) {
    g_testLevel = level < 0 ? 0 : level > 2 ? 2 : level;
    return g_testLevel;
}

void SCR_Interactive(int on) {
    g_interactive = on ? 1 : 0;
}

int SCR_EchoLevel() {
    if (g_testLevel == 2 && !g_interactive) return 1;
    return g_testLevel;
}

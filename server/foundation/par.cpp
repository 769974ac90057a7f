// Configuration files: reading, lookups, changes and writing back of parameter sets.
//
// A set holds one ordered tree of top-level entries (sections and top-level keys); each section
// holds an ordered tree of its keys. A repeated key keeps one tree node that holds its newest
// value and a chain of nodes with the older values, newest first. Every node of the chain
// carries its own deleted mark, so a deleted value simply drops out of the numbering.
// Nodes and texts of a set live in 500-byte chunks freed all together.
#include "server/foundation/par.h"
#include "server/foundation/par_text.h"

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int FIRST_SET = 1;
constexpr int LAST_SET = 20;
constexpr int FIRST_FREE_SET = 3;
constexpr size_t CHUNK_BYTES = 500;
constexpr size_t CHUNK_COUNTED = 508; // storage plus the chunk's own node
constexpr size_t READ_NAME_MAX = 50;  // names read from a file
constexpr size_t ADD_NAME_MAX = 49;   // names given to PAR_AddParm
constexpr size_t LINE_MAX_BYTES = 199;
constexpr size_t LINE_BUFFER = LINE_MAX_BYTES + 3; // room to tell a longer line apart
constexpr const char *MAIN_FILE = "korvella.cfg";
constexpr const char *MAIN_FOLDER = "../etc/";

struct Chunk {
    Chunk *next;
    size_t size;
    // storage follows
    char *storage() { return reinterpret_cast<char *>(this + 1); }
};

struct Arena {
    Chunk *chunk = nullptr; // newest regular chunk heads the list
    size_t used = 0;
    size_t held = 0;
};

struct ParamNode {
    ParamNode *left;
    ParamNode *right;
    ParamNode *keys;  // section: root of its key tree
    ParamNode *older; // repeated key: the node with the previous value
    const char *name;
    const char *value; // null: no value
    unsigned char deleted;
    bool section;
    unsigned char level; // of the balanced tree (a leaf is 1)
};

struct Slot {
    ParamNode *root = nullptr;
    ParamNode *current = nullptr; // section that reading fills
    Arena arena;
    bool inUse = false;
};

Slot slots[LAST_SET + 1];
const char emptyText[] = "";

void *arenaAlloc(Arena &a, size_t size) {
    size = (size + 7) & ~size_t(7); // pointers inside the pieces need 8-byte alignment
    if (size > CHUNK_BYTES) {
        // A piece larger than a chunk gets a chunk of its own behind the newest one.
        auto *own = static_cast<Chunk *>(MEM_Alloc(sizeof(Chunk) + size));
        if (own == nullptr) return nullptr;
        own->size = size;
        if (a.chunk == nullptr) {
            own->next = nullptr;
            a.chunk = own;
            a.used = CHUNK_BYTES; // full: the next small piece opens a regular chunk
        } else {
            own->next = a.chunk->next;
            a.chunk->next = own;
        }
        a.held += size + (CHUNK_COUNTED - CHUNK_BYTES);
        return own->storage();
    }
    if (a.chunk == nullptr || a.used + size > CHUNK_BYTES) {
        auto *c = static_cast<Chunk *>(MEM_Alloc(sizeof(Chunk) + CHUNK_BYTES));
        if (c == nullptr) return nullptr;
        c->size = CHUNK_BYTES;
        c->next = a.chunk;
        a.chunk = c;
        a.used = 0;
        a.held += CHUNK_COUNTED;
    }
    char *piece = a.chunk->storage() + a.used;
    a.used += size;
    return piece;
}

void arenaFree(Arena &a) {
    while (a.chunk != nullptr) {
        Chunk *next = a.chunk->next;
        MEM_Free(a.chunk);
        a.chunk = next;
    }
    a = Arena{};
}

const char *copyText(Arena &a, const std::string &text) {
    auto *p = static_cast<char *>(arenaAlloc(a, text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

Slot *loaded(ParamSet set) {
    if (set < FIRST_SET || set > LAST_SET || !slots[set].inUse) return nullptr;
    return &slots[set];
}

// ---- Trees ----

ParamNode *findNode(ParamNode *node, const char *name) {
    while (node != nullptr) {
        int c = STR_CmpNoCase(name, node->name);
        if (c == 0) return node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

// The tree is kept balanced (an AA tree: a left child is one level down, a right child one
// level down or on the same level, never two right children on one level), so names that
// arrive in order, as a written file brings them, never make it a list.
ParamNode *skew(ParamNode *t) {
    if (t->left != nullptr && t->left->level == t->level) {
        ParamNode *l = t->left;
        t->left = l->right;
        l->right = t;
        return l;
    }
    return t;
}

ParamNode *split(ParamNode *t) {
    if (t->right != nullptr && t->right->right != nullptr && t->right->right->level == t->level) {
        ParamNode *r = t->right;
        t->right = r->left;
        r->left = t;
        ++r->level;
        return r;
    }
    return t;
}

ParamNode *insertBalanced(ParamNode *t, ParamNode *x) {
    if (t == nullptr) {
        x->level = 1;
        return x;
    }
    if (STR_CmpNoCase(x->name, t->name) < 0)
        t->left = insertBalanced(t->left, x);
    else
        t->right = insertBalanced(t->right, x);
    return split(skew(t));
}

// Places a node whose name is not yet in the tree.
void insertNew(ParamNode **link, ParamNode *x) { *link = insertBalanced(*link, x); }

ParamNode *newNode(Arena &a, const char *name, const char *value) {
    auto *n = static_cast<ParamNode *>(arenaAlloc(a, sizeof(ParamNode)));
    if (n == nullptr) return nullptr;
    *n = ParamNode{nullptr, nullptr, nullptr, nullptr, name, value, 0, false, 1};
    return n;
}

// Inserts a section: an existing one (also a deleted one, which comes back empty) is reused.
ParamNode *insertSection(Slot &s, const std::string &name) {
    ParamNode *n = findNode(s.root, name.c_str());
    if (n != nullptr) {
        if (n->deleted || !n->section) n->keys = nullptr;
        n->value = nullptr;
        n->older = nullptr;
        n->deleted = 0;
        n->section = true;
    } else {
        const char *text = copyText(s.arena, name);
        if (text == nullptr || (n = newNode(s.arena, text, nullptr)) == nullptr) return nullptr;
        n->section = true;
        insertNew(&s.root, n);
    }
    return n;
}

// Inserts a key into a tree: a repeated key takes value as its newest value.
ParamNode *insertKey(Slot &s, ParamNode **root, const std::string &name, const char *value) {
    const char *text = nullptr;
    if (value != nullptr && value[0] != '\0') {
        text = copyText(s.arena, value);
        if (text == nullptr) return nullptr;
    }
    ParamNode *n = findNode(*root, name.c_str());
    if (n != nullptr) {
        // The tree node keeps its place and takes the new value; its previous value (with its
        // own deleted mark) moves into a new node at the head of the chain of older values.
        ParamNode *prev = newNode(s.arena, n->name, n->value);
        if (prev == nullptr) return nullptr;
        prev->older = n->older;
        prev->deleted = n->deleted;
        n->older = prev;
        n->value = text;
        n->deleted = 0;
    } else {
        const char *copy = copyText(s.arena, name);
        if (copy == nullptr || (n = newNode(s.arena, copy, text)) == nullptr) return nullptr;
        insertNew(root, n);
    }
    return n;
}

// Value n (1 = newest) of a key, counting only values that are not deleted.
ParamNode *valueNode(ParamNode *key, int n) {
    for (ParamNode *v = key; v != nullptr; v = v->older) {
        if (v->deleted) continue;
        if (--n == 0) return v;
    }
    return nullptr;
}

bool hasValues(ParamNode *key) {
    return valueNode(key, 1) != nullptr;
}

// The tree in which keys of section are looked up (section null: the top level), or null.
ParamNode **keyTree(Slot &s, const char *section) {
    if (section == nullptr) return &s.root;
    ParamNode *sec = findNode(s.root, section);
    if (sec == nullptr || sec->deleted) return nullptr;
    return &sec->keys;
}

// A key for lookups and changes: present, not wholly deleted, and not a section with keys.
ParamNode *findKey(Slot &s, const char *section, const char *key) {
    if (key == nullptr) return nullptr;
    ParamNode **tree = keyTree(s, section);
    if (tree == nullptr) return nullptr;
    ParamNode *k = findNode(*tree, key);
    if (k == nullptr || !hasValues(k) || k->keys != nullptr) return nullptr;
    return k;
}

template <typename Visit> void inOrder(ParamNode *n, Visit &visit) {
    if (n == nullptr) return;
    inOrder(n->left, visit);
    visit(n);
    inOrder(n->right, visit);
}

// The values of a key that are not deleted, oldest first (the order they were added in).
std::vector<ParamNode *> valuesOldestFirst(ParamNode *key) {
    std::vector<ParamNode *> v;
    for (ParamNode *p = key; p != nullptr; p = p->older)
        if (!p->deleted) v.push_back(p);
    return std::vector<ParamNode *>(v.rbegin(), v.rend());
}

// ---- Reading ----

// Cuts the line at its end (control byte) or its comment ('*' not escaped by '\', which is
// dropped); returns the number of raw bytes before that place.
size_t cutLine(char *line) {
    size_t raw = 0;
    size_t i = 0;
    while (line[i] != '\0') {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 32) break;
        if (c == '*') {
            if (i == 0 || line[i - 1] != '\\') break;
            std::memmove(line + i - 1, line + i, std::strlen(line + i) + 1);
            ++raw; // the '*', now one place to the left
            continue;
        }
        ++i;
        ++raw;
    }
    line[i] = '\0';
    return raw;
}

// Parses one line into the set; -6 when memory runs out, else 0.
int parseLine(Slot &s, char *line) {
    STR_ElimBlanc(line, "LT");
    if (line[0] == '\0') return 0;
    if (line[0] == '(') {
        s.current = nullptr;
        const char *p = line + 1;
        size_t n = 0;
        while (p[n] != '\0' && p[n] != ')' && n < READ_NAME_MAX)
            ++n;
        ParamNode *sec = insertSection(s, STR_Trim(std::string(p, n)));
        if (sec == nullptr) return -6;
        s.current = sec;
        return 0;
    }
    const char *p = line;
    if (*p == '\\') ++p;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != '=' && n < READ_NAME_MAX)
        ++n;
    std::string name = STR_Trim(std::string(p, n));
    const char *value = p + n;
    if (*value == '=') ++value;
    while (*value == ' ')
        ++value;
    ParamNode **tree = s.current != nullptr ? &s.current->keys : &s.root;
    return insertKey(s, tree, name, value) != nullptr ? 0 : -6;
}

// Grows with every load, free and change of a set (PAR_Changes).
uint64_t changeCount = 0;

void resetSlot(Slot &s) {
    ++changeCount;
    arenaFree(s.arena);
    s = Slot{};
}

// Parses the bytes into the slot; 0, -6 no memory (the slot is then left free). name names
// the source in the message about an over-long line.
int parseInto(int set, const char *name, const char *data, size_t size) {
    Slot &s = slots[set];
    resetSlot(s);
    // Lines are split here rather than read in fixed pieces, so that the rest of an over-long
    // line (or one with a zero byte) is never taken for lines of its own.
    char line[LINE_BUFFER];
    size_t kept = 0; // bytes of the current line kept (the first LINE_BUFFER - 1 at most)
    int lineNo = 0;
    int rc = 0;
    auto endOfLine = [&]() {
        ++lineNo;
        line[kept] = '\0';
        kept = 0;
        if (cutLine(line) > LINE_MAX_BYTES) {
            std::fprintf(stderr, "PAR: %s line %d is longer than %zu bytes and was skipped\n", name,
                         lineNo, LINE_MAX_BYTES);
            return 0;
        }
        return parseLine(s, line);
    };
    for (size_t i = 0; i < size && rc == 0; ++i) {
        if (data[i] == '\n')
            rc = endOfLine();
        else if (kept < sizeof line - 1)
            line[kept++] = data[i];
    }
    if (rc == 0 && kept > 0) rc = endOfLine();
    if (rc != 0) {
        resetSlot(s);
        return rc;
    }
    s.current = nullptr;
    s.inUse = true;
    ++changeCount;
    return 0;
}

// Reads path into slot; 0, -1 file not opened, -6 no memory (the slot is then left free).
int readInto(int set, const char *path) {
    resetSlot(slots[set]);
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path, 'I', 'T') != 0) return -1;
    std::string bytes;
    char chunk[4096];
    int got;
    // A read error ends the file as its end would.
    while ((got = BIO_Read(&f, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    BIO_Close(&f);
    return parseInto(set, path, bytes.data(), bytes.size());
}

std::string mainPath(const char *name) {
    return std::string(MAIN_FOLDER) + (name != nullptr ? name : MAIN_FILE);
}

// ---- Writing ----

// '*' would start a comment: each is written as "\*".
std::string escaped(const char *text) {
    std::string out;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '*') out += '\\';
        out += *p;
    }
    return out;
}

bool hasControl(const char *text) {
    for (const char *p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 32) return true;
    return false;
}

// A name reads back as itself when it has no control bytes, no blank at either end and fits.
bool plainName(const char *name) {
    size_t len = std::strlen(name);
    return !hasControl(name) && len <= READ_NAME_MAX &&
           (len == 0 || (name[0] != ' ' && name[len - 1] != ' '));
}

// Appends a key line; false when the key or value cannot be written so that it reads back.
bool keyLine(std::string &out, const char *name, const char *value) {
    if (!plainName(name) || std::strchr(name, '=') != nullptr) return false;
    std::string line;
    // A leading '\' is dropped on reading and '(' would open a section: both get a '\' first.
    if (name[0] == '(' || name[0] == '\\') line += '\\';
    line += escaped(name);
    line += '=';
    if (value != nullptr) {
        if (hasControl(value) || value[0] == ' ') return false;
        std::string v = escaped(value);
        if (!v.empty() && v.back() == ' ') return false;
        line += v;
    }
    if (line.size() > LINE_MAX_BYTES) return false;
    out += line;
    out += '\n';
    return true;
}

bool keyLines(std::string &out, ParamNode *key) {
    for (ParamNode *v : valuesOldestFirst(key))
        if (!keyLine(out, key->name, v->value)) return false;
    return true;
}

bool sectionText(std::string &out, ParamNode *sec) {
    if (!plainName(sec->name) || std::strchr(sec->name, ')') != nullptr) return false;
    std::string heading = "(" + escaped(sec->name) + ")";
    if (heading.size() > LINE_MAX_BYTES) return false;
    out += "\n" + heading + "\n";
    bool ok = true;
    auto visit = [&](ParamNode *k) {
        if (ok && hasValues(k)) ok = keyLines(out, k);
    };
    inOrder(sec->keys, visit);
    return ok;
}

// The whole file text; false when an entry cannot be written faithfully.
bool fileText(Slot &s, std::string &out) {
    bool ok = true;
    // Top-level keys first: after the first heading a key would belong to that section.
    auto topKeys = [&](ParamNode *n) {
        if (ok && !n->section && hasValues(n)) ok = keyLines(out, n);
    };
    inOrder(s.root, topKeys);
    auto sections = [&](ParamNode *n) {
        if (ok && n->section && !n->deleted) ok = sectionText(out, n);
    };
    inOrder(s.root, sections);
    return ok;
}

// Replaces the file at path by text in one step: a temporary file in the same folder, made
// durable, then renamed over it. The file keeps its permissions (and owner, where allowed).
int replaceFile(const char *path, const std::string &text) {
    std::string target(path);
    struct stat st;
    bool exists = stat(path, &st) == 0;
    struct stat lst;
    if (exists && lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode)) {
        // Write through a link to the file it names, as an in-place rewrite would.
        char *real = realpath(path, nullptr);
        if (real == nullptr) return -1;
        target = real;
        std::free(real);
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : target.substr(0, slash);
    char *tmp = BIO_TmpFile(folder.c_str(), 1);
    if (tmp == nullptr) return -1;
    BioFile f;
    BIO_Init(&f);
    int rc = BIO_LOpen(&f, tmp, 'O', 'T');
    if (rc == 0) {
        if (fchmod(f.descriptor, mode) != 0) rc = -1;
        if (exists && fchown(f.descriptor, st.st_uid, st.st_gid) != 0) {
            // Not permitted for an ordinary user; the file then belongs to the writer.
        }
        if (rc == 0 && BIO_LWrite(&f, text.data(), static_cast<int>(text.size())) != 0) rc = -1;
        if (rc == 0 && BIO_LCommit(&f) != 0) rc = -1;
        if (BIO_LClose(&f) != 0) rc = -1;
    }
    if (rc == 0 && BIO_Rename(tmp, target.c_str()) != 0) rc = -1;
    if (rc != 0) BIO_Delete(tmp);
    MEM_Free(tmp);
    return rc == 0 ? 0 : -1;
}

std::string cutName(const char *name) {
    return STR_Trim(std::string(name).substr(0, ADD_NAME_MAX));
}

} // namespace

// ---- Loading and freeing ----

int PAR_Config(const char *name) {
    if (slots[PAR_MAINSET].inUse) return -5;
    int rc = readInto(PAR_MAINSET, mainPath(name).c_str());
    return rc == -1 ? -3 : rc;
}

int PAR_ReConfig() {
    PAR_FreeCfg();
    return PAR_Config(nullptr);
}

int PAR_ReadFile(const char *path, int) {
    for (int set = FIRST_FREE_SET; set <= LAST_SET; ++set) {
        if (slots[set].inUse) continue;
        int rc = readInto(set, path);
        return rc == 0 ? set : rc;
    }
    return -5;
}

int PAR_ReadText(const char *text, size_t size) {
    for (int set = FIRST_FREE_SET; set <= LAST_SET; ++set) {
        if (slots[set].inUse) continue;
        int rc = parseInto(set, "text", text != nullptr ? text : "", text != nullptr ? size : 0);
        return rc == 0 ? set : rc;
    }
    return -5;
}

ParamSet PAR_FreeMem(ParamSet set) {
    if (loaded(set) != nullptr) resetSlot(slots[set]);
    return set;
}

void PAR_FreeCfg() {
    PAR_FreeMem(PAR_MAINSET);
}

size_t PAR_MemSize(ParamSet set) {
    Slot *s = loaded(set);
    return s != nullptr ? s->arena.held : 0;
}

// ---- Lookups ----

uint64_t PAR_Changes() {
    return changeCount;
}

const char *PAR_GetString(ParamSet set, const char *section, const char *key) {
    Slot *s = loaded(set);
    if (s == nullptr) return emptyText;
    ParamNode *k = findKey(*s, section, key);
    if (k == nullptr) return emptyText;
    ParamNode *v = valueNode(k, 1);
    return v->value != nullptr ? v->value : emptyText;
}

int PAR_GetInt(ParamSet set, const char *section, const char *key) {
    const char *v = PAR_GetString(set, section, key);
    return STR_Int(v, static_cast<int>(std::strlen(v)));
}

long PAR_GetLong(ParamSet set, const char *section, const char *key) {
    const char *v = PAR_GetString(set, section, key);
    return STR_Long(v, static_cast<int>(std::strlen(v)));
}

char PAR_GetChar(ParamSet set, const char *section, const char *key) {
    return PAR_GetString(set, section, key)[0];
}

const char *PAR_GetParm(ParamSet set, const char *section, const char *key, int *n) {
    Slot *s = loaded(set);
    if (s == nullptr || n == nullptr) return nullptr;
    if (*n <= 0) *n = 1;
    ParamNode *k = findKey(*s, section, key);
    if (k == nullptr) return nullptr;
    ParamNode *v = valueNode(k, *n);
    if (v == nullptr) return nullptr;
    return v->value != nullptr ? v->value : emptyText;
}

const char *PAR_GetNext(ParamSet set, const char *section, const char *key, int *n) {
    if (n == nullptr) return nullptr;
    ++*n;
    return PAR_GetParm(set, section, key, n);
}

int PAR_GetList(ParamSet set, ParamList *list) {
    if (list == nullptr) return 0;
    PAR_FreeList(list);
    Slot *s = loaded(set);
    if (s == nullptr) return 0;
    ParamNode **tree = keyTree(*s, list->section);
    if (tree == nullptr) return 0;
    list->arena = MEM_BlkInit();
    if (list->arena == nullptr) return -6;
    ParamEntry **tail = &list->first;
    bool ok = true;
    auto add = [&](const char *name, const char *value) {
        auto *e = static_cast<ParamEntry *>(MEM_BlkAddr(list->arena, sizeof(ParamEntry)));
        if (e == nullptr) {
            ok = false;
            return;
        }
        *e = ParamEntry{name, value, nullptr};
        *tail = e;
        tail = &e->next;
    };
    auto visit = [&](ParamNode *n) {
        if (!ok) return;
        if (n->section) {
            if (!n->deleted) add(n->name, nullptr);
            return;
        }
        for (ParamNode *v : valuesOldestFirst(n))
            if (ok) add(n->name, v->value);
    };
    inOrder(*tree, visit);
    if (!ok) {
        PAR_FreeList(list);
        return -6;
    }
    return 0;
}

ParamList *PAR_FreeList(ParamList *list) {
    if (list == nullptr) return nullptr;
    MEM_BlkFree(&list->arena);
    list->first = nullptr;
    return list;
}

// ---- Changes ----

int PAR_AddParm(ParamSet set, const char *section, const char *key, const char *value) {
    Slot *s = loaded(set);
    if (s == nullptr) return -5;
    ++changeCount;
    if (section == nullptr) return 0;
    ParamNode *sec = insertSection(*s, cutName(section));
    if (sec == nullptr) return -6;
    if (key == nullptr) return 0;
    std::string v = value != nullptr ? STR_Trim(value) : std::string();
    return insertKey(*s, &sec->keys, cutName(key), v.c_str()) != nullptr ? 0 : -6;
}

int PAR_ChgParm(ParamSet set, const char *section, const char *key, const char *value, int n) {
    Slot *s = loaded(set);
    if (s == nullptr) return -5;
    ++changeCount;
    if (n <= 0) n = 1;
    ParamNode *k = findKey(*s, section, key);
    ParamNode *v = k != nullptr ? valueNode(k, n) : nullptr;
    if (v == nullptr) return 0;
    if (value != nullptr) {
        std::string text = STR_Trim(value);
        if (text.empty()) {
            v->value = nullptr;
        } else {
            const char *copy = copyText(s->arena, text);
            if (copy == nullptr) return -6;
            v->value = copy;
        }
    } else if (n == 1) {
        v->value = nullptr; // value 1 stays, without a value
    } else {
        ParamNode *prev = k;
        while (prev->older != v)
            prev = prev->older;
        prev->older = v->older;
    }
    return 0;
}

int PAR_DelParm(ParamSet set, const char *section, const char *key, int n) {
    Slot *s = loaded(set);
    if (s == nullptr) return -5;
    ++changeCount;
    if (key == nullptr) {
        ParamNode *sec = section != nullptr ? findNode(s->root, section) : nullptr;
        if (sec != nullptr) sec->deleted = 255;
        return 0;
    }
    ParamNode *k = findKey(*s, section, key);
    ParamNode *v = k != nullptr ? valueNode(k, n <= 0 ? 1 : n) : nullptr;
    if (v != nullptr) {
        v->deleted = 255;
        v->value = nullptr;
    }
    return 0;
}

int PAR_PutParm(ParamSet set, const char *section, const char *key, const char *value) {
    int n = 1;
    if (PAR_GetParm(set, section, key, &n) != nullptr)
        return PAR_ChgParm(set, section, key, value, 1);
    return PAR_AddParm(set, section, key, value);
}

namespace {
int height(const ParamNode *n) { return n == nullptr ? 0 : 1 + std::max(height(n->left), height(n->right)); }
} // namespace

int PAR_Height(ParamSet set, const char *section) {
    Slot *s = loaded(set);
    if (s == nullptr) return 0;
    ParamNode **tree = keyTree(*s, section);
    return tree == nullptr ? 0 : height(*tree);
}

int PAR_WriteText(ParamSet set, std::string *text) {
    Slot *s = loaded(set);
    if (s == nullptr) return -5;
    text->clear();
    return fileText(*s, *text) ? 0 : -1;
}

int PAR_WriteFile(ParamSet set, const char *path) {
    Slot *s = loaded(set);
    if (s == nullptr) return -5;
    if (s->root == nullptr) return 0;
    if (path == nullptr || path[0] == '\0') return -1;
    std::string text;
    if (!fileText(*s, text)) return -1;
    return replaceFile(path, text);
}

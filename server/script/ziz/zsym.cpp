// ZIZ symbols and values: the two symbol lists, lookup and interning, deep copies, clearing
// and growing of values, and the interpreter's allocator.
#include <cmath>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/script/ziz/zmachine.h"

namespace zz {


namespace {

// Every block carries its size in front, so that the bytes held can be bounded.
constexpr size_t kHeader = 16;
// Sum of the sizes asked for, without headers: a request for 100 bytes adds 100, though 116 are
// allocated.
size_t held = 0;

// Freed temporaries are kept for the next ones: the machine makes one or two per
// instruction.
constexpr int kSpares = 64;
// Chained through next alone; their memory still counts in held.
ZizSymbol *spares = nullptr;
int nspares = 0;

ZizSymbol *&head(ZizSymbol &list) { return list.next; }

// Goes in at the front, so a newer symbol is found before an older one of the same name. The first
// element's previous is the list head itself, so a null previous means "not in a list"; unlink()
// and freetemp() rely on that.
void link(ZizSymbol &list, ZizSymbol *s) {
    s->next = head(list);
    s->previous = &list;
    if (s->next != nullptr) s->next->previous = s;
    head(list) = s;
}

void unlink(ZizSymbol *s) {
    if (s->previous == nullptr) return;
    s->previous->next = s->next;
    if (s->next != nullptr) s->next->previous = s->previous;
    s->next = s->previous = nullptr;
}

// The type alone decides what is freed, so it must match the value at all times. Type and pointers
// stay as they were, and the caller has to reset or discard the symbol.
void freevalue(ZizSymbol *s) {
    switch (s->type) {
    case ZIZ_STRING:
    case ZIZ_STRVAR:
        efree(s->value.str);
        break;
    case ZIZ_NUMARR:
    case ZIZ_NUMARRVAR:
        efree(s->value.nums);
        break;
    case ZIZ_STRARR:
    case ZIZ_STRARRVAR:
        if (s->value.strs != nullptr)
            for (int32_t i = 0; i < s->count; ++i) efree(s->value.strs[i]);
        efree(s->value.strs);
        break;
    default:
        break;
    }
}

void freelist(ZizSymbol &list) {
    ZizSymbol *s = head(list);
    while (s != nullptr) {
        ZizSymbol *next = s->next;
        // Freed directly, because freetemp() refuses symbols that are still linked.
        freevalue(s);
        efree(s->name);
        efree(s);
        s = next;
    }
    head(list) = nullptr;
}

ZizSymbol *search(const ZizSymbol &list, const char *name) {
    for (ZizSymbol *s = list.next; s != nullptr; s = s->next)
        if (s->name != nullptr && s->name[0] == name[0] && std::strcmp(s->name, name) == 0)
            return s;
    return nullptr;
}

} // namespace

// Gives null only for size 0; a failure leaves as an Error, so callers need no check.
void *emalloc(size_t size) {
    if (size == 0) return nullptr;
    // The first test keeps the sum in the second from wrapping round for a huge size.
    if (size > ZIZ_MAX_MEMORY || held + size > ZIZ_MAX_MEMORY) execerror(111);
    auto *block = static_cast<unsigned char *>(MEM_Alloc(size + kHeader));
    if (block == nullptr) execerror(111);
    std::memcpy(block, &size, sizeof size);
    held += size;
    return block + kHeader;
}

void *erealloc(void *block, size_t size) {
    if (block == nullptr) return emalloc(size);
    auto *base = static_cast<unsigned char *>(block) - kHeader;
    size_t old;
    std::memcpy(&old, base, sizeof old);
    // An existing block shrunk to nothing keeps one byte, so the result is not null.
    if (size == 0) size = 1;
    // The old size is taken off first: growing a block from 100 to 300 bytes needs room for 200
    // more.
    if (size > ZIZ_MAX_MEMORY || held - old + size > ZIZ_MAX_MEMORY) execerror(111);
    auto *grown = static_cast<unsigned char *>(MEM_Realloc(base, size + kHeader));
    if (grown == nullptr) execerror(111);
    std::memcpy(grown, &size, sizeof size);
    held = held - old + size;
    return grown + kHeader;
}

void efree(void *block) {
    if (block == nullptr) return;
    auto *base = static_cast<unsigned char *>(block) - kHeader;
    size_t size;
    std::memcpy(&size, base, sizeof size);
    held -= size;
    MEM_Free(base);
}

// The text needs no terminator of its own, and an empty one still gets a block of one byte.
char *estrdup(const char *text, size_t length) {
    auto *copy = static_cast<char *>(emalloc(length + 1));
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char *estrdup(const char *text) { return estrdup(text, std::strlen(text)); }

// Spares are an idle reserve: with 10 of them, the result is ten symbol sizes below held.
size_t memoryHeld() { return held - static_cast<size_t>(nspares) * sizeof(ZizSymbol); }

void releasespares() {
    while (spares != nullptr) {
        ZizSymbol *next = spares->next;
        efree(spares);
        spares = next;
    }
    nspares = 0;
}

int32_t toint(double d) {
    // Written as a negated range so that NaN, which fails both comparisons, also ends in error
    // 104. The fraction is cut toward zero: -2147483648.5 passes and gives -2147483648, while
    // 2147483648 is refused.
    if (!(d > -2147483649.0 && d < 2147483648.0)) execerror(104);
    return static_cast<int32_t>(d);
}

// The result is in no list and belongs to the caller. A spare keeps old contents, so the fields
// are set anew either way.
ZizSymbol *newtemp(int16_t type) {
    ZizSymbol *s = spares;
    if (s != nullptr) {
        spares = s->next;
        --nspares;
    } else {
        s = static_cast<ZizSymbol *>(emalloc(sizeof(ZizSymbol)));
    }
    s->name = nullptr;
    s->type = type;
    s->value.nums = nullptr;
    s->value.num = 0;
    s->count = 0;
    s->next = s->previous = nullptr;
    return s;
}

void freetemp(ZizSymbol *s) {
    // A linked symbol belongs to its list and is left alone, so this can be called on an operand
    // without knowing whether it is a temporary.
    if (s == nullptr || s->previous != nullptr) return;
    freevalue(s);
    efree(s->name);
    if (nspares < kSpares) {
        s->next = spares;
        spares = s;
        ++nspares;
        return;
    }
    efree(s);
}

// The list owns the new symbol. No search for the name is made, so a duplicate simply hides the
// older entry.
ZizSymbol *install(const char *name, int16_t type, double value) {
    ZizSymbol *s = newtemp(type);
    if (name != nullptr) {
        try {
            s->name = estrdup(name);
        } catch (...) {
            // Not linked yet, so no list would free it.
            efree(s);
            throw;
        }
    }
    s->value.num = value;
    link(vm().inarg || vm().inauto ? vm().locals : vm().globals, s);
    return s;
}

ZizSymbol *lookup(const char *name) {
    if (ZizSymbol *s = search(vm().locals, name)) return s;
    // While arguments or autos are declared, a global of the same name is not reported, and the
    // name can become a local.
    if (vm().inarg || vm().inauto) return nullptr;
    return search(vm().globals, name);
}

// Matches by value whatever the name, so 1 can yield a named constant such as NUM; the result must
// be treated as shared.
ZizSymbol *lookupnumber(double value) {
    for (ZizSymbol *s = vm().globals.next; s != nullptr; s = s->next)
        if (s->type == ZIZ_NUMBER && s->value.num == value) return s;
    return nullptr;
}

ZizSymbol *lookupstring(const char *t) {
    for (ZizSymbol *s = vm().globals.next; s != nullptr; s = s->next)
        if (s->type == ZIZ_STRING && std::strcmp(text(s), t) == 0) return s;
    return nullptr;
}

ZizSymbol *dupinstall(const char *name, const ZizSymbol *source) {
    // Linked before the copy, so if copying fails the list still owns the symbol and frees it
    // later.
    ZizSymbol *s = install(name, ZIZ_UNDEF, 0);
    copyvalue(s, source);
    return s;
}

// The target gets its own strings and arrays, so either side can be changed or cleared alone. Its
// name and its place in a list stay.
void copyvalue(ZizSymbol *target, const ZizSymbol *source) {
    // Clearing the target would destroy the source if both were the same symbol.
    if (target == source) return;
    // Leaves the type at ZIZ_UNDEF, so an allocation that throws below leaves no stale pointer to
    // be freed again.
    if (target->type != ZIZ_UNDEF) clearvalue(target);
    switch (source->type) {
    case ZIZ_STRING:
    case ZIZ_STRVAR:
        target->value.str =
            source->value.str != nullptr ? estrdup(source->value.str) : nullptr;
        break;
    case ZIZ_NUMARR:
    case ZIZ_NUMARRVAR: {
        target->value.nums = nullptr;
        if (source->count > 0) {
            size_t bytes = sizeof(double) * static_cast<size_t>(source->count);
            target->value.nums = static_cast<double *>(emalloc(bytes));
            std::memcpy(target->value.nums, source->value.nums, bytes);
        }
        break;
    }
    case ZIZ_STRARR:
    case ZIZ_STRARRVAR: {
        target->value.strs = nullptr;
        if (source->count > 0) {
            auto n = static_cast<size_t>(source->count);
            target->value.strs = static_cast<char **>(emalloc(sizeof(char *) * n));
            // Null slots are harmless to efree() if a later text copy fails half-way.
            std::memset(target->value.strs, 0, sizeof(char *) * n);
            // Count set before the texts, so that a failure frees what was copied.
            target->type = source->type;
            target->count = source->count;
            for (size_t i = 0; i < n; ++i)
                if (source->value.strs[i] != nullptr)
                    target->value.strs[i] = estrdup(source->value.strs[i]);
        }
        break;
    }
    default:
        target->value = source->value;
        break;
    }
    target->type = source->type;
    target->count = source->count;
}

void clearvalue(ZizSymbol *s) {
    freevalue(s);
    s->type = ZIZ_UNDEF;
    s->value.nums = nullptr;
    s->value.num = 0;
    s->count = 0;
}

// Only grows. From 3 to 5 elements, slots 3 and 4 get 0 or null. Whatever is not a number array is
// handled as a string array, so the caller must pass an array.
void symexpand(ZizSymbol *s, int32_t n) {
    if (n <= s->count) return;
    auto have = static_cast<size_t>(s->count);
    auto want = static_cast<size_t>(n);
    if (isnumarray(s)) {
        s->value.nums = static_cast<double *>(erealloc(s->value.nums, sizeof(double) * want));
        for (size_t i = have; i < want; ++i) s->value.nums[i] = 0;
    } else {
        s->value.strs = static_cast<char **>(erealloc(s->value.strs, sizeof(char *) * want));
        for (size_t i = have; i < want; ++i) s->value.strs[i] = nullptr;
    }
    // Raised last, since freevalue() frees as many strings as count says.
    s->count = n;
}

void deinstall(ZizSymbol *s) {
    // Must come first, as freetemp() ignores a linked symbol.
    unlink(s);
    freetemp(s);
}

int purgelocals() {
    int autos = 0;
    // Counted before the list is freed; autos are known by the negative index from deflocal().
    for (ZizSymbol *s = vm().locals.next; s != nullptr; s = s->next)
        if (s->type == ZIZ_LOCAL && s->value.index < 0) ++autos;
    freelist(vm().locals);
    return autos;
}

void purgeglobals() { freelist(vm().globals); }

void deflocal(ZizSymbol *s) {
    if (vm().inarg) {
        s->value.index = ++vm().locidx;
    } else {
        // From a locidx of 2 an argument gets 3 and an auto gets -3; both leave locidx at 3.
        s->value.index = -(vm().locidx + 1);
        ++vm().locidx;
    }
}

// Relies on each variable type being numbered two above its value type. Other types stay
// unchanged, and so does the value.
void makevar(ZizSymbol *s) {
    if (s->type == ZIZ_NUMBER || s->type == ZIZ_STRING || s->type == ZIZ_NUMARR ||
        s->type == ZIZ_STRARR)
        s->type = static_cast<int16_t>(s->type + 2);
}

void makeval(ZizSymbol *s) {
    if (s->type == ZIZ_NUMVAR || s->type == ZIZ_STRVAR || s->type == ZIZ_NUMARRVAR ||
        s->type == ZIZ_STRARRVAR)
        s->type = static_cast<int16_t>(s->type - 2);
}

void chknumber(const ZizSymbol *s) {
    if (!isnumber(s)) execerror(127);
}

void chkstring(const ZizSymbol *s) {
    if (!isstring(s)) execerror(128);
}

} // namespace zz

ZizSymbol *psibltin(const char *name, ZizRoutine routine, int count, int returns) {
    // Lands among the globals only while inarg and inauto are zero. The count field holds the
    // given count here, and freevalue() frees nothing for these types.
    ZizSymbol *s = zz::install(name, returns != 0 ? ZIZ_BUILTIN : ZIZ_BUILTINPROC, 0);
    s->value.routine = routine;
    s->count = count;
    return s;
}

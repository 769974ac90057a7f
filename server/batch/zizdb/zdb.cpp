// ZIZ database built-ins. They work on the server context's current application pool and file;
// several change them for the rest of the run (the batch runner puts them back afterwards).
// Each built-in opens the pool for itself and closes it again before it raises an error of
// the storage step, so a script never leaves the pool open between two built-ins.
#include "server/batch/zizdb/zdb.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/mem.h"
#include "server/foundation/trl.h"
#include "server/records/editing.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/link_expansion.h"
#include "server/records/linked_retrieval.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/script/ziz/zmachine.h"
#include "server/services/utl.h"

namespace zz {

namespace {

constexpr int kSlots = 10;
constexpr int kMaxPairs = 10; // pairs of a parameter text that count

// Error numbers the built-ins raise themselves.
constexpr int E_MEMORY = 111;       // no result buffer
constexpr int E_VALUE = 137;        // putfld of a value that is neither number nor string
constexpr int E_SLOT = 138;         // no free slot, or a slot number outside 0-9
constexpr int E_TRANSLATE = -141;   // the translation failed
constexpr int E_NO_TABLE = -147;    // no translation table of that name
constexpr int E_NO_POOL = -151;     // no application pool of that name
constexpr int E_NO_FILE = -152;     // no application file of that name, or none current
constexpr int E_TOO_LONG = -401;    // the step record exceeds the record length
constexpr int E_MISSING = -402;     // a required argument or the step record is missing
constexpr int E_FIELD = -407;       // a field cannot be set, or the record not copied
constexpr int E_NOT_STORED = -457;  // the record does not exist
constexpr int E_FORM = -455;        // no such display form, or it cannot format the record

// A record slot: the record in external form and the pool and file it belongs to.
struct Slot {
    Record rec{};
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    bool used() const { return rec.buffer != nullptr; }
};

Slot slots[kSlots];

void freeslot(Slot &s) {
    if (s.rec.buffer != nullptr) REC_Free(&s.rec);
    s.rec = Record{};
    s.pool = nullptr;
    s.file = nullptr;
}

int freeslotnumber() {
    for (int i = 0; i < kSlots; ++i)
        if (!slots[i].used()) return i;
    execerror(E_SLOT);
}

// The slot of a number (truncated); none outside 0-9.
Slot *slotof(double number) {
    int32_t n = toint(number);
    return n >= 0 && n < kSlots ? &slots[n] : nullptr;
}

// A slot that holds a record; error 138 otherwise.
Slot &usedslot(double number) {
    Slot *s = slotof(number);
    if (s == nullptr || !s->used()) execerror(E_SLOT);
    return *s;
}

void bind(Slot &s) {
    s.pool = COMM.current_pool;
    s.file = COMM.current_file;
}

// The slot's pool and file become current.
void makecurrent(const Slot &s) {
    if (s.pool == nullptr) execerror(E_NO_POOL);
    if (s.file == nullptr) execerror(E_NO_FILE);
    COMM.current_pool = s.pool;
    COMM.current_file = s.file;
}

// A parameter text, parsed as a batch command line behind "ZIZ "; the first ten pairs count.
class Params {
public:
    explicit Params(const char *text) {
        list_.entries = entries_;
        std::string line = std::string("ZIZ ") + (text != nullptr ? text : "");
        BAT_Parmlist(&list_, line.c_str()); // a line over the entry count keeps what it parsed
        if (list_.count > kMaxPairs) list_.count = kMaxPairs;
    }
    const char *operator[](const char *name) const { return BAT_Param(&list_, name); }
    BatchParmList *list() { return &list_; }

private:
    BatchParm entries_[BAT_MAX_PARMS];
    BatchParmList list_{};
};

std::string upperprefix(const char *text, size_t n) {
    std::string s(text, strnlen(text, n));
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// POOL makes the pool of its first letter current; FILE the current pool's file of its first
// three letters, and without FILE no file is current.
void selectpoolfile(const Params &p) {
    const char *pool = p["POOL"];
    if (pool[0] != '\0') {
        ApplDictPool *found = GEN_ADPool(COMM.appl_dict.pools, upperprefix(pool, 1).c_str());
        if (found == nullptr) execerror(E_NO_POOL, pool);
        COMM.current_pool = found;
    }
    const char *file = p["FILE"];
    if (file[0] == '\0') {
        COMM.current_file = nullptr;
        return;
    }
    ApplDictFile *found = COMM.current_pool != nullptr
                              ? GEN_ADFile(COMM.current_pool->files, upperprefix(file, 3).c_str())
                              : nullptr;
    if (found == nullptr) execerror(E_NO_FILE, file);
    COMM.current_file = found;
}

void requirefile(const Params &p) {
    if (COMM.current_file == nullptr) execerror(E_NO_FILE, p["FILE"]);
}

DataDictPool *ddpool() {
    return COMM.current_pool != nullptr ? COMM.current_pool->dd_pool : nullptr;
}
DataDictFile *ddfile() {
    return COMM.current_file != nullptr ? COMM.current_file->dd_file : nullptr;
}

// The current pool opened for one built-in: for reading, or for update with the run's save
// mode as journal mode; closed when the built-in is done (also when it raises an error).
class PoolOpen {
public:
    explicit PoolOpen(char mode) {
        int rc = BAT_PoolOpen(mode, mode == 'U' ? vm().savemode : 'N');
        if (rc < 0) execerror(rc);
        open_ = true;
    }
    ~PoolOpen() { close(); }
    void close() {
        if (open_) BAT_PoolClose();
        open_ = false;
    }
    PoolOpen(const PoolOpen &) = delete;
    PoolOpen &operator=(const PoolOpen &) = delete;

private:
    bool open_ = false;
};

void pushtext(const std::string &s) {
    pushstring(s.c_str());
}

// ---- Searching ----

void b_find() {
    Held text = popstring();
    Params p(::zz::text(text.get()));
    selectpoolfile(p);
    requirefile(p);
    int rc;
    int32_t number = 0;
    {
        PoolOpen open('I');
        OwnedSet s;
        rc = SET_Prepare(&s.set);
        if (rc == 0) rc = FND_Execute(p["QUERY"], &s.set);
        if (rc >= 0) rc = SET_Put(&s.set);
        number = s.set.number;
    }
    if (rc < 0) execerror(rc);
    pushnumber(number);
}

void b_get() {
    Held text = popstring();
    Params p(::zz::text(text.get()));
    selectpoolfile(p);
    int32_t id = 0;
    int rc = BAT_GetIdn(p.list(), nullptr, &id);
    if (rc < 0) execerror(rc);
    int32_t number = 0;
    {
        PoolOpen open('I');
        const char *link = p["LINK"];
        if (link[0] == '\0') execerror(E_MISSING, "LINK");
        OwnedSet s;
        rc = SET_Prepare(&s.set);
        if (rc == 0 && LST_Alloc(&s.set.ids, 0) != 0) rc = E_MEMORY;
        char target[4] = {};
        if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, target, &s.set.ids);
        if (rc == 0) {
            ApplDictFile *file = GEN_ADFile(COMM.current_pool->files, target);
            if (file == nullptr || file->dd_file == nullptr) {
                rc = E_NO_FILE;
            } else {
                COMM.current_file = file;
                s.set.file = static_cast<int16_t>(file->dd_file->number);
                rc = SET_Put(&s.set);
                number = s.set.number;
            }
        }
        if (rc < 0) {
            open.close();
            execerror(rc, rc == UTL_E_NO_LINK ? link : nullptr);
        }
    }
    pushnumber(number);
}

void b_getset() {
    int32_t n = toint(popnumber());
    OwnedSet s;
    s.set.number = n;
    int rc = SET_Get(&s.set);
    if (rc < 0) execerror(rc);
    ApplDictPool *pool = nullptr;
    ApplDictFile *file = nullptr;
    rc = GEN_Int2Ext(s.set.pool, static_cast<uint16_t>(s.set.file), &pool, &file);
    if (rc < 0 || pool == nullptr) execerror(E_NO_POOL);
    if (file == nullptr) execerror(E_NO_FILE);
    COMM.current_pool = pool;
    COMM.current_file = file;
    ZizSymbol *a = newtemp(ZIZ_NUMARR);
    Held hold(a);
    uint32_t count = s.set.ids.ids != nullptr ? s.set.ids.count : 0;
    if (count > 0) {
        a->value.nums = static_cast<double *>(emalloc(sizeof(double) * count));
        a->count = static_cast<int32_t>(count);
        for (uint32_t i = 0; i < count; ++i)
            a->value.nums[i] = s.set.ids.ids[i];
    }
    push(hold.release());
}

// ---- Slots ----

void b_getrec() {
    Held text = popstring();
    Params p(::zz::text(text.get()));
    selectpoolfile(p);
    int32_t id = 0;
    int rc = BAT_GetIdn(p.list(), nullptr, &id);
    if (rc < 0) execerror(rc);
    int n = freeslotnumber();
    Slot &s = slots[n];
    {
        PoolOpen open('I');
        bind(s);
        rc = REC_Read(ddpool(), ddfile(), static_cast<uint32_t>(id), &s.rec, REC_MaxRecLen(),
                      REC_EXTERNAL);
        if (rc == 1) rc = E_NOT_STORED;
        if (rc == 0) rc = REC_ExpandLink(COMM.current_pool, COMM.current_file, &s.rec);
    }
    if (rc != 0) {
        // A record that cannot be read is the script's to handle: the number, not an error.
        freeslot(s);
        pushnumber(rc < 0 ? rc : E_NOT_STORED);
        return;
    }
    pushnumber(n);
}

void b_initrec() {
    int n = freeslotnumber();
    Slot &s = slots[n];
    if (REC_Init(&s.rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) {
        freeslot(s);
        execerror(E_MEMORY);
    }
    bind(s);
    pushnumber(n);
}

void b_getfld() {
    Held ref = popstring();
    double number = popnumber();
    size_t room = REC_MaxFldLen();
    if (room < 2) execerror(E_MEMORY);
    Slot *s = slotof(number);
    if (s == nullptr || !s->used()) {
        pushstring("");
        return;
    }
    const char *r = ::zz::text(ref.get());
    if (std::strcmp(r, "idn") == 0 || std::strcmp(r, "IDN") == 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%09ld", static_cast<long>(s->rec.id));
        pushstring(digits);
        return;
    }
    std::string value(room, '\0');
    if (RCS_Get(&s->rec, r, value.data(), static_cast<int>(room - 1)) != 0) value[0] = '\0';
    pushstring(value.c_str());
}

void b_editrec() {
    Held name = popstring();
    double number = popnumber();
    const char *form = ::zz::text(name.get());
    ApplDictFormat *display = COMM.current_file != nullptr ? FRM_GetDisplayForm(form) : nullptr;
    if (display == nullptr) execerror(E_FORM, form);
    size_t room = REC_MaxFldLen();
    if (room < 2) execerror(E_MEMORY);
    Slot *s = slotof(number);
    if (s == nullptr || !s->used()) {
        pushstring("");
        return;
    }
    DataBuffer out{};
    int rc;
    {
        PoolOpen open('I');
        rc = EDT_Record(&out, display->tags, &s->rec);
    }
    std::string text = out.data != nullptr ? std::string(out.data, out.length) : std::string();
    MEM_DataFree(&out);
    if (rc != 0) execerror(E_FORM, form);
    if (text.size() > room - 1) text.resize(room - 1);
    pushtext(text);
}

void b_putfld() {
    Held value = pop();
    Held ref = popstring();
    double number = popnumber();
    std::string text;
    if (isnumber(value.get())) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", 18, 2, value->value.num);
        text = buf;
    } else if (isstring(value.get())) {
        text = ::zz::text(value.get());
    } else {
        execerror(E_VALUE);
    }
    Slot *s = slotof(number);
    if (s == nullptr || !s->used() || RCS_Put(&s->rec, ::zz::text(ref.get()), text.c_str()) < 0)
        execerror(E_FIELD, ::zz::text(ref.get()));
}

void b_delfld() {
    Held ref = popstring();
    Slot *s = slotof(popnumber());
    if (s != nullptr && s->used()) RCS_Delete(&s->rec, ::zz::text(ref.get()));
}

void b_freerec() {
    Slot *s = slotof(popnumber());
    if (s != nullptr) freeslot(*s);
}

// ---- Storing ----

void b_addrec() {
    Held text = popstring();
    double number = popnumber();
    Params p(::zz::text(text.get()));
    selectpoolfile(p);
    if (COMM.current_pool == nullptr) execerror(E_NO_POOL, p["POOL"]);
    requirefile(p);
    Slot &s = usedslot(number);
    bind(s);
    int rc;
    {
        PoolOpen open('U');
        s.rec.id = 0;
        rc = REC_Prepare(ddpool(), ddfile(), &s.rec, 'N');
        if (rc >= 0) rc = REC_Insert(ddpool(), ddfile(), &s.rec);
    }
    if (rc < 0) execerror(rc);
    pushnumber(s.rec.id);
}

void b_updrec() {
    Slot &s = usedslot(popnumber());
    makecurrent(s);
    int rc;
    {
        PoolOpen open('U');
        rc = UTL_UpdateRecord(&s.rec);
    }
    if (rc < 0) execerror(rc);
}

void b_delrec() {
    Slot &s = usedslot(popnumber());
    makecurrent(s);
    int rc;
    {
        PoolOpen open('U');
        rc = CHK_Delete(nullptr, &s.rec); // refused while other records link to it
        if (rc == 0) rc = UTL_DeleteRecord(&s.rec);
    }
    if (rc < 0) execerror(rc);
}

// ---- Text ----

void b_transl() {
    Held table = popstring();
    Held source = popstring();
    std::string name = std::string(::zz::text(table.get())).substr(0, 10);
    const char *in = ::zz::text(source.get());
    int length = static_cast<int>(std::strlen(in));
    if (length == 0) {
        pushstring("");
        return;
    }
    char *out = nullptr;
    int outLength = 0;
    int rc = TRL_Buf(in, &out, length, &outLength, name.c_str(), TRL_PLAIN);
    if (rc < 0) execerror(E_TRANSLATE, name.c_str());
    if (out == nullptr) execerror(E_NO_TABLE, name.c_str());
    std::string result(out, static_cast<size_t>(outLength));
    MEM_Free(out);
    pushtext(result);
}

// ---- The step record of an import or export ----

void b_imprec() {
    Record *step = COMM.current_record;
    if (step == nullptr || step->buffer == nullptr) execerror(E_MISSING);
    // A step record longer than a slot's record would leave the slot empty, and exprec would
    // then write that empty record back over the imported or exported one.
    if (step->length > REC_MaxRecLen()) execerror(E_TOO_LONG);
    int n = freeslotnumber();
    Slot &s = slots[n];
    if (REC_Init(&s.rec, REC_MaxRecLen(), step->form) != 0) {
        freeslot(s);
        execerror(E_MEMORY);
    }
    bind(s);
    if (REC_Copy(&s.rec, step) != 0) {
        freeslot(s);
        execerror(E_TOO_LONG);
    }
    pushnumber(n);
}

void b_exprec() {
    double number = popnumber();
    Record *step = COMM.current_record;
    if (step == nullptr || step->buffer == nullptr) execerror(E_MISSING);
    Slot &s = usedslot(number);
    makecurrent(s);
    if (step->capacity < s.rec.length && REC_Expand(step, s.rec.length) != 0)
        execerror(E_FIELD);
    if (REC_Copy(step, &s.rec) != 0) execerror(E_FIELD);
    freeslot(s);
}

// ---- The running batch command ----

void b_getparm() {
    Held name = popstring();
    pushstring(COMM.batch_params != nullptr ? BAT_Param(COMM.batch_params, ::zz::text(name.get()))
                                            : "");
}

struct Row {
    const char *name;
    ZizRoutine routine;
    int count;
    int returns;
};

const Row kDatabaseBuiltins[] = {
    {"find", b_find, 1, 1},       {"get", b_get, 1, 1},         {"getset", b_getset, 1, 1},
    {"getrec", b_getrec, 1, 1},   {"editrec", b_editrec, 2, 1}, {"initrec", b_initrec, 0, 1},
    {"getfld", b_getfld, 2, 1},   {"putfld", b_putfld, 3, 0},   {"delfld", b_delfld, 2, 0},
    {"freerec", b_freerec, 1, 0}, {"addrec", b_addrec, 2, 1},   {"updrec", b_updrec, 1, 0},
    {"delrec", b_delrec, 1, 0},   {"transl", b_transl, 2, 1},   {"imprec", b_imprec, 0, 1},
    {"exprec", b_exprec, 1, 0},   {"getparm", b_getparm, 1, 1},
};
static_assert(sizeof kDatabaseBuiltins / sizeof kDatabaseBuiltins[0] == 17,
              "17 database built-ins");

} // namespace

} // namespace zz

int inst_nuvext(int release) {
    using namespace zz;
    for (Slot &s : slots) freeslot(s);
    if (release != 0) return 0;
    for (const Row &r : kDatabaseBuiltins) psibltin(r.name, r.routine, r.count, r.returns);
    return 0;
}

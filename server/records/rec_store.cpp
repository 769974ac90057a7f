// Record storing. The data item of a record file is the record in internal form, keyed by
// its 4-byte big-endian id; the storage engine journals every change by itself.
//
// A store is a sequence of steps (stored data, index entries, link entries). When a step fails,
// the steps already done are undone in reverse order, so that a failed store leaves the stored
// record and its entries as they were: a record is never left stored without the entries that
// make it findable, and no entry points to a record that is not stored. Undo steps that fail in
// turn are passed over; the result is that of the step that failed first. A new record and its
// entries go to the disk as one group, the record's key last: a process killed while they are
// written leaves the record unnamed rather than stored without some of its entries (entries
// already written then name an id that no record holds). An update makes only the list changes
// that differ between the stored version and the new one: a loan's item, patron and counters
// keep most of their entries, which would otherwise each be taken out and put back.
#include "server/records/rec_store.h"

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/hooks.h"
#include "server/records/index_entries.h"
#include "server/records/outside_services.h"
#include "server/records/record_links.h"

namespace {

// The rooms of the internal copies, kept from store to store: every record stored from its
// external form is copied, and a store inside another's trigger takes a second room. A room
// is kept only at the record length of its time.
class SpareRooms {
public:
    ~SpareRooms() {
        for (int i = 0; i < count_; ++i)
            MEM_Free(rooms_[i]);
    }
    // A kept room for rec (its contents undefined), or false when none is kept.
    bool take(Record *rec, uint32_t size) {
        if (count_ == 0 || sizes_[count_ - 1] != size) return false;
        --count_;
        rec->buffer = rooms_[count_];
        rec->capacity = size;
        return true;
    }
    // Keeps rec's room, or frees it when there is no place for it.
    void give(Record *rec) {
        if (rec->buffer != nullptr && count_ < MAX_ROOMS && rec->capacity == REC_MaxRecLen()) {
            rooms_[count_] = rec->buffer;
            sizes_[count_++] = rec->capacity;
            rec->buffer = nullptr;
            rec->capacity = 0;
        }
        REC_Free(rec);
    }

private:
    static constexpr int MAX_ROOMS = 2;
    uint8_t *rooms_[MAX_ROOMS] = {};
    uint32_t sizes_[MAX_ROOMS] = {};
    int count_ = 0;
};

thread_local SpareRooms spareRooms;

// The internal form of a record: the record itself, or a copy made from its external form.
class Internal {
public:
    Internal(DataDictFile *file, Record *rec) : rec_(rec) {
        if (rec->form != REC_EXTERNAL) return;
        rec_ = nullptr;
        const uint32_t size = REC_MaxRecLen();
        if (spareRooms.take(&copy_, size)) {
            REC_Init(&copy_, 0, REC_INTERNAL);
        } else if (REC_Init(&copy_, size, REC_INTERNAL) != 0) {
            return;
        }
        owned_ = true;
        if (REC_ExtToInt(file, rec, &copy_) != 0) return;
        copy_.id = rec->id;
        REC_PutHead(&copy_);
        rec_ = &copy_;
    }
    ~Internal() {
        if (owned_) spareRooms.give(&copy_);
    }
    Internal(const Internal &) = delete;
    Internal &operator=(const Internal &) = delete;
    Record *get() const { return rec_; }

private:
    Record *rec_;
    Record copy_{};
    bool owned_ = false;
};

int keyOf(uint32_t id, uint8_t *key) {
    MEM_PutFW(key, static_cast<int32_t>(id));
    return 0;
}

int storeData(char op, DataDictPool *pool, DataDictFile *file, Record *rec) {
    uint8_t key[4];
    keyOf(rec->id, key);
    DbmDatum k{4, key};
    DbmDatum d{rec->length, rec->buffer};
    if (IDX_TestFault()) return DBM_E_WRITE;
    if (op != 'D') REC_Checked(rec, "store");
    switch (op) {
    case 'W':
        return DBM_Insert(pool->name, file->number, &k, &d);
    case 'L':
        return DBM_Load(pool->name, file->number, &k, &d);
    case 'U':
        return DBM_Update(pool->name, file->number, &k, &d);
    default:
        return DBM_Delete(pool->name, file->number, &k);
    }
}

// Adds or removes both kinds of entries; 0 or the first nonzero result.
int addEntries(DataDictPool *pool, DataDictFile *file, Record *rec) {
    int rc = IDX_Record(pool, file, rec, 'I');
    return rc != 0 ? rc : LNK_Record(pool, file, rec, 'I');
}

int removeEntries(DataDictPool *pool, DataDictFile *file, Record *rec) {
    int rc = LNK_Record(pool, file, rec, 'D');
    return rc != 0 ? rc : IDX_Record(pool, file, rec, 'D');
}

// Takes out again whatever addEntries wrote before it failed. Before the add the record's id
// had no entries, so removing every entry of the record removes exactly what was written (the
// removal of an entry that is not there changes nothing).
void undoAdd(DataDictPool *pool, DataDictFile *file, Record *rec) {
    LNK_Record(pool, file, rec, 'D');
    IDX_Record(pool, file, rec, 'D');
}

// Puts back what removeEntries removed before it failed: the removal is completed first, so
// that the record's id has no entries left, and then every entry is added once. (Adding only
// would count twice the entries that were never removed: the lists keep repeat counts.)
void undoRemove(DataDictPool *pool, DataDictFile *file, Record *rec) {
    LNK_Record(pool, file, rec, 'D');
    IDX_Record(pool, file, rec, 'D');
    IDX_Record(pool, file, rec, 'I');
    LNK_Record(pool, file, rec, 'I');
}

// The change triggers of a record that was stored or deleted. The change has happened by then,
// so a consortium message that cannot be queued is logged and answered with its warning
// instead of a failure, and the publishing trigger fires either way. A publishing service that
// is not there has logged the change it could not mark; the change itself stands.
int triggers(DataDictFile *file, Record *rec, Record *old = nullptr) {
    int cons = REC_HOOKS.consortium_trigger(file, rec);
    int oai = REC_HOOKS.publishing_trigger(file, rec, old);
    if (oai == IFS_E_NO_PUBLISHING) oai = 0;
    return oai < 0 ? oai : cons;
}

// Stores a new record by insert ('W') or load ('L') with or without its entries, and with the
// change triggers when fire is set.
int storeNew(char op, DataDictPool *pool, DataDictFile *file, Record *rec, bool entries,
             int32_t highest, bool fire) {
    // The record's id, the record, its entries and what the triggers store as one group of the
    // storage engine: their journal entries in one write, then their blocks, before the store
    // returns (inside a caller's group, with that group).
    DBM_GroupBegin(pool->name);
    auto refused = [&](int rc) {
        DBM_GroupEnd(pool->name);
        return rc;
    };
    if (rec->id == 0) {
        int rc = REC_GetNewId(pool, file, rec);
        if (rc < 0) return refused(rc);
    }
    REC_PutHead(rec);
    Internal in(file, rec);
    Record *r = in.get();
    if (r == nullptr) return refused(REC_E_COPY);
    if (rec->id < 1 || rec->id > uint32_t(highest)) return refused(REC_E_ARGUMENT);
    int rc = storeData(op, pool, file, r);
    if (rc == 0 && entries) {
        rc = addEntries(pool, file, r);
        if (rc != 0) {
            undoAdd(pool, file, r);
            storeData('D', pool, file, r);
        }
    }
    const bool stored = rc == 0;
    if (stored && fire) rc = triggers(file, rec);
    const int written = DBM_GroupEnd(pool->name);
    if (stored && written < 0) {
        // Not written: taken out again as after a failed step (the pool writes what waits at
        // its next group end, commit or close).
        if (entries) undoAdd(pool, file, r);
        storeData('D', pool, file, r);
        DBM_GroupEnd(pool->name);
        rc = written;
    }
    return rc;
}

// Whether a link of the file writes back into the records it links to: such a link's
// removal and addition change another record, so its update takes the full path.
bool writesBack(const DataDictFile *file) {
    for (const DataDictLink *link = file->links; link; link = link->next)
        for (const DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next)
            if (lt->role & DD_LT_BACK) return true;
    return false;
}

// The list changes of an update: those that take the stored version's entries out and those
// that put the new version's in, noted without being made, and each pair that takes an id out
// of a list and puts it back under the same key marked as not needed (kept[i] false): the
// lists end as after all of them (a list keeps a repeat count per id), while the journal, the
// undo and the disk see only what differs. 0, or the first error of taking the entries.
int listChanges(DataDictPool *pool, DataDictFile *file, Record *o, Record *r,
                std::vector<IdxListChange> *out, std::vector<IdxListChange> *in,
                std::vector<bool> *keptOut, std::vector<bool> *keptIn) {
    IDX_CollectChanges(out);
    int rc = removeEntries(pool, file, o);
    if (rc == 0) {
        IDX_CollectChanges(in);
        rc = addEntries(pool, file, r);
    }
    IDX_CollectChanges(nullptr);
    if (rc != 0) return rc;
    keptOut->assign(out->size(), true);
    keptIn->assign(in->size(), true);
    std::map<std::tuple<int, std::string_view, uint32_t>, std::vector<size_t>> taken;
    for (size_t i = out->size(); i-- > 0;) {
        const IdxListChange &c = (*out)[i];
        taken[{c.list, c.key, c.id}].push_back(i);
    }
    for (size_t i = 0; i < in->size(); ++i) {
        const IdxListChange &c = (*in)[i];
        auto at = taken.find({c.list, c.key, c.id});
        if (at == taken.end() || at->second.empty()) continue;
        (*keptOut)[at->second.back()] = false;
        at->second.pop_back();
        (*keptIn)[i] = false;
    }
    return 0;
}

// Makes the kept changes in order, mode 'D' or 'I'; on a failure the changes it made are made
// the other way round again, the last first. done gets those that changed a list.
int makeChanges(DataDictPool *pool, const std::vector<IdxListChange> &changes,
                const std::vector<bool> &kept, char mode, std::vector<size_t> *done) {
    for (size_t i = 0; i < changes.size(); ++i) {
        if (!kept[i]) continue;
        int rc = IDX_ApplyChange(pool, changes[i], mode);
        if (rc < 0) return rc;
        if (rc == 0) done->push_back(i);
    }
    return 0;
}

void unmakeChanges(DataDictPool *pool, const std::vector<IdxListChange> &changes,
                   const std::vector<size_t> &done, char mode) {
    for (size_t k = done.size(); k-- > 0;)
        IDX_ApplyChange(pool, changes[done[k]], mode == 'D' ? 'I' : 'D');
}

// An update of a file without write-back links: the entries that differ between the stored
// version o and the new one (rec, r its internal form) go out, the record is stored, the new
// ones come in. A step that fails puts back what the steps before it did.
int updateChanged(DataDictPool *pool, DataDictFile *file, Record *rec, Record *r, Record *o) {
    std::vector<IdxListChange> out, in;
    std::vector<bool> keptOut, keptIn;
    int rc = listChanges(pool, file, o, r, &out, &in, &keptOut, &keptIn);
    if (rc != 0) return rc;
    std::vector<size_t> doneOut, doneIn;
    rc = makeChanges(pool, out, keptOut, 'D', &doneOut);
    if (rc < 0) {
        unmakeChanges(pool, out, doneOut, 'D');
        return rc;
    }
    rc = storeData('U', pool, file, r);
    if (rc != 0) {
        // Not stored: the old version keeps its entries (a record that is not there any more
        // gets none back).
        if (rc < 0) unmakeChanges(pool, out, doneOut, 'D');
        return rc;
    }
    rc = makeChanges(pool, in, keptIn, 'I', &doneIn);
    if (rc < 0) {
        unmakeChanges(pool, in, doneIn, 'I');
        storeData('U', pool, file, o);
        unmakeChanges(pool, out, doneOut, 'D');
        return rc;
    }
    // The stored version's links count too: an item moved to another title marks both.
    return triggers(file, rec, o);
}

} // namespace

int REC_Insert(DataDictPool *pool, DataDictFile *file, Record *rec) {
    if (pool == nullptr || file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    int rc = REC_CheckPerm(pool, file, REC_INSERT);
    if (rc < 0) return rc;
    return storeNew('W', pool, file, rec, true, REC_MAX_ID, true);
}

int REC_Load(DataDictPool *pool, DataDictFile *file, Record *rec, int noEntries) {
    if (pool == nullptr || file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    return storeNew('L', pool, file, rec, noEntries == 0, REC_MAX_UPDATE_ID, false);
}

int REC_Update(DataDictPool *pool, DataDictFile *file, Record *rec, Record *old) {
    if (pool == nullptr || file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    if (rec->id < 1 || rec->id > uint32_t(REC_MAX_UPDATE_ID)) return REC_E_ARGUMENT;
    int rc = REC_CheckPerm(pool, file, REC_UPDATE);
    if (rc < 0) return rc;

    OwnedRecord stored; // read here when the caller has no stored version
    if (old == nullptr) {
        rc = REC_Read(pool, file, rec->id, &stored.rec, REC_MaxRecLen(), REC_INTERNAL);
        if (rc != 0) return rc;
        old = &stored.rec;
    }
    Internal oldIn(file, old);
    Record *o = oldIn.get();
    if (o == nullptr) return REC_E_COPY;
    if (!writesBack(file)) {
        REC_PutHead(rec);
        Internal in(file, rec);
        Record *r = in.get();
        if (r == nullptr) return REC_E_COPY;
        return updateChanged(pool, file, rec, r, o);
    }

    // A file whose links write back into other records: every entry of the stored version
    // goes, every entry of the new version comes.
    rc = removeEntries(pool, file, o);
    if (rc < 0) {
        undoRemove(pool, file, o);
        return rc;
    }
    REC_PutHead(rec);
    Internal in(file, rec);
    Record *r = in.get();
    if (r == nullptr) {
        undoRemove(pool, file, o);
        return REC_E_COPY;
    }
    rc = storeData('U', pool, file, r);
    if (rc != 0) {
        // Not stored: the old version keeps its entries (a record that is not there any more
        // gets none back).
        if (rc < 0) undoRemove(pool, file, o);
        return rc;
    }
    rc = addEntries(pool, file, r);
    if (rc != 0) {
        undoAdd(pool, file, r);
        storeData('U', pool, file, o);
        undoRemove(pool, file, o);
        return rc;
    }
    // The stored version's links count too: an item moved to another title marks both.
    return triggers(file, rec, o);
}

int REC_Delete(DataDictPool *pool, DataDictFile *file, Record *rec) {
    if (pool == nullptr || file == nullptr || rec == nullptr) return REC_E_ARGUMENT;
    int rc = REC_CheckPerm(pool, file, REC_DELETE);
    if (rc < 0) return rc;
    REC_PutHead(rec);
    Internal in(file, rec);
    Record *r = in.get();
    if (r == nullptr) return REC_E_COPY;
    // The consortium message of a deletion is made before it, from the record as it still
    // stands (in its internal form, which the trigger reads its fields from): once its
    // entries and links are gone, an item's title is found no more.
    const int cons = REC_HOOKS.consortium_trigger(file, r);
    rc = removeEntries(pool, file, r);
    if (rc < 0) {
        undoRemove(pool, file, r);
        return rc;
    }
    rc = storeData('D', pool, file, r);
    if (rc != 0) {
        // A record that is not stored (1) keeps no entries; after an error it keeps its own.
        if (rc < 0) undoRemove(pool, file, r);
        return rc;
    }
    // The publishing trigger reports a deletion that has happened.
    int oai = REC_HOOKS.publishing_trigger(file, rec, nullptr);
    if (oai == IFS_E_NO_PUBLISHING) oai = 0;
    return oai < 0 ? oai : cons;
}

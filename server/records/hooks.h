// Hooks: the calls by which the record layer (and the system set-up above it) reaches services
// of higher layers without linking to them: the consortium and publishing triggers of a stored
// record, record scripts, the XSLT engine, the cover service and the object repository.
//
// REC_HOOKS starts with the answers of an installation that lacks each service (below). A
// higher library fills its entries at start-up, before the first request:
//
//     REC_HOOKS.script_handle = &MyScripts_Handle;   // own function, same signature
//
// The services library fills the consortium trigger in SYS_INI; the script and XML libraries
// fill theirs from their own start-up call. REC_ResetHooks puts every default back.
#pragma once

#include <cstdint>

struct DataBuffer;
struct DataDictFile;
struct Record;
struct ScriptRunRequest;

struct RecordHooks {
    /// After a record of file was inserted, updated or deleted: 0, or a warning (> 0) that
    /// leaves the change standing.
    int (*consortium_trigger)(DataDictFile *file, Record *rec);
    /// After the same changes: stores the change for the pool's publishing file; 0 or negative.
    /// old is the version an update replaced (none after an insert or a delete), so that what
    /// it touched is marked too.
    int (*publishing_trigger)(DataDictFile *file, Record *rec, Record *old);
    /// A handle of at least 1 for the record script procedure of that name, or negative.
    int (*script_handle)(const char *name);
    /// Runs the script of req->handle on req->record: 0 with *changed (1 when a field store
    /// succeeded), or a negative message.
    int (*script_execute)(ScriptRunRequest *req, int *changed);
    /// Starts the XSLT engine once; 0 or negative.
    int (*xslt_start)();
    /// Ends the XSLT engine after a successful start.
    void (*xslt_end)();
    /// Transforms xml with the named style sheet into out; 0 or negative.
    int (*xslt_transform)(DataBuffer *xml, const char *stylesheet, DataBuffer *out);
    /// Asks the cover service for the key: 0 with the cover's address in out, or out empty.
    int (*cover_lookup)(const char *key, DataBuffer *out);
    /// Writes the web address of a stored object (IFS_URL_SIZE bytes with terminator).
    void (*object_url)(const char *path, char *url);
    /// 1 when the request may see the stored object of the record, else 0.
    int (*object_perm)(uint32_t id);
};

extern RecordHooks REC_HOOKS;

/// Puts back the defaults of every hook.
void REC_ResetHooks();

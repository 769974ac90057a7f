// The hook table and the answers of an installation without the services behind it.
#include "server/records/hooks.h"

#include <cstdio>
#include <cstring>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"

#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/records/outside_services.h"
#include "server/records/rec_store.h"
#include "server/records/record_scripts.h"

namespace {

// One diagnostic line per refused call: the date, then what was asked and not there.
void notThere(const char *what) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %s", DAT_Sysdate(nullptr), what);
    UTI_Error(line, nullptr);
}

DataDictPool *poolOf(const DataDictFile *file) {
    for (DataDictPool *p = COMM.data_dict.pools; p != nullptr; p = p->next)
        for (DataDictFile *f = p->files; f != nullptr; f = f->next)
            if (f == file) return p;
    return nullptr;
}

// Without the consortium service nothing can be queued: with an upload queue configured the
// change stands and is answered with the warning.
int noConsortium(DataDictFile *, Record *) {
    const char *queue = PAR_GetString(COMM.config_set, "Files", "MessUpload");
    if (queue == nullptr || queue[0] == '\0') return 0;
    notThere("Consortium trigger not there: the change is not queued for upload");
    return REC_W_TRIGGER;
}

// A pool without a publishing file publishes nothing, and a change of the publishing file
// itself marks nothing; any other change would need the publishing service.
int noPublishing(DataDictFile *file, Record *, Record *) {
    const DataDictPool *pool = poolOf(file);
    if (pool == nullptr || pool->publish_file == 0 || file->number == pool->publish_file)
        return 0;
    char what[160];
    std::snprintf(what, sizeof what,
                  "Publishing trigger not there: the change of file %u of pool %s is not marked",
                  file->number, pool->name);
    notThere(what);
    return IFS_E_NO_PUBLISHING;
}

// No script interpreter: a name the current pool does not declare is no script (-184); a
// declared script cannot be loaded.
int noScriptHandle(const char *name) {
    if (name == nullptr || COMM.current_pool == nullptr) return SCR_E_NOSCRIPT;
    for (const ApplDictScript *s = COMM.current_pool->scripts; s != nullptr; s = s->next)
        if (s->name != nullptr && std::strcmp(s->name, name) == 0) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "Record script %.40s not there: no script interpreter to run it",
                          name);
            notThere(what);
            return SCR_E_NO_INTERPRETER;
        }
    return SCR_E_NOSCRIPT;
}

int noScriptExecute(ScriptRunRequest *, int *changed) {
    if (changed) *changed = 0;
    notThere("Record script not there: no script interpreter to run it");
    return SCR_E_NO_INTERPRETER;
}

int noXsltStart() {
    notThere("System set-up: XSLT engine not there (no transformer)");
    return IFS_E_NO_TRANSFORMER;
}

void noXsltEnd() {}

int noXsltTransform(DataBuffer *, const char *stylesheet, DataBuffer *out) {
    if (out) MEM_DataClear(out);
    char what[160];
    std::snprintf(what, sizeof what, "XSLT engine not there: style sheet %.60s not applied",
                  stylesheet ? stylesheet : "");
    notThere(what);
    return IFS_E_NO_TRANSFORMER;
}

// Without a cover service no cover is found: out stays empty.
int noCoverLookup(const char *, DataBuffer *out) {
    if (out) MEM_DataClear(out);
    notThere("Cover service not there: no cover looked up");
    return 0;
}

// Without the object repository the address is the path itself, cut to the address area.
void noObjectUrl(const char *path, char *url) {
    if (url == nullptr) return;
    url[0] = '\0';
    if (path == nullptr) return;
    size_t n = strnlen(path, IFS_URL_SIZE - 1);
    std::memcpy(url, path, n);
    url[n] = '\0';
    notThere("Object repository not there: the object's path is its address");
}

// Without the object repository no object is known to be permitted.
int noObjectPerm(uint32_t) {
    notThere("Object repository not there: no object permitted");
    return 0;
}

constexpr RecordHooks kDefaultHooks = {
    &noConsortium,   &noPublishing, &noScriptHandle,   &noScriptExecute,
    &noXsltStart,    &noXsltEnd,    &noXsltTransform,  &noCoverLookup,
    &noObjectUrl,    &noObjectPerm,
};

} // namespace

RecordHooks REC_HOOKS = kDefaultHooks;

void REC_ResetHooks() {
    REC_HOOKS = kDefaultHooks;
}

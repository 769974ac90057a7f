// Running a stored record script on one record: procedure calls with fresh locals, statements,
// terms evaluated into value buffers, field reads and stores, output and check messages. A run
// is bounded by the number of statements and loop rounds and by the depth of procedure calls.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/script/record/scr_tree.h"

namespace {

constexpr int64_t kStepsDefault = 10000000;
constexpr int kCallsDefault = 100;

constexpr int E_MEMORY = -2;
constexpr int E_BOUND = -3; // a run bound was passed

using Params = std::vector<ScriptValue *>;

struct Run {
    Record *record = nullptr;
    DataBuffer *messages = nullptr;
    int changed = 0;
    int64_t steps = 0;
    int64_t maxSteps = kStepsDefault;
    int depth = 0;
    int maxDepth = kCallsDefault;
    char bound[SCR_ERROR_LEN + 1] = ""; // the text of the bound that ended the run
};

Run g_run;
char g_error[SCR_ERROR_LEN + 1];

int evalTerm(const ScriptTerm *t, ScriptValue *target, const Params &params);
int runList(const ScriptStmt *s, ScriptValue *out, const Params &params);

int step() {
    if (++g_run.steps <= g_run.maxSteps) return 0;
    if (!g_run.bound[0])
        std::snprintf(g_run.bound, sizeof g_run.bound, "Script run exceeds %lld statements",
                      static_cast<long long>(g_run.maxSteps));
    return E_BOUND;
}

// A buffer that frees itself.
struct Buf {
    ScriptValue v{};
    int rc;
    explicit Buf(int kind) { rc = SCR_InitBuf(&v, kind); }
    ~Buf() { SCR_FreeBuf(&v); }
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
};

// Evaluates a term as text into a fresh buffer: 0, 1 no value, or an error.
int evalText(const ScriptTerm *t, Buf &b, const Params &params) {
    if (b.rc < 0) return E_MEMORY;
    SCR_ClearBuf(&b.v);
    return evalTerm(t, &b.v, params);
}

// A term read as an integer through its text (missing: 0).
int evalInt(const ScriptTerm *t, int32_t *out, const Params &params) {
    *out = 0;
    if (t == nullptr) return 0;
    Buf b(SCR_TEXT);
    int rc = evalText(t, b, params);
    if (rc < 0) return rc;
    *out = SCR_IntFrBuf(&b.v);
    return 0;
}

uint16_t occurrence(int32_t v) {
    return static_cast<uint16_t>(v < 0 || v > 65535 ? 65535 : v);
}

// Argument buffers of a built-in function or a procedure call, kinds following the terms.
struct ArgBufs {
    std::vector<ScriptValue> v;
    ~ArgBufs() {
        for (ScriptValue &b : v)
            SCR_FreeBuf(&b);
    }
    int fill(const ScriptTerm *args, bool evaluate, const Params &params) {
        size_t n = 0;
        for (const ScriptTerm *a = args; a; a = a->next)
            ++n;
        v.assign(n, ScriptValue{});
        size_t i = 0;
        for (const ScriptTerm *a = args; a; a = a->next, ++i) {
            int kind = a->kind == TM_NUMBER ? SCR_INT
                       : a->kind == TM_VAR  ? a->var->kind
                       : a->kind == TM_SET  ? SCR_SET
                                            : SCR_TEXT;
            if (SCR_InitBuf(&v[i], kind) < 0) return E_MEMORY;
            if (evaluate) {
                int rc = evalTerm(a, &v[i], params);
                if (rc < 0) return rc;
            }
            SCR_StrEndBuf(&v[i]);
        }
        return 0;
    }
};

int callProc(const ScriptProc *proc, ScriptValue *out, const Params &params) {
    std::vector<ScriptValue *> saved;
    size_t n = 0;
    for (ScriptVar *v = proc->locals; v; v = v->next)
        ++n;
    std::vector<ScriptValue> fresh(n, ScriptValue{});
    size_t i = 0;
    int rc = 0;
    for (ScriptVar *v = proc->locals; v; v = v->next, ++i) {
        saved.push_back(v->value);
        if (rc == 0 && SCR_InitBuf(&fresh[i], v->kind) < 0) rc = E_MEMORY;
        v->value = &fresh[i];
    }
    if (rc == 0) rc = runList(proc->body, out, params);
    i = 0;
    for (ScriptVar *v = proc->locals; v; v = v->next, ++i) {
        SCR_FreeBuf(&fresh[i]);
        v->value = saved[i];
    }
    return rc;
}

int evalCall(const ScriptTerm *t, ScriptValue *target, const Params &params) {
    if (t->proc == nullptr) return 1;
    if (g_run.depth >= g_run.maxDepth) {
        if (!g_run.bound[0])
            std::snprintf(g_run.bound, sizeof g_run.bound,
                          "Script calls nested deeper than %d levels", g_run.maxDepth);
        return E_BOUND;
    }
    ArgBufs args;
    int rc = args.fill(t->args, true, params);
    if (rc < 0) return rc;
    Params inner;
    for (ScriptValue &b : args.v)
        inner.push_back(&b);
    ++g_run.depth;
    rc = callProc(t->proc, target, inner);
    --g_run.depth;
    return rc;
}

int evalIndicators(const ScriptTerm *t, ScriptValue *target, const Params &params);

int evalFunc(const ScriptTerm *t, ScriptValue *target, const Params &params) {
    if (t->token == TK_INDIC) return evalIndicators(t, target, params);
    ArgBufs args;
    int rc = args.fill(t->args, t->token != TK_INDIC, params);
    if (rc < 0) return rc;
    ListNode *list = nullptr;
    for (ScriptValue &b : args.v)
        if (MEM_LListAdd(&list, &b) < 0) {
            MEM_LListFree(list);
            return E_MEMORY;
        }
    rc = SCR_BiFunction(t->token, list, target);
    MEM_LListFree(list);
    return rc < 0 ? E_MEMORY : rc;
}

bool isSysId(const ScriptTerm *t) {
    return std::strcmp(t->tag, "SYS") == 0 && std::strcmp(t->code, "ID") == 0;
}

// The descriptors a field reference asks for; *indicators set when "?" asks for them.
int describe(const ScriptTerm *t, FieldDesc *fld, FieldDesc *sub, bool *askIndicators,
             const Params &params) {
    FLD_Init(fld);
    FLD_Init(sub);
    std::memcpy(fld->tag, t->tag, 4);
    *askIndicators = false;
    if (t->indicators) {
        Buf b(SCR_TEXT);
        int rc = evalText(t->indicators, b, params);
        if (rc < 0) return rc;
        if (b.v.length == 1 && b.v.data[0] == '?')
            *askIndicators = true;
        else
            std::memcpy(fld->indicators, b.v.data, b.v.length < 2 ? b.v.length : 2);
    }
    int32_t occ = 0;
    int rc = evalInt(t->occurrence, &occ, params);
    if (rc < 0) return rc;
    fld->occurrence = occurrence(occ);
    if (t->code[0]) {
        sub->tag[0] = t->code[0];
        rc = evalInt(t->sub_occurrence, &occ, params);
        if (rc < 0) return rc;
        sub->occurrence = occurrence(occ);
    }
    return 0;
}

// INDIC: its argument is a field reference that is not evaluated for its data; the value is
// the two indicators of the field it names (a subfield code in it is ignored). No value when
// the argument is no field reference or the record lacks the field.
int evalIndicators(const ScriptTerm *t, ScriptValue *target, const Params &params) {
    const ScriptTerm *ref = t->args;
    if (ref == nullptr || ref->kind != TM_FIELD || isSysId(ref)) return 1;
    FieldDesc fld, sub;
    bool askIndicators = false;
    int rc = describe(ref, &fld, &sub, &askIndicators, params);
    if (rc < 0) return rc;
    if (REC_GetField(g_run.record, &fld, nullptr) != 0) return 1;
    size_t n = strnlen(fld.indicators, 2);
    if (n == 0) return 1;
    rc = SCR_AddToBuf(target, fld.indicators, static_cast<int32_t>(n));
    return rc < 0 ? E_MEMORY : 0;
}

int evalField(const ScriptTerm *t, ScriptValue *target, const Params &params) {
    if (isSysId(t)) {
        char id[16];
        int n = std::snprintf(id, sizeof id, "%09ld", static_cast<long>(g_run.record->id));
        return SCR_AddToBuf(target, id, n);
    }
    FieldDesc fld, sub;
    bool askIndicators = false;
    int rc = describe(t, &fld, &sub, &askIndicators, params);
    if (rc < 0) return rc;
    const bool withSub = sub.tag[0] != 0 && !askIndicators;
    if (REC_GetField(g_run.record, &fld, withSub ? &sub : nullptr) != 0) return 1;
    if (askIndicators)
        return SCR_AddToBuf(target, fld.indicators,
                            static_cast<int32_t>(std::strlen(fld.indicators)));
    const FieldDesc &v = withSub ? sub : fld;
    return SCR_AddToBuf(target, reinterpret_cast<const char *>(v.data), v.length);
}

int evalTerm(const ScriptTerm *t, ScriptValue *target, const Params &params) {
    if (t == nullptr) return 1;
    int rc;
    switch (t->kind) {
    case TM_FIELD:
        return evalField(t, target, params);
    case TM_TEXT:
    case TM_BYTES:
        rc = SCR_AddToBuf(target, t->text, t->length);
        return rc == 1 ? 0 : rc;
    case TM_NUMBER:
        return SCR_IntToBuf(target, t->number);
    case TM_FUNC:
        return evalFunc(t, target, params);
    case TM_RESOLVED:
        return evalCall(t, target, params);
    case TM_VAR: {
        const ScriptValue *v = t->var->value;
        switch (t->var->kind) {
        case SCR_INT:
            return SCR_IntToBuf(target, SCR_IntFrBuf(v));
        case SCR_TEXT:
            rc = v ? SCR_AddToBuf(target, v->data, static_cast<int32_t>(v->length)) : 1;
            return rc == 1 ? 0 : rc;
        case SCR_SET:
            return SCR_SetToBuf(target, SCR_SetFrBuf(v));
        default:
            return 1;
        }
    }
    case TM_SET:
        return SCR_SetToBuf(target, t->elems);
    case TM_PARAM: {
        size_t n = t->number < 2 ? 0 : static_cast<size_t>(t->number) - 1;
        if (n >= params.size()) return 1;
        const ScriptValue *p = params[n];
        if (SCR_StrFrBuf(p) == nullptr) return 1;
        return SCR_AddToBuf(target, p->data, static_cast<int32_t>(p->length));
    }
    default:
        return 1;
    }
}

bool compare(const ScriptValue &l, const ScriptValue &r, int op) {
    const size_t n = l.length, m = r.length;
    int c = 0;
    if (n == 0 || m == 0)
        c = n == 0 && m == 0 ? 0 : n == 0 ? -1 : 1;
    else
        c = std::memcmp(l.data, r.data, n < m ? n : m);
    switch (op) {
    case OP_EQ:
        return c == 0 && n == m;
    case OP_NE:
        return !(c == 0 && n == m);
    case OP_LT:
        return c < 0 || (c == 0 && n < m);
    case OP_GT:
        return c > 0 || (c == 0 && n > m);
    case OP_LE:
        return c <= 0;
    case OP_GE:
        return c >= 0;
    default:
        return false;
    }
}

// 1 true, 0 false, or an error. A selector is the left side of a CASE's comparisons.
int evalCond(const ScriptCmp *c, const ScriptTerm *selector, const Params &params) {
    Buf left(SCR_TEXT), right(SCR_TEXT);
    if (left.rc < 0 || right.rc < 0) return E_MEMORY;
    int rc;
    if (selector && (rc = evalText(selector, left, params)) < 0) return rc;
    bool result = false;
    for (; c; c = c->next) {
        if (c->left && (rc = evalText(c->left, left, params)) < 0) return rc;
        if ((rc = evalText(c->right, right, params)) < 0) return rc;
        const bool holds = compare(left.v, right.v, c->op);
        result = c->connector == CN_AND  ? result && holds
                 : c->connector == CN_OR ? result || holds
                                         : holds;
    }
    return result ? 1 : 0;
}

int runPut(const ScriptStmt *s, ScriptValue *out, const Params &params) {
    const uint32_t mark = out->length;
    for (const ScriptTerm *t = s->term; t; t = t->next) {
        int rc = evalTerm(t, out, params);
        if (rc < 0) return rc;
        if (rc == 1) {
            // All or nothing: a term without a value takes back what the others added.
            if (out->kind == SCR_TEXT) out->length = mark;
            SCR_StrEndBuf(out);
            return 0;
        }
    }
    return 0;
}

int runAssign(const ScriptStmt *s, const Params &params) {
    if (s->term == nullptr) return 0;
    ScriptVar *var = s->var;
    Buf tmp(var->kind);
    if (tmp.rc < 0) return E_MEMORY;
    int rc = evalTerm(s->term, &tmp.v, params);
    if (rc < 0) return rc;
    ScriptValue *v = var->value;
    SCR_ClearBuf(v);
    switch (var->kind) {
    case SCR_INT:
        SCR_IntToBuf(v, SCR_IntFrBuf(&tmp.v));
        break;
    case SCR_TEXT:
        if (SCR_AddToBuf(v, tmp.v.data, static_cast<int32_t>(tmp.v.length)) < 0) return E_MEMORY;
        break;
    case SCR_SET:
        SCR_SetToBuf(v, SCR_SetFrBuf(&tmp.v));
        break;
    default:
        break;
    }
    return 0;
}

int runMessage(const ScriptStmt *s, const Params &params) {
    if (g_run.messages == nullptr) return 0;
    int32_t position = 0;
    int rc = s->field ? evalInt(s->field->occurrence, &position, params) : 0;
    if (rc < 0) return rc;
    int32_t number = 0;
    const ScriptTerm *t = s->term;
    if (t) {
        rc = evalInt(t, &number, params);
        if (rc < 0) return rc;
        t = t->next;
    }
    std::string texts[5];
    const char *params5[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    Buf b(SCR_TEXT);
    for (int i = 0; t && i < 5; t = t->next, ++i) {
        rc = evalText(t, b, params);
        if (rc < 0) return rc;
        if (rc == 1) break;
        texts[i].assign(b.v.data, b.v.length);
        params5[i] = texts[i].c_str();
    }
    if (CHK_Error(g_run.messages, s->field ? s->field->tag : "", position, number, params5) != 0)
        return E_MEMORY;
    return 0;
}

// The rank of the found field among the fields of its tag that carry its indicators, so that
// the store finds it again by those indicators.
uint16_t rankByIndicators(Record *rec, const FieldDesc &found) {
    for (uint16_t occ = 1; occ < REC_LAST; ++occ) {
        FieldDesc probe;
        FLD_Init(&probe);
        std::memcpy(probe.tag, found.tag, 4);
        std::memcpy(probe.indicators, found.indicators, 3);
        probe.occurrence = occ;
        if (REC_GetField(rec, &probe, nullptr) != 0) break;
        if (probe.data == found.data) return occ;
    }
    return found.occurrence;
}

int runField(const ScriptStmt *s, const Params &params) {
    const ScriptTerm *ref = s->field;
    FieldDesc fld, sub;
    bool askIndicators = false;
    int rc = describe(ref, &fld, &sub, &askIndicators, params);
    if (rc < 0) return rc;
    Buf value(SCR_TEXT);
    rc = evalText(s->term, value, params);
    if (rc < 0) return rc;
    const bool withSub = sub.tag[0] != 0;
    // A value a field element cannot hold is a store that fails.
    if (value.v.length > 32767) return 0;
    FieldDesc askF = fld, askS = sub;
    Record *rec = g_run.record;
    const bool found = REC_GetField(rec, &fld, withSub ? &sub : nullptr) == 0;
    auto *data = reinterpret_cast<uint8_t *>(value.v.data);
    const auto length = static_cast<uint16_t>(value.v.length);
    int stored;
    if (found && length > 0) {
        if (withSub) {
            sub.data = data;
            sub.length = length;
            stored = REC_UpdateField(rec, &askF, &sub);
        } else {
            fld.occurrence = rankByIndicators(rec, fld);
            fld.data = data;
            fld.length = length;
            stored = REC_UpdateField(rec, &fld, nullptr);
        }
    } else if (found) {
        stored = REC_DeleteField(rec, &askF, withSub ? &askS : nullptr);
    } else if (length > 0) {
        if (withSub) {
            askS.data = data;
            askS.length = length;
            askS.attr1 = 1;
        } else {
            askF.data = data;
            askF.length = length;
        }
        askF.attr1 = 1;
        stored = REC_InsertField(rec, &askF, withSub ? &askS : nullptr);
    } else {
        return 0;
    }
    if (stored == 0) g_run.changed = 1;
    return 0;
}

int runStmt(const ScriptStmt *s, ScriptValue *out, const Params &params) {
    int rc = step();
    if (rc < 0) return rc;
    switch (s->kind) {
    case ST_PUT:
        return runPut(s, out, params);
    case ST_IF:
        rc = evalCond(s->cond, nullptr, params);
        if (rc < 0) return rc;
        return runList(rc ? s->body : s->else_body, out, params);
    case ST_LOOP:
        for (;;) {
            if ((rc = runList(s->body, out, params)) != 0) return rc;
            if ((rc = evalCond(s->cond, nullptr, params)) != 0) return rc < 0 ? rc : 0;
            if ((rc = step()) < 0) return rc;
        }
    case ST_WHILE:
        for (;;) {
            if ((rc = evalCond(s->cond, nullptr, params)) <= 0) return rc;
            if ((rc = runList(s->body, out, params)) != 0) return rc;
            if ((rc = step()) < 0) return rc;
        }
    case ST_CHOOSE: {
        for (const ScriptCase *c = s->cases; c; c = c->next) {
            if (c->cmps == nullptr) continue;
            rc = evalCond(c->cmps, s->term, params);
            if (rc < 0) return rc;
            if (rc) return runList(c->body, out, params);
        }
        for (const ScriptCase *c = s->cases; c; c = c->next)
            if (c->cmps == nullptr) return runList(c->body, out, params);
        return 0;
    }
    case ST_ASSIGN:
        return runAssign(s, params);
    case ST_MESSAGE:
        return runMessage(s, params);
    case ST_FIELD:
        return runField(s, params);
    default:
        return 0;
    }
}

int runList(const ScriptStmt *s, ScriptValue *out, const Params &params) {
    for (; s; s = s->next) {
        int rc = runStmt(s, out, params);
        if (rc != 0) return rc;
    }
    return 0;
}

int failRun(ScriptRunRequest *req, int kind, const char *text) {
    SCR_CopyCut(g_error, sizeof g_error, text);
    req->error_kind = kind;
    req->error = g_error;
    return -1;
}

} // namespace

int SCR_Exec(ScriptRunRequest *req, int *changed) {
    g_run.changed = 0;
    if (changed) *changed = 0;
    if (req == nullptr) return -1;
    g_error[0] = 0;
    req->error_kind = 0;
    req->error = g_error;
    if (req->output) MEM_DataClear(req->output);
    Script *script = SCR_GetScript(req->handle);
    if (script == nullptr || script->procs == nullptr)
        return failRun(req, SCR_K_NOSCRIPT, "Invalid script-handle");
    if (req->record == nullptr) return failRun(req, SCR_K_ARGUMENT, "Invalid record");

    g_run = Run{};
    g_run.record = req->record;
    g_run.messages = req->messages;
    const long steps = PAR_GetLong(COMM.config_set, "Limits", "ScriptSteps");
    const int calls = PAR_GetInt(COMM.config_set, "Limits", "ScriptCalls");
    g_run.maxSteps = steps > 0 ? steps : kStepsDefault;
    g_run.maxDepth = calls > 0 ? calls : kCallsDefault;

    int rc = 0;
    ScriptValue out{};
    std::vector<ScriptValue> paramBufs;
    Params params;
    std::vector<ScriptValue> globals;
    if (SCR_InitBuf(&out, SCR_TEXT) < 0) rc = E_MEMORY;
    const int count = req->param_count < 0                ? 0
                      : req->param_count > SCR_MAX_PARAMS ? SCR_MAX_PARAMS
                                                          : req->param_count;
    paramBufs.assign(static_cast<size_t>(count), ScriptValue{});
    for (int i = 0; rc == 0 && i < count; ++i) {
        if (SCR_InitBuf(&paramBufs[i], SCR_TEXT) < 0 ||
            SCR_StrToBuf(&paramBufs[i], req->params[i]) < 0)
            rc = E_MEMORY;
        params.push_back(&paramBufs[i]);
    }
    if (rc < 0) {
        for (ScriptValue &b : paramBufs)
            SCR_FreeBuf(&b);
        SCR_FreeBuf(&out);
        return failRun(req, SCR_K_RESOURCES, "Not enough memory");
    }
    size_t n = 0;
    for (ScriptVar *v = script->globals; v; v = v->next)
        ++n;
    globals.assign(n, ScriptValue{});
    size_t i = 0;
    for (ScriptVar *v = script->globals; v; v = v->next, ++i) {
        if (rc == 0 && SCR_InitBuf(&globals[i], v->kind) < 0) rc = E_MEMORY;
        v->value = &globals[i];
    }
    if (rc == 0) rc = callProc(script->procs, &out, params);
    i = 0;
    for (ScriptVar *v = script->globals; v; v = v->next, ++i) {
        SCR_FreeBuf(&globals[i]);
        v->value = nullptr;
    }
    for (ScriptValue &b : paramBufs)
        SCR_FreeBuf(&b);
    if (out.length > 0 && req->output && MEM_DataMove(req->output, out.length, out.data) != 0 &&
        rc == 0)
        rc = E_MEMORY;
    SCR_FreeBuf(&out);
    if (rc < 0) {
        if (rc == E_BOUND) return failRun(req, SCR_K_RESOURCES, g_run.bound);
        return failRun(req, SCR_K_RESOURCES, "Not enough memory");
    }
    if (changed) *changed = g_run.changed;
    return 0;
}

int SCR_Execute(ScriptRunRequest *req, int *changed) {
    if (SCR_Exec(req, changed) == 0) return 0;
    if (req == nullptr) return SCR_E_ARGUMENT;
    std::printf("\nScript-Error [%d]: %s\n", req->error_kind, req->error ? req->error : "");
    switch (req->error_kind) {
    case SCR_K_ARGUMENT:
        return SCR_E_ARGUMENT;
    case SCR_K_NOSCRIPT:
        return SCR_E_NOSCRIPT;
    default:
        return SCR_E_RESOURCES;
    }
}

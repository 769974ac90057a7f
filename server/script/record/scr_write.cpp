// Writing a stored script back as source text: every procedure, the named one first, two
// blanks of indentation per nesting level, each line cut at 123 characters and written in
// Latin-1, the character set in which script files are read.
#include <cstdio>
#include <cstring>
#include <string>

#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/script/record/scr_tree.h"

namespace {

// One static buffer serves every call of SCR_Write. The request receives a pointer to it, not a
// copy, so a caller has to use or copy the text before the next call clears it.
char g_error[SCR_ERROR_LEN + 1];

const char *kindWord(int kind) {
    return kind == SCR_INT ? "INT " : kind == SCR_TEXT ? "STRING " : "STRSET ";
}

// The blanks around the sign belong to the result, and cond() relies on them: "CASE" followed by "
// < " needs no blank of its own. A code without a case here, OP_NE included, is written as #.
const char *opText(int op) {
    switch (op) {
    case OP_EQ:
        return " = ";
    case OP_LT:
        return " < ";
    case OP_LE:
        return " <= ";
    case OP_GT:
        return " > ";
    case OP_GE:
        return " >= ";
    default:
        return " # ";
    }
}

// Terms and conditions are built as strings; only put() writes to the file. A set literal carries
// line breaks inside its string, which is why the term methods pass along the column at which
// their text starts. The file is borrowed: it must stay open while lines are written, and the
// caller closes it.
class Writer {
public:
    explicit Writer(BioFile *file) : file_(file) {}

    void proc(const ScriptProc *p, const ScriptVar *globals) {
        line(0, std::string("PROC ") + p->name);
        // kindWord() ends with a blank, so a global integer C becomes "G_INT C" and a local one
        // "INT C". Declarations carry no value here; values come from the ASSIGN statements of the
        // body.
        for (const ScriptVar *v = globals; v; v = v->next)
            line(1, std::string("G_") + kindWord(v->kind) + v->name);
        for (const ScriptVar *v = p->locals; v; v = v->next)
            line(1, std::string(kindWord(v->kind)) + v->name);
        list(1, p->body);
        line(0, "END PROC");
    }
    bool ok() const { return ok_; }

private:
    // Writes one statement line; a set literal inside may have broken it into several.
    void line(int level, const std::string &text) {
        std::string indent(static_cast<size_t>(level) * 2, ' ');
        size_t from = 0;
        for (;;) {
            size_t nl = text.find('\n', from);
            std::string piece = text.substr(from, nl == std::string::npos ? nl : nl - from);
            // Only the first piece is indented here. Later pieces bring their own padding from the
            // set literal in term(), and a second indent would push the elements out of line.
            put(from == 0 ? indent + piece : piece);
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
    }
    void put(const std::string &text) {
        char latin[SCR_LINE_LEN * 4 + 8];
        // The cut is made in bytes before conversion, but it cannot cost a character that belongs
        // on the line: a UTF-8 character takes at most four bytes, and the buffer holds more than
        // four times SCR_LINE_LEN.
        std::string cut = text.substr(0, sizeof latin - 1);
        int n = UTF_StrToIso(cut.data(), static_cast<int>(cut.size()), latin, sizeof latin);
        // The limit counts Latin-1 characters, one byte each, and also guarantees that the line
        // feed stored at latin[n] stays inside the buffer.
        if (n > SCR_LINE_LEN) n = SCR_LINE_LEN;
        latin[n] = '\n';
        // A failed write is only remembered; the remaining lines are still tried, and SCR_Write
        // asks ok() at the end.
        if (BIO_Write(file_, latin, n + 1) != 0) ok_ = false;
    }

    void list(int level, const ScriptStmt *s) {
        for (; s; s = s->next)
            stmt(level, s);
    }

    void stmt(int level, const ScriptStmt *s) {
        // The column where the statement's text begins, for aligning set elements.
        col_ = static_cast<size_t>(level) * 2;
        switch (s->kind) {
        case ST_PUT:
            line(level, joined("PUT ", s->term));
            break;
        case ST_IF:
            // The number passed to cond() is the length of the text before the condition, here 3
            // for "IF ".
            line(level, "IF " + cond(s->cond, 3) + " THEN");
            list(level + 1, s->body);
            if (s->else_body) {
                line(level, "ELSE");
                list(level + 1, s->else_body);
            }
            line(level, "END IF");
            break;
        case ST_LOOP:
            line(level, "LOOP");
            list(level + 1, s->body);
            // The statements of the body went through stmt() and left col_ at their own deeper
            // level, so it is set back before the UNTIL condition is laid out.
            col_ = static_cast<size_t>(level) * 2;
            line(level, "UNTIL " + cond(s->cond, 6));
            break;
        case ST_WHILE:
            line(level, "WHILE " + cond(s->cond, 6));
            list(level + 1, s->body);
            line(level, "END WHILE");
            break;
        case ST_CHOOSE: {
            std::string head = "CHOOSE ";
            line(level, head + term(s->term, col_ + head.size()));
            for (const ScriptCase *c = s->cases; c; c = c->next) {
                // The body of the previous case has moved col_, so each CASE sets it again, one
                // level below CHOOSE; its statements follow two levels below.
                col_ = static_cast<size_t>(level + 1) * 2;
                line(level + 1, c->cmps ? "CASE" + cond(c->cmps, 4) : std::string("CASE ELSE"));
                list(level + 2, c->body);
            }
            line(level, "END CHOOSE");
            break;
        }
        case ST_ASSIGN:
            // An assignment without a value produces no line; the variable itself is declared by
            // proc().
            if (s->term) {
                std::string head = std::string(s->var->name) + " = ";
                line(level, head + term(s->term, col_ + head.size()));
            }
            break;
        case ST_MESSAGE: {
            std::string head = "MESSAGE ";
            // The field reference is followed by a blank, not a plus sign, so the text reads like
            // MESSAGE :245.2 150 + "one".
            if (s->field) head += term(s->field, col_ + head.size()) + " ";
            line(level, joined(head, s->term));
            break;
        }
        case ST_FIELD: {
            std::string head = term(s->field, col_) + " = ";
            line(level, head + term(s->term, col_ + head.size()));
            break;
        }
        default:
            break;
        }
    }

    std::string joined(const std::string &head, const ScriptTerm *t) {
        std::string out = head;
        for (; t; t = t->next) {
            // A plus sign is added only once something follows the head, so the first term gets
            // none.
            if (t != nullptr && out.size() > head.size()) out += " + ";
            out += term(t, col_ + lastLine(out));
        }
        return out;
    }
    // The length of the text after the last line break, or of the whole text if there is none.
    // Added to a start column, it tells where the next term begins on a line not yet broken.
    static size_t lastLine(const std::string &s) {
        size_t nl = s.rfind('\n');
        return nl == std::string::npos ? s.size() : s.size() - nl - 1;
    }

    // `at`: the column at which the condition text starts.
    std::string cond(const ScriptCmp *c, size_t at) {
        std::string out;
        for (; c; c = c->next) {
            if (c->connector == CN_AND) out += " AND ";
            if (c->connector == CN_OR) out += " OR ";
            // A CASE comparison has no left term, so its sign follows the connector directly, as
            // in CASE = 1 OR = 2.
            if (c->left) out += term(c->left, col_ + at + lastLine(out));
            out += opText(c->op);
            out += term(c->right, col_ + at + lastLine(out));
        }
        return out;
    }

    // A quote inside the text is doubled, so a"b becomes "a""b". The length decides where the text
    // ends, not a zero byte.
    static std::string quoted(const char *text, int32_t n) {
        std::string out = "\"";
        for (int32_t i = 0; i < n; ++i) {
            if (text[i] == '"') out += '"';
            out += text[i];
        }
        return out + "\"";
    }
    static std::string hex(const char *bytes, int32_t n) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string out = "HEX\"";
        for (int32_t i = 0; i < n; ++i) {
            // The byte is made unsigned first, because a negative char would give an index outside
            // the digit table. The byte 0x4A becomes the digits 4 and A.
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
        return out + "\"";
    }
    std::string args(const ScriptTerm *a, size_t at) {
        std::string out;
        for (; a; a = a->next) {
            if (!out.empty()) out += ", ";
            out += term(a, at + lastLine(out));
        }
        return out;
    }

    // `at`: the column at which the term's text starts (set elements align under the first).
    std::string term(const ScriptTerm *t, size_t at) {
        if (t == nullptr) return "";
        char number[16];
        switch (t->kind) {
        case TM_FIELD: {
            // The system number is stored as tag SYS with code ID; the general form below would
            // write it as :SYS$ID.
            if (std::strcmp(t->tag, "SYS") == 0 && std::strcmp(t->code, "ID") == 0) return ":SYSID";
            std::string out = std::string(":") + t->tag;
            if (t->indicators) out += "/" + term(t->indicators, at + out.size() + 1);
            if (t->occurrence) out += "." + term(t->occurrence, at + lastLine(out) + 1);
            if (t->code[0]) {
                out += std::string("$") + t->code;
                if (t->sub_occurrence) out += "." + term(t->sub_occurrence, at + lastLine(out) + 1);
            }
            return out;
        }
        case TM_TEXT:
            return quoted(t->text, t->length);
        case TM_BYTES:
            return hex(t->text, t->length);
        case TM_NUMBER:
            // The number is printed as unsigned, so no minus sign can appear. Ten digits at most
            // fit the buffer, also with &P in front.
            std::snprintf(number, sizeof number, "%u", static_cast<uint32_t>(t->number));
            return number;
        case TM_FUNC: {
            const ScriptBuiltin *b = SCR_Builtin(t->token);
            std::string out = b ? b->word : "";
            // A function without arguments is written as its bare word, without parentheses.
            if (t->args) out += "(" + args(t->args, at + out.size() + 1) + ")";
            return out;
        }
        case TM_CALL:
        // Both kinds of call are written by name, so it makes no difference whether proc has been
        // filled in.
        case TM_RESOLVED: {
            std::string out = std::string("DO(") + t->name;
            if (t->args) out += "(" + args(t->args, at + out.size() + 1) + ")";
            return out + ")";
        }
        case TM_VAR:
            return t->var ? t->var->name : "";
        case TM_SET: {
            std::string out = "{ ";
            for (const ScriptElem *e = t->elems; e; e = e->next) {
                out += e->bytes ? hex(e->data, e->length) : quoted(e->data, e->length);
                // The padding counts the two characters of the opening brace. With the set
                // starting at column 6, the first element stands at column 8 and each further line
                // begins with 8 blanks.
                if (e->next) out += ", \n" + std::string(at + 2, ' ');
            }
            return out + " }";
        }
        case TM_PARAM:
            std::snprintf(number, sizeof number, "&P%u", static_cast<uint32_t>(t->number));
            return number;
        default:
            return "";
        }
    }

    BioFile *file_;
    size_t col_ = 0;
    bool ok_ = true;
};

// Fills in the request and returns -1, so callers can return its result directly. A null arg adds
// nothing to the text.
int fail(ScriptFileRequest *req, const char *text, const char *arg) {
    char full[512];
    std::snprintf(full, sizeof full, "%s%s", text, arg ? arg : "");
    SCR_CopyCut(g_error, sizeof g_error, full);
    req->error_kind = SCR_K_ARGUMENT;
    req->error = g_error;
    return -1;
}

} // namespace

int SCR_Write(ScriptFileRequest *req) {
    if (req == nullptr) return -1;
    g_error[0] = 0;
    req->error_kind = 0;
    req->error = g_error;
    // The handle is looked up before the file is opened, so an invalid handle leaves the output
    // file alone.
    Script *script = SCR_GetScript(req->handle);
    if (script == nullptr) return fail(req, "Invalid Script-Handle", nullptr);
    BioFile file;
    BIO_Init(&file);
    if (req->file == nullptr || BIO_Open(&file, req->file, 'O', 'T') != 0)
        return fail(req, "Cannot open file ", req->file);
    // The close comes first in the final check, so the file is closed even when a line has already
    // failed.
    Writer w(&file);
    // Globals belong to the whole script and are declared once, in the first procedure.
    for (const ScriptProc *p = script->procs; p; p = p->next)
        w.proc(p, p == script->procs ? script->globals : nullptr);
    // A file that did not take every line is not reported as written.
    if (BIO_Close(&file) != 0 || !w.ok()) return fail(req, "Cannot write file ", req->file);
    return 0;
}

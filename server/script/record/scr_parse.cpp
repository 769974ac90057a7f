// Reading a record script: the lexer over 119-byte pieces of the file converted from Latin-1,
// locating a procedure by name, and the recursive-descent parser that builds the tree of the
// named procedure and of every procedure it calls.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/script/record/scr_tree.h"

namespace {

constexpr int kPiece = 120; // a read takes at most 119 bytes
// Twice a full piece and the terminator fit, 119 * 2 + 1 = 239, so each byte may become two in the
// conversion.
constexpr int kLine = 241;  // the converted piece
constexpr int kNestingDefault = 64;

// The word is compared without regard to case, and a hit wins over a name, so a variable cannot be
// called LEFT or DATE. Longer signs must stand before their own beginnings: with "<" ahead of
// "<=", the "=" would come out as a token of its own.
struct Keyword {
    const char *word;
    int code;
};

// Tried in this order; a word beginning with a letter or digit must not be followed by one.
const Keyword kKeywords[] = {
    {"PROC", TK_PROC},
    {"END PROC", TK_END_PROC},
    {"IF", TK_IF},
    {"THEN", TK_THEN},
    {"ELSE", TK_ELSE},
    {"END IF", TK_END_IF},
    {"LOOP", TK_LOOP},
    {"UNTIL", TK_UNTIL},
    {"WHILE", TK_WHILE},
    {"END WHILE", TK_END_WHILE},
    {"CHOOSE", TK_CHOOSE},
    {"CASE", TK_CASE},
    {"END CHOOSE", TK_END_CHOOSE},
    {"MESSAGE", TK_MESSAGE},
    {"INT", TK_INT},
    {"STRING", TK_STRING},
    {"STRSET", TK_STRSET},
    {"G_INT", TK_G_INT},
    {"G_STRING", TK_G_STRING},
    {"G_STRSET", TK_G_STRSET},
    {"AND", TK_AND},
    {"OR", TK_OR},
    {"LT", TK_LT},
    {"LE", TK_LE},
    {"EQ", TK_EQ},
    {"GE", TK_GE},
    {"GT", TK_GT},
    {"NE", TK_NE},
    {"<=", TK_LE},
    {"<", TK_LT},
    {">=", TK_GE},
    {">", TK_GT},
    {"=", TK_EQ},
    {"#", TK_NE},
    {"(", TK_LPAREN},
    {")", TK_RPAREN},
    {",", TK_COMMA},
    {"$", TK_DOLLAR},
    {".", TK_DOT},
    {"/", TK_SLASH},
    {"PUT", TK_PUT},
    {"+", TK_PLUS},
    {"NOT", TK_NOT},
    {"NL", TK_NL},
    {"LTRIM", TK_LTRIM},
    {"RTRIM", TK_RTRIM},
    {"INITCAP", TK_INITCAP},
    {"UPPER", TK_UPPER},
    {"LOWER", TK_LOWER},
    {"TRANSLATE", TK_TRANSLATE},
    {"CONCAT", TK_CONCAT},
    {"SUBSTR", TK_SUBSTR},
    {"LPAD", TK_LPAD},
    {"RPAD", TK_RPAD},
    {"REPLACE", TK_REPLACE},
    {"INSTR", TK_INSTR},
    {"DELSTR", TK_DELSTR},
    {"LEFT", TK_LEFT},
    {"RIGHT", TK_RIGHT},
    {"INDIC", TK_INDIC},
    {"BEGSTR", TK_BEGSTR},
    {"ENDSTR", TK_ENDSTR},
    {"ADD", TK_ADD},
    {"SUB", TK_SUB},
    {"MUL", TK_MUL},
    {"DIV", TK_DIV},
    {"DATE", TK_DATE},
    {"TIME", TK_TIME},
    {"CHKFLD", TK_CHKFLD},
    {"DO", TK_DO},
    {":", TK_FIELD},
    {"\"", TK_TEXT},
    {"HEX", TK_HEX},
    {"{", TK_LBRACE},
    {"}", TK_RBRACE},
    {"&P", TK_PARAM},
    {nullptr, TK_END},
};

// The count is the most arguments the parser accepts; fewer are allowed, and 0 means the word
// stands without parentheses. SCR_Builtin stops at the null word, so that entry must stay last.
const ScriptBuiltin kBuiltins[] = {
    {TK_NL, 0, "NL"},
    {TK_LTRIM, 2, "LTRIM"},
    {TK_RTRIM, 2, "RTRIM"},
    {TK_INITCAP, 1, "INITCAP"},
    {TK_UPPER, 1, "UPPER"},
    {TK_LOWER, 1, "LOWER"},
    {TK_TRANSLATE, 2, "TRANSLATE"},
    {TK_CONCAT, 2, "CONCAT"},
    {TK_SUBSTR, 3, "SUBSTR"},
    {TK_LPAD, 3, "LPAD"},
    {TK_RPAD, 3, "RPAD"},
    {TK_REPLACE, 3, "REPLACE"},
    {TK_INSTR, 3, "INSTR"},
    {TK_DELSTR, 3, "DELSTR"},
    {TK_LEFT, 2, "LEFT"},
    {TK_RIGHT, 2, "RIGHT"},
    {TK_INDIC, 1, "INDIC"},
    {TK_BEGSTR, 2, "BEGSTR"},
    {TK_ENDSTR, 2, "ENDSTR"},
    {TK_ADD, 2, "ADD"},
    {TK_SUB, 2, "SUB"},
    {TK_MUL, 2, "MUL"},
    {TK_DIV, 2, "DIV"},
    {TK_DATE, 1, "DATE"},
    {TK_TIME, 1, "TIME"},
    {TK_CHKFLD, 2, "CHKFLD"},
    {TK_END, 0, nullptr},
};

bool alnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool alpha(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A code equal to above is refused, so TK_NL as the bound shuts out NL itself. That keeps NL from
// beginning an argument, an indicator or an occurrence.
bool isTermStart(int code, int above) {
    if (code <= above) return false;
    if (code >= TK_NL && code <= 499) return SCR_Builtin(code) != nullptr;
    switch (code) {
    case TK_DO:
    case TK_FIELD:
    case TK_TEXT:
    case TK_HEX:
    case TK_LBRACE:
    case TK_NUMBER:
    case TK_NAME:
    case TK_PARAM:
        return true;
    default:
        return false;
    }
}

// A statement list stops at any of these without taking it; the construct that opened the list
// then checks that it is its own. An IF closed by END WHILE therefore fails where END IF is
// expected.
bool closesList(int code) {
    switch (code) {
    case TK_END_PROC:
    case TK_END_IF:
    case TK_END_WHILE:
    case TK_END_CHOOSE:
    case TK_UNTIL:
    case TK_ELSE:
    case TK_CASE:
        return true;
    default:
        return false;
    }
}

// The target must hold SCR_NAME_LEN + 1 bytes. Longer names are cut, so two names that differ only
// after that length become one.
void copyName(char *out, const char *p, int n) {
    if (n > SCR_NAME_LEN) n = SCR_NAME_LEN;
    std::memcpy(out, p, static_cast<size_t>(n));
    out[n] = 0;
}

// Recursive descent with one token of lookahead: have_, code_, start_ and tlen_ describe the
// current token, which lies in line_. A parse method starts on its first token and leaves the
// current token just after its last. The first error stays in err_ and callers give up when they
// see it, so a returned null is a failure only if err_ is set.
class Parser {
public:
    Parser(Script *script, ParseFailure *fail) : script_(script), fail_(fail) {
        BIO_Init(&file_);
        // A setting of zero or less falls back on the default of 64.
        int n = PAR_GetInt(COMM.config_set, "Limits", "ScriptNesting");
        maxDepth_ = n > 0 ? n : kNestingDefault;
    }
    ~Parser() { BIO_Close(&file_); }

    int run(const char *path, const char *name) {
        if (BIO_Open(&file_, path, 'I', 'T') != 0) return PARSE_FILE;
        if (!locate(name)) return PARSE_NOTFOUND;
        next();
        ScriptProc *p = parseProc();
        if (err_) return err_;
        // The named procedure heads the list, and the list is not empty from here on, so last is
        // set whenever the loop below appends to it.
        script_->procs = p;
        // Resolve the calls in order, including those that resolving adds.
        for (size_t i = 0; i < pending_.size(); ++i) {
            // Indexed, because parseProc appends to pending_ and may move its storage. A procedure
            // already in the list is shared, so when A calls B and B calls A, each is read once
            // and the loop ends.
            ScriptTerm *call = pending_[i];
            ScriptProc *found = nullptr;
            ScriptProc *last = nullptr;
            for (ScriptProc *q = script_->procs; q; q = q->next) {
                // Without regard to case, as locating does: a spelling that differs from the
                // PROC line only in case must not read the procedure again and again.
                if (!found && STR_CmpNoCase(q->name, call->name) == 0) found = q;
                last = q;
            }
            if (found == nullptr) {
                // The search starts again from the top of the file, so a called procedure may
                // stand before or after its caller.
                if (!locate(call->name)) {
                    copyName(fail_->missing, call->name, static_cast<int>(std::strlen(call->name)));
                    return PARSE_MISSING;
                }
                next();
                found = parseProc();
                if (err_) return err_;
                last->next = found;
            }
            call->proc = found;
            call->kind = TM_RESOLVED;
        }
        return PARSE_OK;
    }

private:
    // ---- Lexer ----

    bool readLine() {
        char raw[kPiece];
        if (BIO_GetLine(&file_, raw, kPiece) != 0) return false;
        ++lineNo_;
        int room = kLine;
        TRL_IsoText(raw, static_cast<int>(std::strlen(raw)), line_, &room);
        // room goes in as the space and comes back as the length written; the clamp keeps the
        // terminator inside the buffer.
        len_ = room < 0 ? 0 : room >= kLine ? kLine - 1 : room;
        line_[len_] = 0;
        for (int i = 0; i < len_; ++i)
            if (line_[i] == '\n' || line_[i] == '\r' || line_[i] == 0) {
                len_ = i;
                break;
            }
        // The zero behind the text lets the lexer look one byte past a token, at p[w] or at the
        // second "/" of a comment.
        line_[len_] = 0;
        pos_ = 0;
        haveLine_ = true;
        return true;
    }

    // Leaves have_ false at the end of the file, with code_ reset, so that code looking at code_
    // alone cannot act on an old token.
    void next() {
        have_ = false;
        code_ = TK_NONE;
        for (;;) {
            if (!haveLine_) {
                if (!readLine()) return;
                if (line_[0] == '*') {
                    haveLine_ = false;
                    continue;
                }
            }
            while (pos_ < len_ && (line_[pos_] == ' ' || line_[pos_] == '\t'))
                ++pos_;
            // A comment is looked for only between tokens, so "//" inside a quoted text stays part
            // of it.
            if (pos_ >= len_ || (line_[pos_] == '/' && line_[pos_ + 1] == '/')) {
                haveLine_ = false;
                continue;
            }
            break;
        }
        start_ = pos_;
        const char *p = line_ + pos_;
        code_ = TK_NONE;
        int n = 0;
        for (const Keyword *k = kKeywords; k->word; ++k) {
            int w = static_cast<int>(std::strlen(k->word));
            if (pos_ + w > len_ || STR_nCmpNoCase(p, k->word, static_cast<size_t>(w)) != 0)
                continue;
            // Without this, a name such as INTRO would read as INT followed by RO. Signs are
            // exempt, which is why &P3 reads as &P and the number 3.
            if (alnum(static_cast<unsigned char>(k->word[0])) &&
                alnum(static_cast<unsigned char>(p[w])))
                continue;
            code_ = k->code;
            n = w;
            break;
        }
        // The name behind ":" or "$" belongs to the same token, so :245 is one token and its text
        // keeps the sign.
        if (code_ == TK_DOLLAR || code_ == TK_FIELD) {
            while (pos_ + n < len_ && alnum(static_cast<unsigned char>(p[n])))
                ++n;
        } else if (code_ == TK_TEXT) {
            // A doubled quote is stepped over as a pair and does not close the text: "a""b" is one
            // token of six bytes. A text without a closing quote runs to the end of the piece.
            while (pos_ + n < len_) {
                if (p[n] == '"') {
                    if (pos_ + n + 1 < len_ && p[n + 1] == '"') {
                        n += 2;
                        continue;
                    }
                    ++n;
                    break;
                }
                ++n;
            }
        } else if (code_ == TK_NONE) {
            if (std::isdigit(static_cast<unsigned char>(p[0]))) {
                code_ = TK_NUMBER;
                while (pos_ + n < len_ && std::isdigit(static_cast<unsigned char>(p[n])))
                    ++n;
            } else {
                // TK_NAME also covers stray signs, so nameToken checks for a letter before it
                // takes one.
                code_ = TK_NAME;
                while (pos_ + n < len_ && alnum(static_cast<unsigned char>(p[n])))
                    ++n;
                if (n == 0) n = 1; // a character that starts no token stands alone
            }
        }
        tlen_ = n;
        pos_ += n;
        have_ = true;
        int echo = SCR_EchoLevel();
        if (echo > 0) {
            std::printf("\n%03d : %.*s", code_ % 1000, tlen_, line_ + start_);
            if (echo == 2) {
                std::fflush(stdout);
                std::getchar();
            }
        }
    }

    // Finds the line whose first token is PROC followed by the name and sets the lexer to it.
    bool locate(const char *name) {
        if (BIO_SetPos(&file_, 0, 'B') != 0) return false;
        lineNo_ = 0;
        haveLine_ = false;
        const size_t wl = std::strlen(name);
        // Works on raw lines, not tokens, so the text in between need not parse. The first
        // matching line wins when a name occurs twice.
        while (readLine()) {
            if (line_[0] == '*') continue;
            int p = 0;
            while (p < len_ && (line_[p] == ' ' || line_[p] == '\t'))
                ++p;
            if (p + 4 > len_ || STR_nCmpNoCase(line_ + p, "PROC", 4) != 0 ||
                alnum(static_cast<unsigned char>(line_[p + 4])))
                continue;
            p += 4;
            while (p < len_ && (line_[p] == ' ' || line_[p] == '\t'))
                ++p;
            if (!alpha(static_cast<unsigned char>(line_[p]))) continue;
            if (p + static_cast<int>(wl) > len_ || STR_nCmpNoCase(line_ + p, name, wl) != 0)
                continue;
            // A blank or the end of the line must follow the name, so a search for ADDR passes
            // over PROC ADDRESS. An empty name fails here too, since line_[p] is then a letter.
            if (static_cast<unsigned char>(line_[p + wl]) > ' ') continue;
            // Back to the start of the line, so that the caller's next() yields PROC itself, which
            // parseProc expects; until then have_ and code_ are those of an earlier token.
            pos_ = 0;
            return true;
        }
        haveLine_ = false;
        return false;
    }

    // ---- Errors and allocation ----

    void syntax() {
        // Only the first error is kept, as later ones would hide where reading broke off. The
        // failure gets the text from the current token on, cut to fit, or an empty one at the end
        // of the file.
        if (err_) return;
        err_ = PARSE_SYNTAX;
        fail_->line = lineNo_;
        fail_->rest[0] = 0;
        if (have_) SCR_CopyCut(fail_->rest, sizeof fail_->rest, line_ + start_);
    }
    // No constructor runs and the parser sets only the fields it needs, so SCR_Carve must hand out
    // zeroed memory: the next link of a list's last node, for example, is not written here.
    template <class T> T *make() {
        T *p = static_cast<T *>(SCR_Carve(sizeof(T)));
        if (p == nullptr && !err_) err_ = PARSE_MEMORY;
        return p;
    }
    // Consumes the token on success. Where parseStatement ignores the result, err_ still carries
    // the failure to its final return.
    bool expect(int code) {
        if (err_) return false;
        if (!have_ || code_ != code) {
            syntax();
            return false;
        }
        next();
        return true;
    }
    // Counts one level of nesting; false (and the failure set) past the bound.
    struct Level {
        Parser &p;
        bool ok;
        // Statements and terms share one counter: in PUT UPPER(LOWER("x")) the statement is level
        // 1, UPPER 2, LOWER 3 and the text 4. The destructor takes the count back even when the
        // bound was passed, since it was raised before the test.
        explicit Level(Parser &parser) : p(parser), ok(++parser.depth_ <= parser.maxDepth_) {
            if (!ok && !p.err_) {
                p.err_ = PARSE_NESTING;
                p.fail_->line = p.lineNo_;
                p.fail_->nesting = p.maxDepth_;
            }
        }
        ~Level() { --p.depth_; }
    };
    // Points into line_, so it must be used before next(), which may read another piece over it.
    std::string_view token() const { return {line_ + start_, static_cast<size_t>(tlen_)}; }

    // Variable names are matched with regard to case, unlike keywords and procedure names.
    ScriptVar *find(ScriptVar *list, const char *name) {
        for (; list; list = list->next)
            if (std::strcmp(list->name, name) == 0) return list;
        return nullptr;
    }
    // Copies the name but does not move on; the caller calls next() itself.
    bool nameToken(char *out) {
        if (!have_ || code_ != TK_NAME || !alpha(static_cast<unsigned char>(line_[start_]))) {
            syntax();
            return false;
        }
        copyName(out, line_ + start_, tlen_);
        return true;
    }

    // ---- Grammar ----

    ScriptProc *parseProc() {
        if (!expect(TK_PROC)) return nullptr;
        ScriptProc *proc = make<ScriptProc>();
        if (!proc || !nameToken(proc->name)) return nullptr;
        next();
        // Sets the scope in which the body's local declarations and names are looked up; the
        // locals of the procedure read before can no longer be reached.
        proc_ = proc;
        proc->body = parseList();
        if (!expect(TK_END_PROC)) return nullptr;
        return err_ ? nullptr : proc;
    }

    ScriptStmt *parseList() {
        ScriptStmt *first = nullptr, **tail = &first;
        // The end of the file ends the list too; the missing closing word is then reported by the
        // caller's expect.
        while (!err_ && have_ && !closesList(code_)) {
            ScriptStmt *s = parseStatement();
            if (err_) return nullptr;
            *tail = s;
            tail = &s->next;
        }
        return first;
    }

    // The joined terms are chained through next, the same link that parseArgs uses for arguments.
    // err_ is tested before *tail is followed, as a failed term leaves it null.
    ScriptTerm *parseJoined() {
        ScriptTerm *first = parseTerm(TK_NOT), **tail = &first;
        while (!err_ && code_ == TK_PLUS && have_) {
            next();
            tail = &(*tail)->next;
            *tail = parseTerm(TK_NOT);
        }
        return err_ ? nullptr : first;
    }

    ScriptStmt *parseStatement() {
        Level level(*this);
        if (!level.ok) return nullptr;
        ScriptStmt *s = make<ScriptStmt>();
        if (!s) return nullptr;
        switch (code_) {
        case TK_IF:
            s->kind = ST_IF;
            next();
            s->cond = parseCond();
            if (!expect(TK_THEN)) return nullptr;
            s->body = parseList();
            if (!err_ && have_ && code_ == TK_ELSE) {
                next();
                s->else_body = parseList();
            }
            expect(TK_END_IF);
            break;
        case TK_LOOP:
            s->kind = ST_LOOP;
            next();
            s->body = parseList();
            if (!expect(TK_UNTIL)) return nullptr;
            s->cond = parseCond();
            break;
        case TK_WHILE:
            s->kind = ST_WHILE;
            next();
            s->cond = parseCond();
            if (err_) return nullptr;
            s->body = parseList();
            expect(TK_END_WHILE);
            break;
        case TK_CHOOSE: {
            s->kind = ST_CHOOSE;
            next();
            s->term = parseTerm(TK_NOT);
            ScriptCase **tail = &s->cases;
            while (!err_ && have_ && code_ == TK_CASE) {
                next();
                ScriptCase *c = make<ScriptCase>();
                if (!c) return nullptr;
                // CASE ELSE leaves cmps null, which is how the tree tells it from a CASE with
                // comparisons.
                if (have_ && code_ == TK_ELSE)
                    next();
                else
                    c->cmps = parseCaseCmps();
                if (err_) return nullptr;
                c->body = parseList();
                *tail = c;
                tail = &c->next;
            }
            expect(TK_END_CHOOSE);
            break;
        }
        case TK_MESSAGE:
            s->kind = ST_MESSAGE;
            next();
            // A field right after MESSAGE is taken as the statement's field, not as its text, so
            // at least one more term must follow.
            if (have_ && code_ == TK_FIELD) s->field = parseField();
            if (!err_) s->term = parseJoined();
            break;
        case TK_PUT:
            s->kind = ST_PUT;
            next();
            s->term = parseJoined();
            break;
        case TK_INT:
        case TK_STRING:
        case TK_STRSET:
        case TK_G_INT:
        case TK_G_STRING:
        case TK_G_STRSET: {
            // Rests on the three global codes being numbered from TK_G_INT up and the local ones
            // below it.
            const bool global = code_ >= TK_G_INT;
            const int kind = (code_ == TK_INT || code_ == TK_G_INT)         ? SCR_INT
                             : (code_ == TK_STRING || code_ == TK_G_STRING) ? SCR_TEXT
                                                                            : SCR_SET;
            next();
            char name[SCR_NAME_LEN + 1];
            if (!nameToken(name)) return nullptr;
            ScriptVar **scope = global ? &script_->globals : &proc_->locals;
            ScriptVar *v = find(*scope, name);
            // Declaring a name again in the same scope reuses the variable with the kind it was
            // first given. A new one is linked before its first value is read, so that value may
            // already name it.
            if (v == nullptr) {
                v = make<ScriptVar>();
                if (!v) return nullptr;
                std::memcpy(v->name, name, sizeof name);
                v->kind = kind;
                ScriptVar **tail = scope;
                while (*tail)
                    tail = &(*tail)->next;
                *tail = v;
            }
            next();
            s->kind = ST_ASSIGN;
            s->var = v;
            if (have_ && code_ == TK_EQ) {
                next();
                s->term = parseTerm(TK_NOT);
            }
            break;
        }
        case TK_NAME: {
            char name[SCR_NAME_LEN + 1];
            if (!nameToken(name)) return nullptr;
            // A name must have been declared earlier in the order of reading. Called procedures
            // are read after their caller, so they can use the globals it declares.
            ScriptVar *v = find(proc_->locals, name);
            if (v == nullptr) v = find(script_->globals, name);
            if (v == nullptr) {
                syntax();
                return nullptr;
            }
            next();
            s->kind = ST_ASSIGN;
            s->var = v;
            if (!expect(TK_EQ)) return nullptr;
            s->term = parseTerm(TK_NOT);
            break;
        }
        case TK_FIELD:
            s->kind = ST_FIELD;
            s->field = parseField();
            if (!expect(TK_EQ)) return nullptr;
            s->term = parseTerm(TK_NOT);
            break;
        default:
            syntax();
            return nullptr;
        }
        return err_ ? nullptr : s;
    }

    int parseOp() {
        int op = 0;
        switch (have_ ? code_ : TK_NONE) {
        case TK_EQ:
            op = OP_EQ;
            break;
        case TK_LT:
            op = OP_LT;
            break;
        case TK_LE:
            op = OP_LE;
            break;
        case TK_GT:
            op = OP_GT;
            break;
        case TK_GE:
            op = OP_GE;
            break;
        case TK_NE:
            op = OP_NE;
            break;
        default:
            syntax();
            return 0;
        }
        next();
        return op;
    }

    // The comparisons form a flat list in written order, each carrying the connector that stands
    // before it; the tree records no grouping or precedence. A OR B AND C is stored as CN_FIRST,
    // CN_OR, CN_AND.
    ScriptCmp *parseCond() {
        ScriptCmp *first = nullptr, **tail = &first;
        int connector = CN_FIRST;
        for (;;) {
            ScriptCmp *c = make<ScriptCmp>();
            if (!c) return nullptr;
            c->connector = connector;
            c->left = parseTerm(TK_NOT);
            if (err_) return nullptr;
            c->op = parseOp();
            if (err_) return nullptr;
            c->right = parseTerm(TK_NOT);
            if (err_) return nullptr;
            *tail = c;
            tail = &c->next;
            if (!have_ || (code_ != TK_AND && code_ != TK_OR)) return first;
            connector = code_ == TK_AND ? CN_AND : CN_OR;
            next();
        }
    }

    // Like parseCond, but each comparison begins with its operator and left stays null; the value
    // to compare is the term after CHOOSE. CASE GE 1 AND LE 5 gives two entries.
    ScriptCmp *parseCaseCmps() {
        ScriptCmp *first = nullptr, **tail = &first;
        int connector = CN_FIRST;
        for (;;) {
            ScriptCmp *c = make<ScriptCmp>();
            if (!c) return nullptr;
            c->connector = connector;
            c->op = parseOp();
            if (err_) return nullptr;
            c->right = parseTerm(TK_NOT);
            if (err_) return nullptr;
            *tail = c;
            tail = &c->next;
            if (!have_ || (code_ != TK_AND && code_ != TK_OR)) return first;
            connector = code_ == TK_AND ? CN_AND : CN_OR;
            next();
        }
    }

    // A full reference such as :245/"1".2$a.1 gives tag 245, indicators "1", occurrence 2, code a
    // and sub-occurrence 1; the parts after the tag may be left out.
    ScriptTerm *parseField() {
        ScriptTerm *t = make<ScriptTerm>();
        if (!t) return nullptr;
        t->kind = TM_FIELD;
        std::string_view tok = token().substr(1);
        // Must come before the tag is cut to three bytes, which would leave SYS with no code.
        if (tok == "SYSID") {
            std::memcpy(t->tag, "SYS", 4);
            std::memcpy(t->code, "ID", 3);
            next();
            return t;
        }
        if (tok.empty()) {
            syntax();
            return nullptr;
        }
        std::memcpy(t->tag, tok.data(), tok.size() < 3 ? tok.size() : 3);
        next();
        if (have_ && code_ == TK_SLASH) {
            next();
            t->indicators = parseTerm(TK_NL);
        }
        if (!err_ && have_ && code_ == TK_DOT) {
            next();
            t->occurrence = parseTerm(TK_NL);
        }
        if (!err_ && have_ && code_ == TK_DOLLAR) {
            std::string_view code = token().substr(1);
            if (code.empty()) {
                syntax();
                return nullptr;
            }
            std::memcpy(t->code, code.data(), code.size() < 3 ? code.size() : 3);
            next();
            if (have_ && code_ == TK_DOT) {
                next();
                t->sub_occurrence = parseTerm(TK_NL);
            }
        }
        return err_ ? nullptr : t;
    }

    // The value of the literal token: doubled quotes stand for one; a control character ends it.
    bool literal(std::string &out) {
        out.clear();
        std::string_view tok = token().substr(1);
        for (size_t i = 0; i < tok.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(tok[i]);
            if (c == '"') {
                if (i + 1 < tok.size() && tok[i + 1] == '"') {
                    out.push_back('"');
                    ++i;
                    continue;
                }
                break;
            }
            if (c < 32) break;
            out.push_back(static_cast<char>(c));
        }
        return true;
    }
    bool hexLiteral(std::string &out) {
        std::string digits;
        literal(digits);
        out.clear();
        // Digits are taken in pairs: "1B5B4" gives two bytes and the odd 4 is dropped. A pair that
        // converts to 0 ends the value.
        for (size_t i = 0; i + 1 < digits.size(); i += 2) {
            int b = CON_StrToByte(digits.c_str() + i);
            if (b == 0) break;
            out.push_back(static_cast<char>(b));
        }
        return true;
    }

    ScriptElem *parseSet() {
        next(); // "{"
        ScriptElem *first = nullptr, **tail = &first;
        // The empty set also returns null, so the caller tells it from a failure by err_.
        if (have_ && code_ == TK_RBRACE) {
            next();
            return nullptr;
        }
        for (;;) {
            std::string value;
            int bytes = 0;
            if (have_ && code_ == TK_TEXT) {
                literal(value);
            } else if (have_ && code_ == TK_HEX) {
                next();
                if (!have_ || code_ != TK_TEXT) {
                    syntax();
                    return nullptr;
                }
                hexLiteral(value);
                bytes = 1;
            } else {
                syntax();
                return nullptr;
            }
            ScriptElem *e = make<ScriptElem>();
            if (!e) return nullptr;
            // The text is copied into carved memory because neither value nor line_ lasts as long
            // as the tree. A null return counts as short memory, even for an empty value.
            e->data = SCR_CarveText(value.data(), value.size());
            if (!e->data) {
                err_ = PARSE_MEMORY;
                return nullptr;
            }
            e->length = static_cast<int32_t>(value.size());
            e->bytes = bytes;
            *tail = e;
            tail = &e->next;
            next();
            if (have_ && code_ == TK_COMMA) {
                next();
                continue;
            }
            if (!expect(TK_RBRACE)) return nullptr;
            return first;
        }
    }

    // Arguments: terms that begin with a token above `NL`, separated by commas, up to max.
    ScriptTerm *parseArgs(int max, int *count) {
        ScriptTerm *first = nullptr, **tail = &first;
        *count = 0;
        for (;;) {
            // At least one argument is needed, so empty parentheses are an error.
            ScriptTerm *a = parseTerm(TK_NL);
            if (err_) return nullptr;
            *tail = a;
            tail = &a->next;
            ++*count;
            // A negative max means no bound. At the bound a further comma is left standing, and
            // the caller's expect for ")" reports it.
            if (have_ && code_ == TK_COMMA && (max < 0 || *count < max)) {
                next();
                continue;
            }
            return first;
        }
    }

    ScriptTerm *parseTerm(int above) {
        Level level(*this);
        if (!level.ok) return nullptr;
        if (err_) return nullptr;
        if (!have_ || !isTermStart(code_, above)) {
            syntax();
            return nullptr;
        }
        if (code_ == TK_FIELD) return parseField();
        ScriptTerm *t = make<ScriptTerm>();
        if (!t) return nullptr;
        std::string value;
        switch (code_) {
        case TK_DO:
            t->kind = TM_CALL;
            next();
            if (!expect(TK_LPAREN)) return nullptr;
            if (!nameToken(t->name)) return nullptr;
            next();
            if (have_ && code_ == TK_LPAREN) {
                next();
                t->args = parseArgs(-1, &t->argc);
                if (!expect(TK_RPAREN)) return nullptr;
            }
            if (!expect(TK_RPAREN)) return nullptr;
            // The term holds the name alone; run fills in proc later, since the procedure may not
            // have been read yet. Calls among the arguments are recorded before the call itself.
            pending_.push_back(t);
            return t;
        case TK_TEXT:
        case TK_HEX:
            if (code_ == TK_TEXT) {
                t->kind = TM_TEXT;
                literal(value);
            } else {
                t->kind = TM_BYTES;
                next();
                if (!have_ || code_ != TK_TEXT) {
                    syntax();
                    return nullptr;
                }
                hexLiteral(value);
            }
            t->text = SCR_CarveText(value.data(), value.size());
            if (!t->text) {
                err_ = PARSE_MEMORY;
                return nullptr;
            }
            t->length = static_cast<int32_t>(value.size());
            next();
            return t;
        case TK_LBRACE:
            t->kind = TM_SET;
            t->elems = parseSet();
            return err_ ? nullptr : t;
        case TK_NUMBER: {
            // Unsigned, so a long number wraps: 4294967297 gives 1. A number token has no sign; a
            // script gets -1 from SUB(0,1).
            uint32_t v = 0;
            for (char c : token())
                v = v * 10u + static_cast<uint32_t>(c - '0');
            t->kind = TM_NUMBER;
            t->number = static_cast<int32_t>(v);
            next();
            return t;
        }
        case TK_NAME: {
            char name[SCR_NAME_LEN + 1];
            if (!nameToken(name)) return nullptr;
            ScriptVar *v = find(script_->globals, name);
            if (v == nullptr) v = find(proc_->locals, name);
            if (v == nullptr) {
                syntax();
                return nullptr;
            }
            t->kind = TM_VAR;
            t->var = v;
            next();
            return t;
        }
        case TK_PARAM:
            t->kind = TM_PARAM;
            // &P alone means number 1; a number token after it, as in &P3, replaces that.
            t->number = 1;
            next();
            if (have_ && code_ == TK_NUMBER) {
                uint32_t v = 0;
                for (char c : token())
                    v = v * 10u + static_cast<uint32_t>(c - '0');
                t->number = static_cast<int32_t>(v);
                next();
            }
            return t;
        default: {
            // Not null here: isTermStart let the code through only because the table has it.
            const ScriptBuiltin *b = SCR_Builtin(code_);
            t->kind = TM_FUNC;
            t->token = b->token;
            next();
            if (b->argc == 0) return t;
            if (!expect(TK_LPAREN)) return nullptr;
            t->args = parseArgs(b->argc, &t->argc);
            if (!expect(TK_RPAREN)) return nullptr;
            return t;
        }
        }
    }

    // script_ and fail_ belong to the caller and must outlive the parser.
    Script *script_;
    ParseFailure *fail_;
    BioFile file_;
    char line_[kLine + 1] = "";
    int len_ = 0;
    int pos_ = 0;
    bool haveLine_ = false;
    // Counts the pieces read since locate rewound the file, so a file line above 119 bytes counts
    // more than once.
    long lineNo_ = 0;
    bool have_ = false;
    int code_ = TK_NONE;
    int start_ = 0;
    int tlen_ = 0;
    int err_ = PARSE_OK;
    int depth_ = 0;
    int maxDepth_ = kNestingDefault;
    ScriptProc *proc_ = nullptr;
    std::vector<ScriptTerm *> pending_;
};

} // namespace

const ScriptBuiltin *SCR_Builtin(int token) {
    for (const ScriptBuiltin *b = kBuiltins; b->word; ++b)
        if (b->token == token) return b;
    return nullptr;
}

// On failure the script is emptied again, so no half-built tree is left to run; the carved memory
// is not released here. The failure record is filled only for a syntax error, too deep nesting and
// a missing called procedure; for the other codes it stays as it came.
int SCR_ParseFile(const char *path, const char *name, Script *script, ParseFailure *fail) {
    *script = Script{};
    Parser parser(script, fail);
    int rc = parser.run(path, name);
    if (rc != PARSE_OK) *script = Script{};
    return rc;
}

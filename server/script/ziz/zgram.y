/* The ZIZ grammar and the code each production emits into the instruction array. */
%code requires {
#include <cstdint>
#include "server/script/ziz/ziz.h"
}

%code top {
#include <cstddef>
#include <cstdlib>
namespace zz {
void *parsealloc(std::size_t size);
void parsefree(void *block);
}
/* The parser's stacks grow through these, so that an error thrown out of the parser can
   free a grown stack. */
#define YYMALLOC zz::parsealloc
#define YYFREE zz::parsefree
}

%{
#include <cstring>
#include "server/script/ziz/zmachine.h"

using namespace zz;
%}

%define api.prefix {ziz}
%define api.token.prefix {TK_}

%union {
    ZizSymbol *sym;
    int32_t pos;
    int32_t n;
}

%token <sym> LOCALDECL 259 NUMBER 260 STRING 261 VAR 262
%token WHILE 268 IF 269 ELSE 270 AUTO 271 RETURN 272 EXIT 273
%token <sym> FUNCTION 274 PROCEDURE 275
%token FUNC 276 PROC 277
%token <sym> BLTIN 278 BLTINPROC 279
%token TYPE 280 DIM 281
%token <n> ARG 282
%token OR 283 AND 284 NE 285 EQ 286 LE 287 LT 288 GE 289 GT 290 NOT 291

%type <pos> expr stmt asgn stmtlist cond while if begin end
%type <sym> procname
%type <n> arglist

%right '='
%left OR '|'
%left AND '&'
%left GT GE LT LE EQ NE
%left '+' '-'
%left '*' '/' '%'
%right UNARY NOT
%right '^'

%expect 33

%%

list:     %empty
        | list '\n'
        | list defn '\n'
        | list asgn '\n'      { code(popd); code(static_cast<ZizRoutine>(nullptr)); YYABORT; }
        | list stmt '\n'      { code(static_cast<ZizRoutine>(nullptr)); YYABORT; }
        | list expr '\n'      { code(pf_prexpr); code(static_cast<ZizRoutine>(nullptr)); YYABORT; }
        ;

asgn:     VAR '=' expr        { $$ = $3; code(varpush); code($1); code(assign); }
        | VAR '[' expr ']' '=' expr
                              { $$ = $3; code(varpush); code($1); code(xassign); }
        | ARG '=' expr        { defnonly("$"); $$ = $3; code(argassign); code(intptr_t{$1}); }
        | ARG '[' expr ']' '=' expr
                              { defnonly("$"); $$ = $3; code(xargassign); code(intptr_t{$1}); }
        ;

stmt:     expr                { code(popd); }
        | RETURN              { defnonly("return"); $$ = code(procret); }
        | RETURN expr         { defnonly("return"); $$ = $2; code(funcret); }
        | EXIT                { $$ = code(procexit); }
        | EXIT expr           { $$ = $2; code(funcexit); }
        | PROCEDURE begin '(' arglist ')'
                              { $$ = $2; code(call); code($1); code(intptr_t{$4}); }
        | BLTINPROC begin '(' arglist ')'
                              { $$ = $2; bltincall($1, $4); }
        | AUTO                { defnonly("auto"); vm().inauto = 1; }
          locals              { vm().inauto = 0; $$ = vm().progp; }
        | while cond stmt end { vm().prog[$1 + 1].n = $3; vm().prog[$1 + 2].n = $4; }
        | if cond stmt end    { vm().prog[$1 + 1].n = $3; vm().prog[$1 + 3].n = $4; }
        | if cond stmt end ELSE stmt end
                              { vm().prog[$1 + 1].n = $3; vm().prog[$1 + 2].n = $6; vm().prog[$1 + 3].n = $7; }
        | '{' stmtlist '}'    { $$ = $2; }
        ;

cond:     '(' expr ')'        { code(static_cast<ZizRoutine>(nullptr)); $$ = $2; }
        ;

while:    WHILE               { $$ = code(whilecode); code(intptr_t{0}); code(intptr_t{0}); }
        ;

if:       IF                  { $$ = code(ifcode); code(intptr_t{0}); code(intptr_t{0});
                                code(intptr_t{0}); }
        ;

begin:    %empty              { $$ = vm().progp; }
        ;

end:      %empty              { code(static_cast<ZizRoutine>(nullptr)); $$ = vm().progp; }
        ;

stmtlist: %empty              { $$ = vm().progp; }
        | stmtlist '\n'
        | stmtlist stmt
        ;

expr:     NUMBER              { $$ = code(constpush); code($1); }
        | STRING              { $$ = code(constpush); code($1); }
        | VAR                 { $$ = code(varpush); code($1); code(eval); }
        | VAR '[' expr ']'    { $$ = $3; code(varpush); code($1); code(xeval); }
        | TYPE '(' VAR ')'    { $$ = code(typepush); code($3); }
        | DIM '(' VAR ')'     { $$ = code(dimpush); code($3); }
        | ARG                 { defnonly("$"); $$ = code(arg); code(intptr_t{$1}); }
        | ARG '[' expr ']'    { defnonly("$"); $$ = $3; code(xarg); code(intptr_t{$1}); }
        | asgn
        | FUNCTION begin '(' arglist ')'
                              { $$ = $2; code(call); code($1); code(intptr_t{$4}); }
        | BLTIN begin '(' arglist ')'
                              { $$ = $2; bltincall($1, $4); }
        | '(' expr ')'        { $$ = $2; }
        | expr '+' expr       { code(pf_add); }
        | expr '-' expr       { code(pf_sub); }
        | expr '*' expr       { code(pf_mul); }
        | expr '/' expr       { code(pf_div); }
        | expr '%' expr       { code(pf_modulo); }
        | expr '^' expr       { code(pf_pwr); }
        | expr '|' expr       { code(pf_bor); }
        | expr '&' expr       { code(pf_band); }
        | '-' expr %prec UNARY { $$ = $2; code(pf_negate); }
        | '+' expr %prec UNARY { $$ = $2; }
        | NOT expr            { $$ = $2; code(pf_not); }
        | expr GT expr        { code(pf_gt); }
        | expr GE expr        { code(pf_ge); }
        | expr LT expr        { code(pf_lt); }
        | expr LE expr        { code(pf_le); }
        | expr EQ expr        { code(pf_eq); }
        | expr NE expr        { code(pf_ne); }
        | expr AND expr       { code(pf_and); }
        | expr OR expr        { code(pf_or); }
        ;

defn:     FUNC procname       { defstart($2, ZIZ_FUNCTION); }
          '(' formals ')'     { vm().inarg = 0; vm().locidx = 0; }
          stmt                { code(procret); define($2); }
        | PROC procname       { defstart($2, ZIZ_PROCEDURE); }
          '(' formals ')'     { vm().inarg = 0; vm().locidx = 0; }
          stmt                { code(procret); define($2); }
        ;

arglist:  %empty              { $$ = 0; }
        | expr                { $$ = 1; }
        | arglist ',' expr    { $$ = $1 + 1; }
        ;

procname: VAR
        | FUNCTION
        | PROCEDURE
        ;

formals:  %empty
        | LOCALDECL           { deflocal($1); }
        | formals ',' LOCALDECL { deflocal($3); }
        ;

locals:   %empty
        | LOCALDECL           { deflocal($1); }
        | locals ',' LOCALDECL { deflocal($3); }
        ;

%%

namespace zz {

namespace {

void *parseblock = nullptr; // the grown parser stack, if any

// Routine being defined, and what it was before, for an abandoned definition.
ZizSymbol *defsym = nullptr;
int16_t defoldtype = 0;
ZizValue defoldvalue{};
int32_t defcode = 0;

} // namespace

void *parsealloc(std::size_t size) {
    void *block = std::malloc(size);
    if (block != nullptr) parseblock = block;
    return block;
}

void parsefree(void *block) {
    if (block == parseblock) parseblock = nullptr;
    std::free(block);
}

void parsereset() {
    std::free(parseblock);
    parseblock = nullptr;
}

int nextitem() { return zizparse() == 1 ? 1 : 0; }

void compilereset() {
    if (defsym != nullptr) {
        if (defoldtype == ZIZ_FUNCTION || defoldtype == ZIZ_PROCEDURE) {
            defsym->type = defoldtype;
            defsym->value = defoldvalue;
        } else {
            defsym->type = ZIZ_UNDEF;
            defsym->value.num = 0;
        }
        defsym = nullptr;
    }
    purgelocals();
    vm().indef = vm().inarg = vm().inauto = vm().locidx = 0;
}

void defnonly(const char *word) {
    if (vm().indef == 0) execerror(105, word);
}

void nodefnonly(const char *word) {
    if (vm().indef != 0) execerror(134, word);
}

void bltincall(ZizSymbol *builtin, int n) {
    if (vm().setuproutine != nullptr && builtin->value.routine == vm().setuproutine)
        nodefnonly(builtin->name);
    if (builtin->count == -1) {
        code(numberpush);
        code(intptr_t{n});
    } else if (builtin->count != n) {
        execerror(130, builtin->name);
    }
    code(builtin->value.routine);
}

void defstart(ZizSymbol *routine, int16_t type) {
    defsym = routine;
    defoldtype = routine->type;
    defoldvalue = routine->value;
    if (routine->type != ZIZ_FUNCTION && routine->type != ZIZ_PROCEDURE) clearvalue(routine);
    routine->type = type;
    defcode = code(autocode);
    code(intptr_t{0});
    vm().indef = 1;
    vm().inarg = 1;
    vm().locidx = 0;
}

void define(ZizSymbol *routine) {
    routine->value.pos = defcode;
    vm().prog[defcode + 1].n = purgelocals();
    vm().progbase = vm().progp;
    defsym = nullptr;
    vm().indef = 0;
}

} // namespace zz

void zizerror(const char *message) {
    zz::execerror(103, std::strcmp(message, "syntax error") == 0 ? "syntax error"
                                                                 : "parser stack overflow");
}

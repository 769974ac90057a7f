// The parameters of the batch commands: HELP of one command prints them, the executor refuses
// a line that lacks a required one before the handler runs (naming it), and the handlers take
// the defaults they apply from here (BAT_ParmDefault), so that HELP cannot drift from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/msg.h"

namespace {

// One row of the table: a command name and the parameters it declares. HELP, the check for missing
// parameters and the default lookup read the same row, so one edit changes what is printed, what
// is refused and what a handler gets as its default.
struct CommandParams {
    // Kept as a pointer and compared byte for byte in find, so it has to point at storage that
    // outlives the table, as the string literals of the rows do, and has to match the command's
    // spelling and case.
    const char *command;
    // The order counts: HELP prints the parameters in it, and BAT_MissingParam names the first one
    // lacking in it. An empty list is a valid row and means that the command takes no parameters,
    // which differs from having no row.
    std::vector<BatchParamInfo> params;
};

using Params = std::vector<BatchParamInfo>;

// An optional parameter without a default, one with a fixed default, one whose default is
// worked out when the command runs, and a required one.
BatchParamInfo O(const char *name, const char *text) {
    // The members are, in order, name, fixed default, required flag, help text and the wording of
    // a worked-out default. With both defaults empty, HELP prints no default part, and
    // BAT_ParmDefault answers an empty string.
    return {name, "", false, text, ""};
}
// The value does double duty: HELP shows it and BAT_ParmDefault hands it to the handler, so
// changing it here changes what the command does. It is text even for numbers, such as "100" for
// MAXERROR.
BatchParamInfo D(const char *name, const char *value, const char *text) {
    return {name, value, false, text, ""};
}
// The wording in derived is for the reader of HELP only. REMIND declares SELECT with "today": HELP
// prints "default: today", but BAT_ParmDefault returns an empty string, because the fixed default
// stays empty. A handler must therefore work such a value out itself and must not expect the
// wording back.
BatchParamInfo W(const char *name, const char *derived, const char *text) {
    return {name, "", false, text, derived};
}
// The flag makes BAT_MissingParam refuse a line where the parameter is absent or empty. Both
// defaults stay empty, since a default could never apply to a parameter that has to be given.
BatchParamInfo R(const char *name, const char *text) {
    return {name, "", true, text, ""};
}

// Appends b behind a and keeps both orders, so the nesting of the calls decides the order in HELP.
// Taking a by value lets callers pass a temporary or a braced list and have it extended without
// touching a shared list. Names are not compared: if both lists held the same name, HELP would
// print it twice, and BAT_ParmDefault would use the first.
Params join(Params a, const Params &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// POOL, FILE and LANGUAGE of the jobs that open their pool themselves; the jobs of one record
// type take no FILE.
Params poolFile() {
    // POOL stands before FILE, so a line that lacks both is refused for POOL first. LANGUAGE is
    // optional and has no default to show.
    return {R("POOL", "library pool"), R("FILE", "file code of the pool"),
            O("LANGUAGE", "language of the texts and forms")};
}
// Same as poolFile without FILE. A job that needs FILE must not be built on this list: the
// parameter would be neither checked nor shown, and asking BAT_ParmDefault for it would end a
// debug build.
Params poolOnly() {
    return {R("POOL", "library pool"), O("LANGUAGE", "language of the texts and forms")};
}
// The statistics jobs: the set-up section NAME may supply any parameter, so none is required.
Params statPool() {
    // These are the names poolOnly has, but POOL is optional here. Using poolOnly for a statistics
    // job would have the line refused before its handler could read POOL from the set-up section.
    return {O("POOL", "library pool (or from the set-up section)"),
            O("LANGUAGE", "language of the texts and forms")};
}
// Shared by the rows where SUBLIB selects the records worked on. Its default is only described, so
// BAT_ParmDefault yields an empty string for it. Rows such as EXECUTE and BUDG_SWAP declare a
// SUBLIB of their own, because their text or default differs.
const BatchParamInfo kSublib = W("SUBLIB", "the current sublibrary", "sublibrary; * for all");
// Only for commands whose MODE is the print mode. BUDG_CRO, DDNOTIFY, EXPORT, IMPORT, KEZSIGN,
// PURGE, XPUTREC and RFID use the same name for something else and declare it themselves; putting
// this constant there would make HELP wrong.
const BatchParamInfo kMode =
    O("MODE", "print mode of the report output (PLAIN, HTML, XML or a style sheet)");
// Has no default. REPORT needs one, "STATREP", and so declares its own HEADER instead of taking
// this one.
const BatchParamInfo kHeader = O("HEADER", "text of the page head");
// CLAIM_ISS and STORD_CLM declare FILTER with a text of their own, so a change of wording here
// does not reach them.
const BatchParamInfo kFilter = O("FILTER", "filter query the records must pass");
// Means something only together with FILTER, though nothing in the table ties the two: INVERSE
// given alone passes the check for missing parameters.
const BatchParamInfo kInverse = O("INVERSE", "Y: keep the records the filter fails");
// Used by the cash and routing lists. Elsewhere SORT is the number of a sort form, an index code
// or, in BUDG_LIST, a field, and is declared in the row with that text.
const BatchParamInfo kSort = O("SORT", "sort definition");
// The name is OUTPUT, as for the lists, but the default is only described, as there is no fixed
// file name to give. A handler asking BAT_ParmDefault for it gets an empty string, where output()
// would give it a name.
const BatchParamInfo kLetters = W("OUTPUT", "the print folder", "letter file");
// A function and not a constant because the default file name differs from command to command.
// With "batchlist", as LIST uses it, HELP prints "  OUTPUT  optional, default: batchlist - output
// file in the print folder", and BAT_ParmDefault returns "batchlist".
BatchParamInfo output(const char *name) {
    return D("OUTPUT", name, "output file in the print folder");
}
// The fixed default "0" stands for no progress lines, so a handler that takes its default from
// here stays quiet unless the line asks for them.
const BatchParamInfo kRecmess = D("RECMESS", "0", "a progress line every n records (0: none)");
// Shared by several jobs, so a new value here moves the limit of each one that takes its default
// from the table. A job that needs another limit should get its own entry in its row.
const BatchParamInfo kMaxerror =
    D("MAXERROR", "100", "most records that may fail before the run ends");
// Used by BALANCE and UPLOAD, the two commands whose rows carry it.
const BatchParamInfo kResend =
    O("RESEND", "Y: the refused messages go back into the queue before the run");
// The default is "Y" while the text explains the other value. HELP prints "  SAVE  optional,
// default: Y - N: no journal for this run", so both settings can be read from one line.
const BatchParamInfo kSave = D("SAVE", "Y", "N: no journal for this run");
// POOL is optional here, in contrast to poolOnly and poolFile. DELETE without POOL passes
// BAT_MissingParam, and HELP names the current pool as its default. Exchanging this for a required
// POOL would make such lines fail before their handler runs.
const BatchParamInfo kAdminPool = W("POOL", "the current pool", "library pool");

// The search commands: the pool may be the one of the last command.
const BatchParamInfo kSetNo = W("SETNO", "the set of the last command",
                                "result set (a batch request sends it in its setno field)");

// The record the XML interface and GET name: IDN, or a set and a position in it.
Params recordOf() {
    // None is marked required, because the check looks at each parameter by itself and cannot
    // express "IDN, or SET with NUMBER". If IDN were required, a line with SET and NUMBER would be
    // refused. A line with none of the three passes the check, so that case is left to the
    // handler.
    return {O("IDN", "record number"), O("SET", "result set (without IDN)"),
            O("NUMBER", "position in the set (without IDN)")};
}

// LIST and XLIST take the same parameters (XLIST writes the list as XML).
Params listParams() {
    // One function for both commands keeps their lists from drifting apart; a parameter for only
    // one of them has to be joined on in its row. FORMAT is required here, while most lists have a
    // fixed form: LIST with POOL and FILE but no FORMAT is refused for FORMAT.
    return join(poolFile(),
                {kSublib, kMode, R("FORMAT", "list form"),
                 D("SELECT", "IDN=1 < *", "search query of the records listed"), kFilter, kInverse,
                 O("ONLOAN", "Y or N: item lists of items on loan or not on loan"),
                 O("SINCE", "years without a loan for ONLOAN=N"),
                 O("SORT", "number of the sort form"), kHeader, output("batchlist")});
}

// Puts POOL, LANGUAGE and SUBLIB before the command's own parameters: REMIND ends up with POOL,
// LANGUAGE, SUBLIB, SELECT, OUTPUT. OUTPUT is left to the rows because BLOCKDATE declares none.
// The initializer list is copied into a vector at once, so nothing refers to it after the call.
Params noticeParams(std::initializer_list<BatchParamInfo> own) {
    return join(join(poolOnly(), {kSublib}), Params(own));
}

// The statistics counters of LEND_HITS and BIB_LOANS.
Params hitParams(const char *out, bool bibLoans) {
    // NAME selects the set-up section that may supply the others, so COUNT is declared optional
    // although the job needs it: its text says so, and BAT_MissingParam will not name it. FORMAT
    // and GROUP have the same defaults for both commands; only the output name and the last
    // parameter depend on the arguments.
    Params p = join(statPool(),
                    {O("NAME", "set-up section of the statistics file"), kSublib, kMode,
                     D("FORMAT", "LENDERHITS", "print form of page head and title lines"),
                     W("FROM", "today", "period of the counters"),
                     O("TO", "shown in the page head"), D("GROUP", "30", "places of the ranking"),
                     O("COUNT", "number of the counter definition (required, or from the set-up)"),
                     kHeader, output(out)});
    // The two commands narrow their counters differently: BIB_LOANS (true) takes QUERY, LEND_HITS
    // (false) takes MATERIAL. A handler must ask only for the one its row has, since
    // BAT_ParmDefault ends a debug build for the other.
    if (bibLoans)
        p.push_back(O("QUERY", "search in the title file giving the titles"));
    else
        p.push_back(O("MATERIAL", "S: serials only; any other value: the rest"));
    // The parameter pushed last stands after OUTPUT in HELP. That has no effect on the check, as
    // neither of the two is required.
    return p;
}

// The arguments are not of one kind: format and out are fixed defaults that BAT_ParmDefault
// returns, while sum is wording for HELP, because the sum form depends on whether FORMAT was
// given. For PRV_METHOD, FORMAT yields "PURVEYORMETHOD" but SUM yields an empty string. The
// default of TO reads "FROM", meaning the value of that parameter, so a lone FROM describes a
// single year or date.
Params acqStatParams(const char *format, const char *sum, const char *out) {
    return join(statPool(),
                {O("NAME", "set-up section of the statistics file"), kSublib, kMode,
                 D("FORMAT", format, "form of the lines"), W("SUM", sum, "form of the sum line"),
                 W("FROM", "the current year", "first year or date of the period"),
                 W("TO", "FROM", "last year or date of the period"), kHeader, output(out)});
}

// Here select is the help text of a required parameter, not a default, and sum is a fixed default,
// unlike the argument of that name in acqStatParams. For CASH_LIST, BAT_ParmDefault returns
// "CSHLISTSUM" for SUM, and a line without SELECT is refused. The text differs per command because
// the condition is put behind DAT= in one and PDT= in the other.
Params cashParams(const char *select, const char *format, const char *sum, const char *out) {
    return join(poolOnly(), {kSublib, R("SELECT", select), kMode, kFilter, kInverse, kSort,
                             D("FORMAT", format, "list form"),
                             D("SUM", sum, "form of the sum record"), output(out)});
}

// Joins in two halves so that the command's own parameters land between MODE and OUTPUT. VEND_LIST
// becomes POOL, LANGUAGE, MODE, SUBLIB, FORMAT, SORT, FILTER, OUTPUT. SUBLIB is not built in,
// because CURR_LIST has none; a row that needs it lists kSublib itself.
Params acqListParams(const char *out, std::initializer_list<BatchParamInfo> own) {
    return join(join(poolOnly(), {kMode}), join(Params(own), {output(out)}));
}

// Both arguments are fixed defaults: the print form and the output name. ROUT_USER joins INDEX and
// SELECT behind this list, so in its HELP they follow OUTPUT.
Params routingParams(const char *form, const char *out) {
    return join(poolOnly(),
                {kSublib, kMode, kSort, D("FORMAT", form, "print form"), kHeader, output(out)});
}

// The flags select the variant: NUMB_ADD and NUMB_UPD add PATTERN, NUMB_SET adds VALUE, and
// NUMB_DEL takes neither. FILE, NAME and GROUP are required in each of them, while POOL falls back
// on the current pool.
Params numbParams(bool pattern, bool value) {
    Params p = {kAdminPool, R("FILE", "file code of the pool"),
                R("NAME", "range name (10 characters)"),
                R("GROUP", "group of the numbering definition")};
    // Required wherever it is declared, so NUMB_UPD has to give the pattern again even if only
    // something else is to change.
    if (pattern) p.push_back(R("PATTERN", "number pattern (D, d, Y and quoted texts)"));
    // Optional, unlike PATTERN: NUMB_SET without VALUE passes the check for missing parameters and
    // reaches its handler, which has to deal with the empty value.
    if (value) p.push_back(O("VALUE", "new counter"));
    // POOL, FILE, NAME and GROUP stay in front in each variant, so the first missing parameter is
    // reported in the same order for the four commands.
    return p;
}

// Names one block of the set-up; only BLOCK has to be given. SETUP_DEL joins a required ENTRY to
// it, while SETUP_DLB takes the block without one, so a line for SETUP_DEL that lacks ENTRY is
// stopped by the check.
Params setupSelect() {
    return {W("POOL", "the current pool", "library pool"),
            W("SUBLIB", "the current sublibrary", "sublibrary of the block"),
            R("BLOCK", "set-up block")};
}

// Nothing here is required, not even the table number. The name is TABNO in these commands but
// TABLE in TABLE_EXP and TABLE_UPG, and names are compared exactly: a handler asking for the wrong
// one finds no entry. TABLE_DEL adds a required NAME.
Params tableSelect() {
    return {W("POOL", "the current pool", "library pool"),
            W("FILE", "the pool's table file", "table file number"), O("TABNO", "table number"),
            W("LANGUAGE", "the current language", "language of the table")};
}

// The argument is the help text of DATA, not a file name. Only the import commands use this list;
// SETUP_EXP and TABLE_EXP declare theirs in the row, as they have no ISO and take further
// selections. ISO has the fixed default "N", so the text is converted only on request.
Params exchangeFile(const char *what) {
    return {W("POOL", "the current pool", "library pool"),
            W("FILE", "the pool's file", "file number"), R("DATA", what),
            D("ISO", "N", "Y: the text of the file is converted")};
}

// Only NAME is required. POOL is optional, because without it the user is written without
// parameters for a pool, and that is why the list does not start from poolOnly.
Params userParams(bool withPassword) {
    Params p = {O("POOL", "library pool whose user parameters are written too"),
                R("NAME", "user name"),
                O("GROUP", "user group"),
                O("SUBLIB", "sublibrary"),
                O("PERM", "module rights"),
                O("FUNC", "batch function rights")};
    // USER_ADD has the password, USER_UPD does not, so HELP of the update command does not offer
    // it. Being optional, it never stops a line in BAT_MissingParam.
    if (withPassword) p.push_back(O("PASS", "password (the name while NameAsPassword allows it)"));
    // PASS is added last, so the parameters common to USER_ADD and USER_UPD appear in the same
    // order in both HELP texts.
    return p;
}

// For jobs on the database files: POOL may be left out, and there is no LANGUAGE, unlike in
// poolOnly. INDEX becomes POOL, FILE, INDEX, SAVE, RECMESS. A job that prints texts or forms by
// language would need LANGUAGE in its own list.
Params databaseJob(std::initializer_list<BatchParamInfo> own) {
    return join({kAdminPool}, Params(own));
}

// Shared by SDI_GET, SDI_NEW, SDI_MODIFY and SDI_DELETE. IDN stays optional for the four together,
// so the check does not stop a line without it, not even for SDI_DELETE; a stricter rule for one
// command would need its own row.
Params sdiProfile() {
    return {W("POOL", "the current pool", "library pool"), O("IDN", "profile record number")};
}

// Holds the one list behind HELP, the check and the defaults. It is built on the first call from
// the helpers and constants above, so that call has to come after the constants of this file are
// initialised, not from a static initialiser elsewhere that may run earlier.
const std::vector<CommandParams> &table() {
    // Each row copies the shared entries into its own vector, so rows do not affect each other at
    // run time. The order of the rows does not matter to the lookup, but a second row with the
    // same command would never be reached. A new command needs a row even when it takes nothing:
    // write it as DOWN and END are, with empty braces, or HELP reports that it has no parameter
    // list.
    static const std::vector<CommandParams> rows = {
        {"APPEAL",
         noticeParams({O("GROUP", "borrower status of the loans taken"),
                       W("SELECT", "today", "selection date"),
                       O("BLOCK", "Y: block every borrower who gets a letter"), kLetters})},
        {"PRV_METHOD",
         acqStatParams("PURVEYORMETHOD", "PURVEYORMETHSUM without FORMAT", "purveyormethod")},
        {"BALANCE", join(poolOnly(), {kRecmess, kMaxerror, kResend})},
        {"REFRESH",
         join(poolFile(), {O("MANDATORY", "field a record must have, else it is fetched again")})},
        {"BIND_VOLS", join(poolOnly(), {kSublib, O("VOLYEAR", "year of the issues (empty: all)"),
                                        kMode, output("bindvolumes")})},
        {"BORR_LIST",
         join(poolOnly(),
              {kSublib, kMode, O("ADDRTYPE", "only borrowers with an address of this type"),
               O("OPACNOTE", "Y: only borrowers with an OPAC note"),
               D("SORT", "BAR", "index code the list follows"),
               D("FORMAT", "BORLIST", "print form"), kFilter, output("borrlist")})},
        {"BLOCKDATE", noticeParams({W("SELECT", "today", "selection date")})},
        {"BIB_LOANS", hitParams("bibloans", true)},
        {"BUDG_CRO",
         join(poolOnly(), {O("MODE", "carry-over mode"), O("ENC_CRO", "Y: carry encumbrances over"),
                           O("SELECT", "budget year"), O("VALUE", "amount carried over")})},
        {"BUDG_LIST",
         join(poolOnly(),
              {kSublib, kMode, kFilter, kInverse,
               D("SORT", "100", "field that orders and groups the budgets"),
               O("SELECT", "0: budget lines only; 2: group sums only"),
               D("FORMAT", "BUDLIST", "form of the budget lines"), output("budglist")})},
        {"BUDG_SWAP",
         join(poolOnly(), {O("SUBLIB", "sublibrary of the orders"),
                           O("FROM", "budget code of the orders moved"),
                           R("TO", "budget the orders move to"), O("ORDTYP", "order type"),
                           O("ORDSTS", "order status"), O("INVSTS", "invoice status"),
                           O("ARRSTS", "arrival status"), O("ORDDAT", "order date")})},
        {"CASH_DEL",
         join(poolOnly(),
              {kSublib, R("SELECT", "age in days of the settled transactions deleted")})},
        {"CASH_LIST",
         cashParams("search condition after DAT=", "CSHLIST", "CSHLISTSUM", "cashlist")},
        {"CHECK", databaseJob({O("FILES", "file numbers, or ALL")})},
        {"LEND_HITS", hitParams("lenderhits", false)},
        {"CLAIM", join(poolOnly(),
                       {kSublib, W("SELECT", "today", "claim date YYYYMMDD"), kFilter, kLetters})},
        {"CURR_LIST", acqListParams("currlist", {D("FORMAT", "CURLIST", "print form"),
                                                 W("SELECT", "today", "date of the ratios")})},
        {"DDNOTIFY",
         noticeParams({D("SELECT", "2", "opening days to the due date"),
                       D("MODE", "1", "1: due that day; 2: on or before; 3: from today"),
                       O("BOR", "borrower statuses"),
                       O("BOR_INCL", "N: BOR lists the statuses left out"), kLetters})},
        {"DELETE", databaseJob({O("FILES", "file numbers, or ALL"), kSave,
                                D("DROP", "N", "Y: remove the files")})},
        {"DEL_FILE",
         {D("DIR", "Print", "key of the folder in [Directories]"), R("NAME", "file name")}},
        {"DELREC", databaseJob({R("FILE", "file code"), R("IDN", "record number")})},
        {"DELMASTER", databaseJob({R("FILE", "file code"), kSave})},
        {"DISPLAY",
         {kSetNo, D("NO", "1", "position of the record in the set"),
          W("FORMAT", "the file's display form", "display form"),
          W("POOL", "the set's pool", "library pool"), W("FILE", "the set's file", "file code")}},
        {"DOWN", {}},
        {"END", {}},
        {"EXECUTE",
         {R("COMMAND", "command file in the script folder"),
          O("POOL", "pool carried to the file's lines"),
          O("SUBLIB", "sublibrary carried to the file's lines"),
          O("LANGUAGE", "language carried to the file's lines")}},
        {"EXPORT", join(poolFile(),
                        {R("DATA", "exchange file in the data folder"),
                         W("TYPE", "the internal format", "exchange format"),
                         O("MODE", "U: head records with their parts; H: parts after their head"),
                         O("FLAGS", "writer flags (D: without linked subfields)"),
                         O("GENERIC", "Y: the generic form"), O("CONVOUT", "conversion table"),
                         O("SCRIPTOUT", "record script run on each record"),
                         O("PSIOUT", "ZIZ script run on each record"),
                         O("SELECT", "search query of the records exported"),
                         O("LIST", "file of record numbers"), D("FROM", "0", "first record number"),
                         W("TO", "the last record", "last record number"), kRecmess, kMaxerror,
                         O("TRANSLOUT", "character translation of the output")})},
        {"EXPLINK",
         join(poolFile(),
              {R("CONFIG", "link configuration file"),
               R("DATA", "output file pattern (%s: the file code)"),
               W("TYPE", "the internal format", "exchange format"), O("FLAGS", "writer flags"),
               D("FROM", "0", "first record number"),
               W("TO", "the last record", "last record number"),
               O("GENERIC", "Y: the generic form"), O("CONVOUT", "conversion table prefix"),
               O("TRANSLOUT", "character translation of the output"),
               O("SCRIPTOUT", "record script of the writer"),
               O("PSIOUT", "ZIZ script of the writer"), kFilter, kInverse})},
        {"FILTER",
         {kSetNo, R("QUERY", "filter query"), kInverse, W("POOL", "the set's pool", "library pool"),
          W("FILE", "the set's file", "file code")}},
        {"FILE_PUT",
         {R("PATH", "path inside a transfer folder"),
          O("OVER", "Y: an existing file may be replaced"),
          O("ISO", "N: the content is written as sent, not converted to Latin-1")}},
        {"FILE_GET",
         {R("PATH", "path inside a transfer folder"),
          O("ISO", "N: the content as stored, not UTF-8")}},
        {"MAIL_DIR", {D("START", "1", "first file shown")}},
        {"MAIL_FILE",
         {W("POOL", "the current pool", "pool of the sender address"),
          O("NAME", "print file name (empty: nothing is done)")}},
        {"PUBLISH",
         join(poolOnly(), {R("DATA", "export file"),
                           O("SELECT", "search query; NEXT: the changes since the last run"),
                           D("FROM", "1", "first record number"),
                           W("TO", "the last record", "last record number"), kRecmess, kMaxerror})},
        {"HELP", {}},
        {"HOLD_DEL",
         join(poolOnly(), {kSublib, O("STATUS", "H: requests on the hold shelf"),
                           D("HOLDCLR", "N", "Y: write the expiry notices"), kLetters})},
        {"HOLD_LIST",
         join(poolOnly(), {kSublib, O("STATUS", "H: requests on the hold shelf"),
                           D("SELECT", "ACTUAL", "selection word of the date window"), kMode,
                           D("FORMAT", "HOLDLIST", "list form"), kHeader, output("holdlist")})},
        {"GET_INFO",
         {O("WHAT", "what to show: POOLS, FILES, USERS, FORMS, INDEXES, ..."),
          O("FILE", "file code (TABHEADER: table file number)"),
          O("TYPE", "INDEXES: FIND, SCAN or DIRECT"), O("IDN", "RECLINKS: record number"),
          O("SET", "RECLINKS: result set"), O("NUMBER", "RECLINKS: position in the set")}},
        {"KEZSIGN",
         join(poolFile(), {O("MODE", "GENLIST or SETSIGN"), O("DATA", "counter file"),
                           D("FROM", "0", "SETSIGN: first record number"),
                           D("TO", "0", "SETSIGN: last record number (0: to the end)")})},
        {"IMPORT",
         join(poolFile(), {R("DATA", "exchange file in the data folder"),
                           W("TYPE", "the internal format", "exchange format"),
                           O("MODE", "L: load; M, H, S: the double modes"),
                           O("FLAGS", "reader flags (I: new numbers)"),
                           O("RECTYPE", "record types imported"),
                           D("DOUBLE", "R", "what a double does: I, R, E, O or M"),
                           D("STATISTIC", "N", "Y: count the stored records"),
                           kSave,
                           D("QLINK", "Y", "N: missing link targets are not created"),
                           D("KEY", "020/c", "mode S: field of the local record number"),
                           D("SOURCE", "012", "mode S: field of the union identifier"),
                           D("TARGET", "026/f", "mode S: field the identifier is stored under"),
                           D("FORCE", "N", "mode S: Y replaces a stored identifier"),
                           O("CONVIN", "conversion table"),
                           O("SCRIPTIN", "record script before the import step"),
                           O("SCRIPTPOST", "record script after the import step"),
                           O("PSIIN", "ZIZ script before"),
                           O("PSIPOST", "ZIZ script after"),
                           O("TRANSLIN", "character translation of the input"),
                           O("TRANSLOUT", "character translation of the reject files"),
                           O("MERGE", "merge rule file"),
                           O("XSLT", "style sheet of the XML forms"),
                           D("RECERROR", ".ERR", "error file"),
                           D("RECDOUBLE", ".DBL", "doubles file"),
                           D("FROM", "0", "first input record"),
                           D("TO", "0", "last input record (0: no bound)"),
                           kRecmess,
                           kMaxerror,
                           D("PROTYP", "N", "Y: numeric character escapes decoded")})},
        {"INDEX", databaseJob({R("FILE", "file code"), O("INDEX", "index numbers, or ALL"), kSave,
                               kRecmess})},
        {"ARRIVSTAT",
         {O("POOL", "library pool (or from the set-up section)"), O("KEY", "counter key")}},
        {"CLAIM_ISS", join(poolOnly(), {kSublib, W("SELECT", "today", "claim date"),
                                        O("FILTER", "filter a subscription must pass"), kLetters})},
        {"ITEM_INV",
         acqListParams("invtlist",
                       {kSublib, D("FORMAT", "INVLIST", "print form"),
                        O("SELECT", "search query of the items"), O("CHKPROC", "check procedure"),
                        O("SORT", "number of the sort form"), kFilter, kInverse, kHeader})},
        {"ITEM_NEW",
         acqListParams("newrlist",
                       {kSublib, D("FORMAT", "NEWLIST", "print form"),
                        O("SELECT", "search query of the items"), O("CHKPROC", "check procedure"),
                        O("SORT", "number of the sort form"), kFilter, kInverse, kHeader})},
        {"INVH_LIST", join(poolOnly(), {kMode, D("FORMAT", "INVLIST", "print form"),
                                        O("ASPECT", "index code put before SELECT"),
                                        D("SELECT", "IDN=1 < *", "search query of the invoices"),
                                        kInverse, kFilter, O("SORT", "number of the sort form"),
                                        kHeader, output("invoicelist")})},
        {"LINK", databaseJob({R("FILE", "file code"), O("LINK", "link numbers, or ALL"),
                              O("SEQU", "Y: renumber the link sequences"), kSave, kRecmess})},
        {"LIST", listParams()},
        {"XLIST", listParams()},
        {"LIST_SET",
         {W("SETNO", "the set of the last command", "result set"), D("START", "1", "first line")}},
        {"LOAD", databaseJob({W("DATA", "the pool's path + .unl", "dump file"),
                              O("FILES", "file numbers, or ALL")})},
        {"LOAN_OVER",
         join(poolOnly(), {kSublib, kMode, D("SELECT", "1", "opening days overdue"), kInverse,
                           kFilter, O("HOLDREQ", "Y: only items that can fill a hold request"),
                           O("SORT", "number of the sort form"),
                           D("FORMAT", "OVERDUE", "list form"), output("overdue")})},
        {"LOGIN",
         {W("USER", "asked for", "user of the user table"),
          W("PASS", "asked for", "the user's password")}},
        {"NUMB_ADD", numbParams(true, false)},
        {"NUMB_DEL", numbParams(false, false)},
        {"NUMB_LIST", {kAdminPool, R("FILE", "file code of the pool")}},
        {"NUMB_SET", numbParams(false, true)},
        {"NUMB_UPD", numbParams(true, false)},
        {"NUMB_EXP", {kAdminPool, R("DATA", "text file in the data folder")}},
        {"NUMB_IMP", {kAdminPool, R("DATA", "text file in the data folder")}},
        {"ORDER", join(poolOnly(), {kSublib, kFilter, kLetters})},
        {"ORDR_LIST", acqListParams("ordrlist", {kSublib, D("FORMAT", "ORDLIST", "print form"),
                                                 D("SORT", "ONX", "index code"), kFilter})},
        {"PAY_LIST", cashParams("search condition after PDT=", "PAYLIST", "PAYLISTSUM", "paylist")},
        {"PLIF_IMP",
         join(poolOnly(),
              {R("DATA", "borrower interchange file"), O("TYPE", "interchange format"),
               O("IGNORE", "Y: unknown fields are ignored"), O("DUBSRC", "double search"),
               O("DELETE", "Y: delete borrowers marked so"), O("PRESERVE", "fields kept"),
               O("XSLT", "style sheet applied to the input")})},
        {"TAVROAVL", join(poolOnly(), {O("IDN", "title record number")})},
        {"PRINT_DIR",
         {D("DIR", "Print", "key of the folder in [Directories]"),
          O("SUFFIX", "extension listed (not Print)"), D("START", "1", "first file shown")}},
        {"PLIF_EXP",
         join(poolOnly(),
              {R("DATA", "borrower interchange file"), O("TYPE", "interchange format"),
               O("ACTION", "action written with each borrower"), O("FROM", "first record number"),
               O("TO", "last record number"), kFilter})},
        {"POOL_INIT", {R("POOL", "library pool")}},
        {"POOL_PROT", {kAdminPool, O("FILES", "file numbers, or ALL")}},
        {"PURGE",
         join(poolFile(),
              {D("FUNC", "DIRECT", "DIRECT, TEST (list file) or LIST (delete the listed)"),
               O("SELECT", "rule parameter: days, years or a date"),
               O("MODE", "rule parameter: which records"),
               O("VERBOSE", "Y: a line for every record"),
               D("DATA", "purgelist", "list file in the data folder"), output("purgelist")})},
        {"RECALL", noticeParams({kLetters})},
        {"RECOVER",
         {kAdminPool, O("FORCE", "Y: replay although the pool was closed after its save")}},
        {"RELEASE", {kAdminPool}},
        {"REMIND", noticeParams({W("SELECT", "today", "reminder date"), kLetters})},
        {"REPORT", join(poolFile(), {kSublib, kMode, O("FORMAT", "report form"), kFilter,
                                     D("NAME", "REPORT", "output name and page head"),
                                     O("LINES", "row value: display form or field"),
                                     O("COLUMNS", "column value: display form or field"),
                                     D("LENGTH", "15", "characters of the row value"),
                                     D("HEADER", "STATREP", "page head text"),
                                     W("OUTPUT", "NAME", "output file in the print folder")})},
        {"RESTORE",
         {kAdminPool, O("PATH", "save set folder inside the save directory"),
          W("RECOVER", "[PoolSave] SaveRecover", "Y: replay the journal since the save"),
          W("CONFIRM", "[PoolSave] Confirm", "Y: ask before the pool is replaced")}},
        {"ROUT_ITEM", routingParams("RTLLIST", "rtllist")},
        {"ROUT_MEMB",
         join(poolOnly(), {D("INDEX", "BAR", "index of the borrowers"),
                           O("FROM", "borrower moved from"), O("TO", "borrower moved to")})},
        {"ROUT_USER",
         join(routingParams("RTMLIST", "rtmlist"),
              {D("INDEX", "NAM", "index of the borrowers"), O("SELECT", "routing list")})},
        {"RUN_ZIZ", join(poolFile(), {R("SCRIPT", "script file"), kSave})},
        {"SAVE",
         {kAdminPool, O("PATH", "save set folder inside the save directory"),
          W("RELEASE", "[PoolSave] SaveRelease", "Y: drop the journal up to the save")}},
        {"SAVE_PROT",
         {kAdminPool, D("FROM", "0", "first date YYYYMMDD"),
          D("TO", "0", "last date (0: to the end of the journal)"),
          O("DATA", "Y: the listing into a file too"), output("saveprot")}},
        {"SCAN",
         {W("POOL", "the pool of the last command", "library pool"),
          R("FILE", "file code of the pool"), R("QUERY", "index code and term to start at"),
          O("ASPECT", "index code put in front of the query")}},
        {"SDI_GET", sdiProfile()},
        {"SDI_NEW", sdiProfile()},
        {"SDI_MODIFY", sdiProfile()},
        {"SDI_DELETE", sdiProfile()},
        {"SDI_SEARCH",
         {W("POOL", "the current pool", "library pool"), O("BARCODE", "borrower barcode")}},
        {"SDI_ALL", join(poolOnly(), {W("SELECT", "today", "run date"), output("sdiresult")})},
        {"SDI_RUN",
         join(poolOnly(), {O("IDN", "profile record number"), O("SELECT", "run date"),
                           W("OUTPUT", "the profile's name", "output file in the print folder")})},
        {"SEARCH",
         {W("POOL", "the pool of the last command", "library pool"),
          R("FILE", "file code of the pool"), R("QUERY", "search query"),
          O("ASPECT", "index code put in front of the query")}},
        {"GET", join(recordOf(), {O("LINK", "link code of the linked records")})},
        {"SETSHUT", {O("TIME", "shutdown time HH:MM"), O("WEEKDAY", "days of the week")}},
        {"SETUP_EXP",
         {W("POOL", "the current pool", "library pool"),
          W("FILE", "the pool's file", "file number"), R("DATA", "text file in the data folder"),
          O("SUBLIB", "sublibrary (empty: all)"), O("BLOCK", "set-up block (empty: all)")}},
        {"SETUP_IMP", exchangeFile("text file in the data folder")},
        {"SETUP_LOD", setupSelect()},
        {"SETUP_GET", setupSelect()},
        {"SETUP_PUT", setupSelect()},
        {"SETUP_DEL", join(setupSelect(), {R("ENTRY", "entry of the block")})},
        {"SETUP_DLB", setupSelect()},
        {"STAT_GRP",
         acqStatParams("PURVEYORSTGR", "PURVEYORSTGRSUM without FORMAT", "purveyorgroup")},
        {"STATISTIC",
         join(statPool(),
              {D("NAME", "REPORT", "report name and set-up section"),
               O("FILE", "file code of the pool"), kSublib, kMode,
               O("FORMAT", "form of the lines (required, or from the set-up)"),
               W("FROM", "1 January", "first date of the period"),
               W("TO", "31 December", "last date"), O("COUNT", "counter numbers"),
               O("GROUP", "field or form of the group value"),
               D("LENGTH", "0", "characters of the group value"), O("MATERIAL", "S: serials only"),
               kHeader, O("SUM", "form of the sum line"),
               W("OUTPUT", "NAME", "output file in the print folder")})},
        {"STOP_LOAD", databaseJob({O("DBFILE", "database file"), O("DATA", "dump file")})},
        {"STORD_CLM",
         join(poolOnly(), {kSublib, kMode, O("FILTER", "further condition on the orders"),
                           output("stordclaim")})},
        {"SUBS_RENEW",
         join(poolOnly(),
              {kSublib, kMode, W("FROM", "today", "first renewal date"),
               W("TO", "today", "last renewal date"), O("SORT", "number of the sort form"),
               D("FORMAT", "SUBRENEW", "print form"), kHeader, output("subrenew")})},
        {"TABLE_EXP",
         {W("POOL", "the current pool", "library pool"),
          W("FILE", "the pool's table file", "file number"),
          R("DATA", "text file in the data folder"), O("TABLE", "table number (empty: all)")}},
        {"TABLE_IMP", exchangeFile("text file in the data folder")},
        {"TABLE_UPG",
         {W("POOL", "the current pool", "library pool"), R("DATA", "text file in the data folder"),
          O("NAME", "entry name"), O("TABLE", "table number")}},
        {"TABLE_LOD", tableSelect()},
        {"TABLE_GET", tableSelect()},
        {"TABLE_PUT", tableSelect()},
        {"TABLE_DEL", join(tableSelect(), {R("NAME", "entry of the table")})},
        {"TABLE_DLT", tableSelect()},
        {"UNLOAD", databaseJob({W("DATA", "the pool's path + .unl", "dump file"),
                                O("FILES", "file numbers, or ALL")})},
        {"UPDATE", databaseJob({R("FILE", "file code"), O("SCRFILE", "record script file"),
                                O("SCRIPT", "procedure of the script file"), kSave,
                                D("ALL", "N", "Y: store every record of the range"),
                                D("FROM", "0", "first record id"),
                                W("TO", "the last record", "last record id"), kRecmess})},
        {"UPLOAD", {kRecmess, kMaxerror, kResend}},
        {"CHECK_URL",
         join(poolFile(),
              {kMode, W("FORMAT", "the file's first display form", "display form of the links"),
               D("TYPE", "HTM", "link type of the form lines"),
               D("LISTFORM", "URLCHECK", "list form"), D("TIMEOUT", "3", "seconds per link"),
               kRecmess, output("urlcheck")})},
        {"USER_ADD", userParams(true)},
        {"USER_COPY",
         {O("POOL", "library pool whose user parameters are copied too"), R("NAME", "user copied"),
          R("TO", "new user"), O("PASS", "password of the new user")}},
        {"USER_DEL",
         {O("POOL", "only the user parameters of this pool are deleted"), R("NAME", "user name")}},
        {"USER_INFO", {O("POOL", "library pool of the rights shown"), R("NAME", "user name")}},
        {"USER_LIST", {O("POOL", "library pool")}},
        {"USER_UPD", userParams(false)},
        {"VEND_LIST", acqListParams("vendlist", {kSublib, D("FORMAT", "VDRLIST", "print form"),
                                                 D("SORT", "COD", "index code"), kFilter})},
        {"VIEWLOG", {W("JOBNO", "the last job", "job number"), O("PAGE", "page of the job log")}},
        {"XFIND",
         {W("POOL", "the current pool", "library pool"), O("FILE", "file code"),
          R("QUERY", "search query"), O("COUNT", "records answered with the set (at most 20)")}},
        {"XGETREC", join(recordOf(), {D("TYPE", "XML", "XML, HTML or a style sheet")})},
        {"XPUTREC",
         {O("IDN", "record number"), D("MODE", "I", "mode of the record services"),
          D("TYPE", "XML", "form of the document sent"),
          O("ACTION", "REFLECT: answer the document, store nothing; ASNEW: a new record")}},
        {"XNEWREC", {}},
        {"XGETBOR",
         {O("IDN", "borrower record number"),
          D("ACTION", "A", "action written with the borrower")}},
        {"XPUTBOR", {O("ENVOYLOG", "Y: log the borrower sent")}},
        {"XDELREC", {O("IDN", "record number"), D("TYPE", "XML", "form of the answer")}},
        {"XINFO", join(recordOf(), {O("WHAT", "POOLS, SUBLIBS, FORMATS, INDEXES, RECLINKS, TABLES"),
                                    O("TYPE", "index type")})},
        {"XGET", join(recordOf(), {O("LINK", "link code of the linked records"),
                                   O("COUNT", "linked records answered with the set (at most 20)")})},
        {"RFID",
         {R("READER", "reader name"), R("MODE", "READTAG, CHECKOUT, CHECKIN or INITITEM"),
          O("ITEMID", "item identifier"), O("TAGUID", "tag identifier (INITITEM)")}},
    };
    // The vector is static and constant, so pointers into it, as find and BAT_CommandParams return
    // them, stay valid while the program runs and must not be freed or changed.
    return rows;
}

// Walks the rows from the top and returns the first whose name is equal, with case taken into
// account: "list" does not find LIST. A null or unknown command gives null, which each caller
// handles in its own way.
const CommandParams *find(const char *command) {
    // BAT_ParmDefault passes null on when it has no command, and strcmp must not be given a null
    // pointer.
    if (command == nullptr) return nullptr;
    // Binding by reference matters: the address returned has to be that of the row in the table,
    // not of a copy that ends with the loop.
    for (const CommandParams &c : table())
        if (std::strcmp(c.command, command) == 0) return &c;
    // Reached for a command without a row. A row with an empty list does not end here; it is
    // returned like the others.
    return nullptr;
}

} // namespace

// Returns null for a command without a row and a pointer to an empty list for one without
// parameters. Callers must keep the two apart, as BAT_HelpCommand does.
const std::vector<BatchParamInfo> *BAT_CommandParams(const char *command) {
    // The list returned belongs to the table and is not a copy, so a caller may keep the pointer
    // but not alter what it points to.
    const CommandParams *c = find(command);
    return c != nullptr ? &c->params : nullptr;
}

// Gives a handler the fixed default of a parameter, whatever the line itself contains; the value
// given on the line is not looked at here. For LIST and "SELECT" it returns "IDN=1 < *". For an
// optional parameter without a default, a worked-out one or a required one it returns an empty
// string, never null. The name must not be null and must be spelled as in the row.
const char *BAT_ParmDefault(const BatchParmList *command, const char *name) {
    // A null list is treated like an unknown command: the search below is skipped and the
    // parameter counts as undeclared.
    const CommandParams *c = find(command != nullptr ? command->command : nullptr);
    if (c != nullptr)
        for (const BatchParamInfo &p : c->params)
            if (std::strcmp(p.name, name) == 0) return p.fallback;
#ifndef NDEBUG
    // A handler asking for a default its command does not declare: the table lacks the
    // parameter, so HELP would not show what the handler applies.
    std::fprintf(stderr, "%s: parameter %s is not in the command parameters\n",
                 command != nullptr ? command->command : "", name);
    // Stops the debug build at the request that does not fit the table, so the mismatch shows up
    // when the handler is first run. With NDEBUG defined the whole block is absent.
    std::abort();
#endif
    // Where NDEBUG is defined, an undeclared parameter ends here and looks to the handler just
    // like one declared without a fixed default.
    return "";
}

// Returns the name of the first required parameter the line lacks, or null if there is nothing to
// complain about. LIST with only POOL set gives "FILE"; with POOL and FILE set it gives "FORMAT".
// One name is reported per call, so a line with several gaps is refused once for each as they are
// filled. The pointer belongs to the table.
const char *BAT_MissingParam(const BatchParmList *command) {
    // Null means "nothing missing", not "the line is valid": a missing list and an unknown command
    // answer the same.
    if (command == nullptr) return nullptr;
    const CommandParams *c = find(command->command);
    // Without a row there are no required parameters to test, so a command that was left out of
    // the table runs without this check.
    if (c == nullptr) return nullptr;
    // A parameter present with an empty value counts as missing, because only the first character
    // is tested. A value that is wrong but not empty passes; its meaning is for the handler to
    // judge.
    for (const BatchParamInfo &p : c->params)
        if (p.required && BAT_Param(command, p.name)[0] == '\0') return p.name;
    return nullptr;
}

// Builds the message for the name found by BAT_MissingParam. There are three cases: a text with a
// placeholder gets the name put in, a text without one is returned unchanged and so does not say
// which parameter is meant, and an empty text is replaced by an English sentence such as
// "Parameter FILE missing".
std::string BAT_MissingText(const char *name) {
    // The sign of the error code is turned to get the message number, so the code and the number
    // of its text have to be changed together.
    std::string text = MSG_Text("Common", -BAT_E_MISSING);
    // The placeholder is replaced by hand, not by a printf call, so other percent signs in the
    // text stay as they are and cannot ask for arguments that do not exist. Only the first "%s" is
    // filled.
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name != nullptr ? name : "");
    else if (text.empty())
        text = std::string("Parameter ") + (name != nullptr ? name : "") + " missing";
    // A null name is turned into an empty string in both branches above, because building or
    // changing a std::string from a null pointer is undefined.
    return text;
}

// Prints the parameters of one command, a message per line, and returns 0; only an unknown command
// gives an error, and then nothing is printed. A command without a row or with an empty list still
// counts as answered, each with a sentence of its own.
int BAT_HelpCommand(const char *name) {
    // The result is used without a test for null: an unknown name is recognised by a row whose own
    // name is empty. A change in BAT_Lookup that returned null instead would break the next line.
    const BatchCommandEntry *row = BAT_Lookup(name);
    if (row->name[0] == '\0') return BAT_E_PARAM;
    // Searches with the name from the command row and not with the text the caller passed, so the
    // spelling matches the table here even if the lookup accepted another form.
    const std::vector<BatchParamInfo> *params = BAT_CommandParams(row->name);
    // The command is known but has no row here. This must be tested before the list is used, and
    // the message differs from the one for an empty list so that a forgotten row can be told from
    // a command that takes nothing.
    if (params == nullptr) {
        // The temporary string lives until the call has ended, so the pointer from c_str() is good
        // for the length of the call but not beyond it.
        BAT_MsgText((std::string(row->name) + ": no parameter list in the command table").c_str(),
                    0);
        return 0;
    }
    // Without this case HELP would print the bare command name and nothing below it, which does
    // not tell the reader that there is nothing to give.
    if (params->empty()) {
        BAT_MsgText((std::string(row->name) + ": no parameters").c_str(), 0);
        return 0;
    }
    // The command name forms the heading; the parameter lines below are indented by two spaces
    // under it.
    BAT_MsgText(row->name, 0);
    // Follows the order of the row, which is also the order in which missing parameters are
    // reported.
    for (const BatchParamInfo &p : *params) {
        // For LIST the first line becomes "  POOL  required - library pool", and the one for
        // SELECT "  SELECT  optional, default: IDN=1 < * - search query of the records listed".
        // The fixed default is tried before the worked-out one, so an entry that had both would
        // show only the fixed value; the four helpers never set both.
        std::string line = std::string("  ") + p.name + (p.required ? "  required" : "  optional");
        if (p.fallback[0] != '\0')
            line += ", default: " + std::string(p.fallback);
        else if (p.derived != nullptr && p.derived[0] != '\0')
            line += ", default: " + std::string(p.derived);
        // The help text is added without a test, so each entry needs one; a null pointer here
        // would be undefined behaviour.
        line += std::string(" - ") + p.text;
        // Sent line by line, so a long list becomes many short messages and not one large one.
        BAT_MsgText(line.c_str(), 0);
    }
    // The results of the message calls are not looked at; reaching this point counts as success.
    return 0;
}

// The parameters of the batch commands: HELP of one command prints them, and the executor
// refuses a line that lacks a required one before the handler runs, naming it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/msg.h"

namespace {

struct CommandParams {
    const char *command;
    std::vector<BatchParamInfo> params;
};

// POOL and FILE of the search commands (the pool may be the one of the last command), and
// of the jobs that open the file themselves.
const BatchParamInfo kPool{"POOL", "the pool of the last command", false, "library pool"};
const BatchParamInfo kFile{"FILE", "", true, "file code of the pool"};
const BatchParamInfo kJobPool{"POOL", "", true, "library pool"};

// LIST and XLIST take the same parameters (XLIST writes the list as XML).
std::vector<BatchParamInfo> listParams() {
    return {kJobPool,
            kFile,
            {"FORMAT", "", true, "list form"},
            {"SELECT", "IDN=1 < *", false, "search query of the records listed"},
            {"OUTPUT", "batchlist", false, "output file in the print folder"},
            {"FILTER", "", false, "filter query"},
            {"INVERSE", "N", false, "Y: the records the filter fails"},
            {"SORT", "", false, "sort definition"},
            {"HEADER", "", false, "page head"},
            {"SUBLIB", "the current sublibrary", false, "sublibrary"}};
}

const std::vector<CommandParams> &table() {
    static const std::vector<CommandParams> rows = {
        {"SEARCH",
         {kPool,
          kFile,
          {"QUERY", "", true, "search query"},
          {"ASPECT", "", false, "index code put in front of the query"}}},
        {"DISPLAY",
         {{"SETNO", "the set of the last command", false, "result set"},
          {"NO", "1", false, "position of the record in the set"},
          {"FORMAT", "the file's display form", false, "display form"},
          {"POOL", "the set's pool", false, "library pool"},
          {"FILE", "the set's file", false, "file code"}}},
        {"LIST_SET",
         {{"SETNO", "the set of the last command", false, "result set"},
          {"START", "1", false, "first line"}}},
        {"FILTER",
         {{"SETNO", "the set of the last command", false, "result set"},
          {"QUERY", "", true, "filter query"},
          {"INVERSE", "N", false, "Y: the records the filter fails"}}},
        {"SCAN",
         {kPool,
          kFile,
          {"QUERY", "", true, "index code and term to start at"},
          {"ASPECT", "", false, "index code"}}},
        {"LIST", listParams()},
        {"XLIST", listParams()},
        {"EXPORT",
         {kJobPool,
          kFile,
          {"DATA", "", true, "exchange file in the data folder"},
          {"TYPE", "the internal format", false, "exchange format"},
          {"SELECT", "", false, "search query of the records exported"},
          {"LIST", "", false, "record numbers"},
          {"FROM", "1", false, "first record number"},
          {"TO", "the last record", false, "last record number"},
          {"MODE", "", false, "export mode"}}},
        {"IMPORT",
         {kJobPool,
          kFile,
          {"DATA", "", true, "exchange file in the data folder"},
          {"TYPE", "the internal format", false, "exchange format"},
          {"MODE", "", false, "L: load without checks and triggers, M, H, S: the double modes"},
          {"DOUBLE", "R", false, "what a double does: R, I, O, E or M"},
          {"FROM", "", false, "first record of the file"},
          {"TO", "", false, "last record of the file"},
          {"SAVE", "Y", false, "journal the stores"},
          {"STATISTIC", "N", false, "count the stored records"}}},
        {"EXECUTE",
         {{"COMMAND", "", true, "command file in the script folder"},
          {"POOL", "", false, "pool carried to the file's lines"},
          {"SUBLIB", "", false, "sublibrary carried to the file's lines"},
          {"LANGUAGE", "", false, "language carried to the file's lines"}}},
        {"GET_INFO",
         {{"WHAT", "", false, "what to show: POOLS, FILES, USERS, FORMS, INDEXES, ..."},
          {"POOL", "", false, "library pool"},
          {"FILE", "", false, "file code of the pool"}}},
        {"VIEWLOG",
         {{"JOBNO", "the last job", false, "job number"},
          {"PAGE", "", false, "page of the job log"}}},
        {"LOGIN",
         {{"USER", "asked for", false, "user of the user table"},
          {"PASS", "asked for", false, "the user's password"}}},
        {"HELP", {}},
        {"END", {}},
    };
    return rows;
}

const CommandParams *find(const char *command) {
    if (command == nullptr) return nullptr;
    for (const CommandParams &c : table())
        if (std::strcmp(c.command, command) == 0) return &c;
    return nullptr;
}

} // namespace

const std::vector<BatchParamInfo> *BAT_CommandParams(const char *command) {
    const CommandParams *c = find(command);
    return c != nullptr ? &c->params : nullptr;
}

const char *BAT_MissingParam(const BatchParmList *command) {
    if (command == nullptr) return nullptr;
    const CommandParams *c = find(command->command);
    if (c == nullptr) return nullptr;
    for (const BatchParamInfo &p : c->params)
        if (p.required && BAT_Param(command, p.name)[0] == '\0') return p.name;
    return nullptr;
}

std::string BAT_MissingText(const char *name) {
    std::string text = MSG_Text("Common", -BAT_E_MISSING);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, name != nullptr ? name : "");
    else if (text.empty()) text = std::string("Parameter ") + (name != nullptr ? name : "") + " missing";
    return text;
}

int BAT_HelpCommand(const char *name) {
    const BatchCommandEntry *row = BAT_Lookup(name);
    if (row->name[0] == '\0') return BAT_E_PARAM;
    const std::vector<BatchParamInfo> *params = BAT_CommandParams(row->name);
    if (params == nullptr) {
        BAT_MsgText((std::string(row->name) + ": no parameter list in the command table").c_str(), 0);
        return 0;
    }
    if (params->empty()) {
        BAT_MsgText((std::string(row->name) + ": no parameters").c_str(), 0);
        return 0;
    }
    BAT_MsgText(row->name, 0);
    for (const BatchParamInfo &p : *params) {
        std::string line = std::string("  ") + p.name + (p.required ? "  required" : "  optional");
        if (p.fallback[0] != '\0') line += ", default: " + std::string(p.fallback);
        line += std::string(" - ") + p.text;
        BAT_MsgText(line.c_str(), 0);
    }
    return 0;
}

// kv_demo_loader: stores the demo library's records in its storage pool.
//
// Run in the runtime's working directory (beside ../etc/korvella.cfg), like Server, after the
// demo command file (../scripts/demo_pool.cmd) has formatted the pool of application pool L
// and loaded its stop words, sublibrary parameters, code tables and user parameters. The
// loader opens that pool and stores the records of ../records/*.txt (titles, holdings, items,
// patrons and their local and address records, currencies, vendors and budgets ...) with
// their index and link entries. "kv_demo_loader --exists" only tells whether the pool opens:
// status 0 when it does, 3 when the runtime has none.
//
// Record files, one record per block of lines, blocks separated by an empty line (the line
// form of a MARC dump): a first line of 24 characters is the leader (field LDR when the file
// defines it); every other line is "TAG value" or "TAG ii $a value $b value ..." with two
// indicator characters. Fields and subfields the data dictionary does not define are skipped
// and counted.
// A patron's password (field 108) is stored as its salted hash.
// "@SERIAL" in a value stands for the record number ("%09u") of the first title of
// serial_titles.txt, so that the serial files point to it whether or not the samples were
// converted. "@ITEMTITLE<n>" stands in the same way for the n-th title of item_titles.txt (the
// titles of the item requests).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usp.h"
#include "server/services/sys.h"
#include "server/dictionary/usr.h"
#include "server/services/utl.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/record_prep.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/requests/common/reqc_lines.h"
#include "server/script/record/scr.h"

namespace {

struct Counts {
    int records = 0;
    int refused = 0;
    int skippedFields = 0;
};

uint32_t serialTitle = 0;
std::vector<uint32_t> itemTitles; // record numbers of the titles of item_titles.txt

// Replaces every "@ITEMTITLE<n>" of line by the record number of that title (0 when unknown).
void replaceItemTitles(std::string &line) {
    static const std::string marker = "@ITEMTITLE";
    for (size_t at = line.find(marker); at != std::string::npos; at = line.find(marker, at)) {
        size_t end = at + marker.size();
        size_t n = 0;
        while (end < line.size() && line[end] >= '0' && line[end] <= '9')
            n = n * 10 + static_cast<size_t>(line[end++] - '0');
        char number[16];
        std::snprintf(number, sizeof number, "%09u", n >= 1 && n <= itemTitles.size() ? itemTitles[n - 1] : 0u);
        line.replace(at, end - at, number);
    }
}

int storeRecord(DataDictPool *pool, const std::vector<std::string> &block, Counts &counts,
                uint32_t *stored) {
    DataDictFile *file = COMM.current_file->dd_file;
    // Fields stand in the order of their tags; lines of one tag keep their order.
    std::vector<std::string> lines = block;
    size_t from = !lines.empty() && lines[0].size() == 24 && lines[0].find(' ') != 3 ? 1 : 0;
    std::stable_sort(lines.begin() + static_cast<long>(from), lines.end(),
                     [](const std::string &a, const std::string &b) {
                         return a.substr(0, 3) < b.substr(0, 3);
                     });
    Record rec{};
    if (REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return -401;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (i == 0 && line.size() == 24 && line.find(' ') != 3) {
            if (GEN_DDTag(file->tags, "LDR") != nullptr) REQC_RecordLine(&rec, file, "LDR " + line, &counts.skippedFields);
            continue;
        }
        REQC_RecordLine(&rec, file, line, &counts.skippedFields);
    }
    int rc = REC_Prepare(pool, file, &rec, 'N');
    if (rc >= 0) rc = REC_Insert(pool, file, &rec);
    if (rc < 0) {
        ++counts.refused;
    } else {
        ++counts.records;
        *stored = rec.id;
    }
    REC_Free(&rec);
    return rc < 0 ? rc : 0;
}

int loadRecords(DataDictPool *pool, const char *name, const std::string &path) {
    std::ifstream in(path);
    if (!in) return 0; // a file the runtime does not have: nothing to load
    if (UTL_SetFile(name) != 0) {
        std::fprintf(stderr, "Loader: no file %s in the dictionary\n", name);
        return -152;
    }
    Counts counts;
    std::vector<std::string> block;
    std::string line;
    uint32_t stored = 0;
    auto flush = [&] {
        if (!block.empty()) storeRecord(pool, block, counts, &stored);
        if (stored != 0 && serialTitle == 0 && path.find("serial_titles") != std::string::npos)
            serialTitle = stored;
        if (stored != 0 && !block.empty() && path.find("item_titles") != std::string::npos)
            itemTitles.push_back(stored);
        stored = 0;
        block.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            flush();
        } else {
            size_t at = line.find("@SERIAL");
            if (at != std::string::npos) {
                char number[16];
                std::snprintf(number, sizeof number, "%09u", serialTitle);
                line.replace(at, 7, number);
            }
            replaceItemTitles(line);
            block.push_back(line);
        }
    }
    flush();
    std::printf("Loader: %s: %d records stored, %d refused, %d undefined fields and subfields skipped\n", path.c_str(),
                counts.records, counts.refused, counts.skippedFields);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bool exists = argc > 1 && std::strcmp(argv[1], "--exists") == 0;
    // Stored records are completed by the pool's record scripts, as Server does.
    SCR_Install();
    int rc = SYS_INI("");
    if (rc < 0) {
        std::fprintf(stderr, "Loader: the configuration or the dictionaries cannot be loaded (%d)\n", rc);
        return 1;
    }
    rc = SYS_GEN("L-BIB", "ENG", SYS_FLAG_POOL);
    if (rc < 0 || COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr) {
        std::fprintf(stderr, "Loader: the demo pool L is not defined (%d)\n", rc);
        return 1;
    }
    DataDictPool *pool = COMM.current_pool->dd_pool;
    const char *path = PAR_GetString(COMM.config_set, pool->name, "PATH");
    if (path[0] == 0) {
        std::fprintf(stderr, "Loader: no PATH in section %s\n", pool->name);
        return 1;
    }
    if (exists) {
        if (DBM_OpenPool(pool->name, path, 'I', ' ') != 0) return 3;
        DBM_ClosePool(pool->name);
        return 0;
    }
    if (DBM_OpenPool(pool->name, path, 'U', ' ') < 0) {
        std::fprintf(stderr, "Loader: pool %s at %s does not open: run the demo command file first\n",
                     pool->name, path);
        return 1;
    }
    USR_SetSystemUser();
    // The administrator works in every sublibrary with every right of the pool. The batch user
    // commands leave SYS alone, so its pool entry (home sublibrary ZB) is written here.
    char modules[USP_MODULE_LEN + 1], batch[USP_BATCH_LEN + 1];
    USP_Init(modules, USP_MODULE_LEN, 1);
    USP_Init(batch, USP_BATCH_LEN, 1);
    if ((rc = USP_Put("SYS", "ZB", modules, batch)) != 0) {
        std::fprintf(stderr, "Loader: the administrator's pool entry cannot be written (%d)\n", rc);
        return 1;
    }
    const struct {
        const char *name;
        const char *file;
    } files[] = {{"BIBLS", "../records/bib.txt"},
                 {"HOLDG", "../records/holdings.txt"},
                 {"ITEMS", "../records/items.txt"},
                 {"USERS", "../records/patrons.txt"},
                 {"CURRS", "../records/currencies.txt"},
                 {"RATIO", "../records/ratios.txt"},
                 {"PERMS", "../records/perms.txt"},
                 {"ADDRS", "../records/addresses.txt"},
                 {"LOANS", "../records/loans.txt"},
                 {"HOLDS", "../records/holds.txt"},
                 {"CASHT", "../records/cash.txt"},
                 {"VENDR", "../records/vendors.txt"},
                 {"VENAD", "../records/vendor_addresses.txt"},
                 {"BUDGT", "../records/budgets.txt"},
                 {"BUDTR", "../records/budget_transactions.txt"},
                 {"ORDER", "../records/orders.txt"},
                 {"INVHD", "../records/invoice_headers.txt"},
                 {"INVPY", "../records/invoice_lines.txt"},
                 {"ARRIV", "../records/arrivals.txt"},
                 {"MEMOS", "../records/memos.txt"},
                 // the loan history and the order log, loaded when present (tests write them)
                 {"LOANH", "../records/loan_history.txt"},
                 {"ORDLG", "../records/order_log.txt"},
                 // serials: a title with its pattern, subscriptions, schedule, routing lists
                 // and their members, expected issues
                 {"BIBLS", "../records/serial_titles.txt"},
                 {"ABONN", "../records/subscriptions.txt"},
                 {"PUBLI", "../records/schedules.txt"},
                 {"ROUTL", "../records/routing_lists.txt"},
                 {"RMEMB", "../records/routing_members.txt"},
                 {"ITEMS", "../records/serial_items.txt"},
                 // the item requests: a title of 55 items, a serial title grouped by volume
                 {"BIBLS", "../records/item_titles.txt"},
                 {"PUBLI", "../records/item_schedules.txt"},
                 {"ITEMS", "../records/title_items.txt"},
                 // the patrons' selective-dissemination profiles, loaded when present
                 {"PROFS", "../records/profiles.txt"}};
    for (const auto &f : files)
        loadRecords(pool, f.name, f.file);
    DBM_CloseAll();
    std::printf("Loader: records of pool %s at %s stored\n", pool->name, path);
    return 0;
}

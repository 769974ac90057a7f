// The acquisitions lists: CURR_LIST (the currencies with the ratio valid on a date, written by
// CUR_Print), ITEM_NEW (new titles with their new items), ITEM_INV (an item inventory),
// ORDR_LIST (the orders in the order of an index, with their totals) and VEND_LIST (the
// vendors). Each writes its output file's name into the reply.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/services/cur.h"
#include "server/services/utl.h"

namespace {

// Prints lists from the records of one pool, each job running inside a shared frame that opens the
// pool and file, checks the right and fixes the output path. A job reads its parameters, builds a
// result set and prints it through the XPRT calls. Much of the state is global: reads follow
// COMM.current_file, so code that moves between files has to set it again before the next read.
// Mode, language and page head have to be given before the first record is printed. The jobs that
// find nothing in their index blank the reply's file name, because the frame has already filled it
// in.
constexpr int RIGHT_LISTS = 20;

// Fetches one command parameter as a string. The buffer has one byte more than max, for the
// terminator, and the result ends at the first null byte. A nonzero upper is passed on for
// parameters that are compared or used as names.
std::string param(BatchParmList *command, const char *name, int max, int upper = 0,
                  const char *dflt = "") {
    std::vector<char> t(static_cast<size_t>(max) + 1, '\0');
    BAT_ParmCopy(command, name, t.data(), dflt, max, upper);
    return t.data();
}

std::string field(Record *rec, const char *ref, int size = 256) {
    return RCS_Text(rec, ref, size, RCS_TRIM_END);
}

// Opens the printout of a list: mode, language and the page head (rec null: an empty one).
int openList(const char *path, const std::string &form, std::string mode, const char *language,
             Record *head) {
    // From here on the printout may be open although this function returns an error, so the
    // callers run XPRT_Close on failure too.
    int rc = XPRT_Open(path, form.c_str());
    if (rc != 0) return rc;
    // Mode and language are set only when given. XPRT_Param takes a writable pointer, hence the
    // by-value mode and the local copy of the language.
    if (!mode.empty()) XPRT_Param(XPRT_OPT_TYPE, mode.data());
    std::string lang = language;
    if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
    // Declared outside the if, since head may point into it until XPRT_PageHead has run.
    OwnedRecord empty;
    if (head == nullptr) {
        rc = REC_Init(&empty.rec, 1000, REC_EXTERNAL);
        if (rc != 0) return rc;
        head = &empty.rec;
    }
    return XPRT_PageHead(form.c_str(), head);
}

// Pool and file, right 20, the output file's name (the command's default) into the reply; then
// the job.
template <typename Job>
int listFrame(BatchParmList *command, BatchReply *reply, const char *file, Job job) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, file, language);
    // Only a negative result is a failure here, whereas the permission and output calls below fail
    // on anything but 0.
    if (rc < 0) return rc;
    // The guard is armed only after the open succeeded, and it lives until the job has returned,
    // so the job works with the pool open.
    BatchPoolGuard guard;
    guard.open = true;
    rc = BAT_Permission(COMM.current_user, RIGHT_LISTS);
    if (rc != 0) return rc;
    char path[BAT_PATH_MAX];
    rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"));
    if (rc != 0) return rc;
    // The name is stored before the job runs. A job that writes no file has to clear it again.
    std::snprintf(reply->filename, sizeof reply->filename, "%s", path);
    return job(path, language);
}

} // namespace

// Prints each currency that CUR_Each delivers for the date into a printout the caller has already
// opened. The lambda captures nothing so that it can serve as a plain callback, therefore the
// format name travels through the context pointer and is cast back inside.
int CUR_Print(const char *format, const char *date) {
    return CUR_Each(date, [](Record *cur, void *context) {
        int printed = XPRT_Record(0, cur, static_cast<const char *>(context));
        if (printed != 0) return printed;
        // Set after a record has been printed, so the first record goes out without this option
        // and the later ones with it.
        XPRT_Param(XPRT_OPT_NO_COLUMNS, nullptr);
        return 0;
    }, const_cast<char *>(format));
}

int BAT_CurrList(BatchParmList *command, BatchReply *reply) {
    return listFrame(command, reply, "CURRS", [&](const char *path, const char *language) {
        std::string mode = param(command, "MODE", 10, 1);
        std::string format = param(command, "FORMAT", 30, 1);
        if (format.empty()) format = BAT_ParmDefault(command, "FORMAT");
        char date[32] = "";
        // The date must be exactly eight characters long: 2024 alone is refused with BAT_E_PARAM
        // before any output is opened.
        if (BAT_ReadDate(command, "SELECT", date, 1) != 0 || std::strlen(date) != 8)
            return BAT_E_PARAM;
        int rc = openList(path, format, mode, language, nullptr);
        if (rc != 0) {
            XPRT_Close();
            return rc;
        }
        XPRT_TagOpen("REPLIST");
        rc = CUR_Print(format.c_str(), date);
        // The printout is closed even when printing failed. The close result counts only if no
        // earlier error has to be reported.
        int closed = XPRT_Close();
        return rc != 0 ? rc : closed;
    });
}

// Serves both item jobs: variant 1 prints the found items directly, any other value turns them
// into a list of their titles and prints the new items below each title.
int BAT_ItemList(BatchParmList *command, BatchReply *reply, int variant) {
    const bool inventory = variant == 1;
    return listFrame(command, reply, "ITEMS", [&](const char *path, const char *language) {
        std::string sublib = param(command, "SUBLIB", 8, 1, COMM.sublibrary);
        std::string mode = param(command, "MODE", 10, 1);
        std::string format = param(command, "FORMAT", 30, 1);
        if (format.empty()) format = BAT_ParmDefault(command, "FORMAT");
        std::string select = param(command, "SELECT", 100);
        std::string inverse = param(command, "INVERSE", 1);
        std::string filter = param(command, "FILTER", 500);
        std::string chkproc = param(command, "CHKPROC", 1, 1);
        int sort = std::atoi(param(command, "SORT", 5).c_str());
        std::string header = param(command, "HEADER", 200);
        // SELECT is mandatory, as it becomes the search: 2024 gives the query EDT=2024.
        if (select.empty()) return BAT_E_PARAM;
        BatchSet found, filtered, titles;
        std::string query = "EDT=" + select;
        int rc = FND_Execute(query.c_str(), &found.set);
        if (rc != 0) return rc;
        // From here items points to whichever set is current, the search result or its filtered
        // copy. Both sets are declared at the top so that they outlive the pointer.
        ResultSet *items = &found.set;
        if (!filter.empty()) {
            bool inv = inverse == "Y" || inverse == "y";
            rc = FND_Filter(filter.c_str(), &found.set, &filtered.set, inv ? FLT_FAIL : FLT_PASS);
            if (rc != 0) return rc;
            items = &filtered.set;
        }
        rc = BAT_FilterSub(items, "SUB", sublib.c_str());
        if (rc < 0) return rc;
        ResultSet *listed = items;
        if (!inventory) {
            ApplDictFile *itemFile = COMM.current_file;
            uint32_t kept = 0;
            IdList titleIds{};
            LST_Alloc(&titleIds, 0);
            // Drops items and collects title numbers in one pass. Kept items move forward within
            // the same array, which is safe because kept never exceeds i: with 5, 8, 9 and 8
            // dropped, the array starts 5, 9 and the count becomes 2. If BAT_Yield ends the loop
            // early, the items not yet visited fall away as well.
            for (uint32_t i = 0; i < items->ids.count; ++i) {
                if (BAT_Yield() < 0) break;
                OwnedRecord item;
                bool read = UTL_ReadRecord(static_cast<uint32_t>(items->ids.ids[i]), &item.rec) == 0;
                // With CHKPROC set, an item stays only if it can be read and its A97 is empty.
                // Without it, even an unreadable item stays, but contributes no title.
                if ((chkproc == "Y" || chkproc == "J") && (!read || !field(&item.rec, "A97").empty()))
                    continue;
                items->ids.ids[kept++] = items->ids.ids[i];
                long title = 0;
                // the title link: BIB $L, or the link field BIB itself
                if (read && (RCS_GetLong(&item.rec, "BIB$L", &title) == 0 ||
                             RCS_GetLong(&item.rec, "BIB", &title) == 0) && title > 0)
                    LST_Put(&titleIds, static_cast<int32_t>(title));
            }
            items->ids.count = kept;
            LST_Sort(&titleIds); // descending, without duplicates
            ApplDictFile *bib = UTL_FindFile("BIBLS");
            if (bib == nullptr) {
                LST_Free(&titleIds);
                return BAT_E_NO_FILE;
            }
            // The set is created with the number of the title file, since it holds title numbers
            // rather than item numbers. The extra place keeps the requested size at 1 or more when
            // no title was found.
            rc = SET_Init(&titles.set, COMM.current_pool->dd_pool->name, bib->dd_file->number,
                          static_cast<int32_t>(titleIds.count + 1));
            for (uint32_t i = 0; rc == 0 && i < titleIds.count; ++i)
                rc = LST_Put(&titles.set.ids, titleIds.ids[i]) == 0 ? 0 : BAT_E_MEMORY;
            // Freed before rc is tested, so that the failing path releases the list too.
            LST_Free(&titleIds);
            if (rc != 0) return rc;
            COMM.current_file = itemFile;
            listed = &titles.set;
        }
        if (sort != 0) {
            // The sort key is a field of the listed records, so for titles the current file must
            // be the title file first. Without SORT, or with text that is not a number, sort is 0
            // and the titles stay in descending order of number.
            if (!inventory) UTL_SetFile("BIBLS");
            // The key list ends with a 0.
            const uint16_t keys[] = {static_cast<uint16_t>(sort), 0};
            rc = SRT_Set(listed, keys, 'A');
            if (rc != 0) return rc;
        }
        // The sort number is part of the form's name, even when it is 0: format LIST with SORT 100
        // uses form LIST100, without SORT it uses LIST0.
        std::string form = format + std::to_string(sort);
        OwnedRecord head;
        rc = REC_Init(&head.rec, 1000, REC_EXTERNAL);
        if (rc == 0 && !header.empty()) rc = RCS_Put(&head.rec, "HDR", header.c_str());
        if (rc != 0) return rc;
        UTL_SetFile(inventory ? "ITEMS" : "BIBLS");
        rc = openList(path, form, mode, language, &head.rec);
        if (rc == 0 && inventory) rc = XPRT_List(items, form.c_str());
        // Holds the items that passed all the selections, for a quick lookup when a title's linked
        // items are gone through below.
        std::set<int32_t> newItems(items->ids.ids, items->ids.ids + items->ids.count);
        for (uint32_t i = 0; rc == 0 && !inventory && i < listed->ids.count; ++i) {
            if (BAT_Yield() < 0) break;
            int32_t title = listed->ids.ids[i];
            COMM.list_record_count = static_cast<int32_t>(listed->ids.count);
            // The position is counted from 1 and is shared through COMM while the titles print.
            // Both values are reset to 0 after the loop.
            COMM.list_record_no = static_cast<int32_t>(i + 1);
            OwnedRecord t;
            // Needed on every pass, because the item part below leaves ITEMS as the current file.
            rc = UTL_SetFile("BIBLS");
            if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(title), &t.rec);
            // A title number without a record is skipped and the list goes on; any other error
            // ends it.
            if (rc == BAT_E_NO_RECORD) {
                rc = 0;
                continue;
            }
            if (rc == 0) rc = XPRT_Record(title, &t.rec, form.c_str());
            if (rc != 0) break;
            IdList linked{};
            LST_Alloc(&linked, 0);
            // Follows the title's MEX link while the title file is still current, then switches to
            // ITEMS for the set. A title links to all its items, old ones included, so only those
            // in newItems are taken: links 3, 7, 9 against new items 7, 12 print just item 7.
            rc = UTL_GetLinkList(static_cast<uint32_t>(title), "MEX", nullptr, &linked);
            BatchSet mine;
            if (rc == 0) {
                rc = UTL_SetFile("ITEMS");
                if (rc == 0)
                    rc = SET_Init(&mine.set, COMM.current_pool->dd_pool->name,
                                  COMM.current_file->dd_file->number,
                                  static_cast<int32_t>(linked.count + 1));
                for (uint32_t k = 0; rc == 0 && k < linked.count; ++k)
                    if (newItems.count(linked.ids[k]) != 0) LST_Put(&mine.set.ids, linked.ids[k]);
            }
            LST_Free(&linked);
            if (rc == 0 && mine.set.ids.count > 0) rc = XPRT_List(&mine.set, "NEWLIST_IT");
        }
        COMM.list_record_count = 0;
        COMM.list_record_no = 0;
        int closed = XPRT_Close();
        return rc != 0 ? rc : closed;
    });
}

int BAT_ItemLNew(BatchParmList *command, BatchReply *reply) { return BAT_ItemList(command, reply, 0); }

int BAT_ItemLInv(BatchParmList *command, BatchReply *reply) { return BAT_ItemList(command, reply, 1); }

// Walks the orders in the sequence of the index named by SORT, prints those of the sublibrary and
// closes with a line of totals.
int BAT_OrdrList(BatchParmList *command, BatchReply *reply) {
    return listFrame(command, reply, "ORDER", [&](const char *path, const char *language) {
        std::string sublib = param(command, "SUBLIB", 8, 1, COMM.sublibrary);
        std::string mode = param(command, "MODE", 10, 1);
        std::string format = param(command, "FORMAT", 30, 1);
        if (format.empty()) format = BAT_ParmDefault(command, "FORMAT");
        std::string filter = param(command, "FILTER", 500);
        std::string sort = param(command, "SORT", 3, 1);
        if (sort.empty()) sort = BAT_ParmDefault(command, "SORT");
        ApplDictFile *orders = COMM.current_file;
        BatchSet list;
        int rc = SET_Init(&list.set, COMM.current_pool->dd_pool->name, orders->dd_file->number,
                          COMM.max_results > 0 ? COMM.max_results : 0);
        if (rc != 0) return rc;
        rc = IDX_GetList(orders, sort.c_str(), "", &list.set.ids,
                         filter.empty() ? nullptr : filter.c_str());
        if (rc != 0) return rc;
        // Tested before the sublibrary check, which happens order by order below. If orders exist
        // but none belongs to the sublibrary, a file with zero totals is still written.
        if (list.set.ids.count == 0) {
            reply->filename[0] = '\0';
            return 0;
        }
        // The value the order is sorted by: the index's source subfield, else its field.
        std::string ref;
        ApplDictIndex *index = GEN_ADIndex(orders->indexes, sort.c_str(), 'F');
        if (index != nullptr && index->dd_index != nullptr &&
            index->dd_index->source.tag_entry != nullptr) {
            // Builds a field reference such as 100$a from tag 100 and subfield a, or just 100
            // without a subfield. If the index has no source tag, ref stays empty and no order
            // gets an IDX field.
            ref = index->dd_index->source.tag_entry->tag;
            if (index->dd_index->source.subfield_entry != nullptr)
                ref += std::string("$") + index->dd_index->source.subfield_entry->tag;
        }
        rc = openList(path, format, mode, language, nullptr);
        if (rc != 0) {
            XPRT_Close();
            return rc;
        }
        XPRT_TagOpen("REPLIST");
        long units = 0;
        double amount = 0;
        for (uint32_t i = 0; rc == 0 && i < list.set.ids.count; ++i) {
            if (BAT_Yield() < 0) break;
            int32_t id = list.set.ids.ids[i];
            OwnedRecord order;
            // UTL_ReadRecord reads from the current file, so it is set back to the orders before
            // each read.
            COMM.current_file = orders;
            if (UTL_ReadRecord(static_cast<uint32_t>(id), &order.rec) != 0) continue;
            if (BAT_TestSub(&order.rec, "SUB", sublib.c_str()) != 0) continue;
            std::string value = ref.empty() ? "" : field(&order.rec, ref.c_str());
            // The sort value is added to the record in memory only, where the form can print it as
            // IDX.
            if (!value.empty()) RCS_Put(&order.rec, "IDX", value.c_str());
            rc = XPRT_Record(id, &order.rec, format.c_str());
            if (rc != 0) break;
            XPRT_Param(XPRT_OPT_NO_COLUMNS, nullptr);
            // Totals are added after the order has printed, so skipped orders do not count. An
            // empty field adds 0.
            units += std::atol(field(&order.rec, "129").c_str());
            std::string a = field(&order.rec, "134", 14);
            // Amounts carry a decimal comma, which strtod in the C locale would stop at: 12,50
            // becomes 12.50 and adds 12.5 instead of 12.
            for (char &c : a)
                if (c == ',') c = '.';
            amount += std::strtod(a.c_str(), nullptr);
        }
        if (rc == 0) {
            OwnedRecord total;
            char t[40];
            rc = REC_Init(&total.rec, 1000, REC_EXTERNAL);
            std::snprintf(t, sizeof t, "%ld", units);
            if (rc == 0) rc = RCS_Put(&total.rec, "129", t);
            std::snprintf(t, sizeof t, "%14.2f", amount);
            // Turns the point back into a comma, so a sum of 1234.5 is stored as 1234,50, padded
            // on the left to 14 characters.
            for (char *c = t; *c != '\0'; ++c)
                if (*c == '.') *c = ',';
            if (rc == 0) rc = RCS_Put(&total.rec, "134", t);
            if (rc == 0) rc = XPRT_Record(0, &total.rec, "ORDLSUM");
        }
        int closed = XPRT_Close();
        return rc != 0 ? rc : closed;
    });
}

// Unlike the other lists, this one hands the whole set to XPRT_List without opening or closing a
// printout itself. File name, mode and language are therefore set as options beforehand.
int BAT_VendList(BatchParmList *command, BatchReply *reply) {
    return listFrame(command, reply, "VENDR", [&](const char *path, const char *language) {
        std::string sublib = param(command, "SUBLIB", 8, 1, COMM.sublibrary);
        std::string mode = param(command, "MODE", 10, 1);
        std::string format = param(command, "FORMAT", 30, 1);
        if (format.empty()) format = BAT_ParmDefault(command, "FORMAT");
        std::string filter = param(command, "FILTER", 500);
        std::string sort = param(command, "SORT", 3, 1);
        if (sort.empty()) sort = BAT_ParmDefault(command, "SORT");
        ApplDictFile *vendors = COMM.current_file;
        // Every vendor: a set as large as a result set may be.
        BatchSet list;
        int rc = SET_Init(&list.set, COMM.current_pool->dd_pool->name, vendors->dd_file->number,
                          COMM.max_results > 0 ? COMM.max_results : 0);
        if (rc != 0) return rc;
        rc = IDX_GetList(vendors, sort.c_str(), "", &list.set.ids,
                         filter.empty() ? nullptr : filter.c_str());
        if (rc != 0) return rc;
        // The sublibrary filter comes before the empty test, so a sublibrary without vendors gets
        // no file and a blank name in the reply.
        rc = BAT_FilterSub(&list.set, "SUB", sublib.c_str());
        if (rc < 0) return rc;
        if (list.set.ids.count == 0) {
            reply->filename[0] = '\0';
            return 0;
        }
        // XPRT_Param needs writable memory, so the path is copied with its terminator and the
        // buffer is brought to XPRT_NAME_MAX + 1 bytes, new bytes being zero.
        std::vector<char> name(path, path + std::strlen(path) + 1);
        name.resize(XPRT_NAME_MAX + 1, '\0');
        rc = XPRT_Param(XPRT_OPT_FILE, name.data());
        if (rc != 0) return rc;
        if (!mode.empty()) XPRT_Param(XPRT_OPT_TYPE, mode.data());
        std::string lang = language;
        if (!lang.empty()) XPRT_Param(XPRT_OPT_LANGUAGE, lang.data());
        return XPRT_List(&list.set, format.c_str());
    });
}

// What the routing, serials and acquisitions list jobs share: the serials services they reach
// through a table that the serials library fills at start-up (it lies above the batch
// framework), and the printing of a record list with a page head.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/batch/bat.h"

struct Record;
struct ResultSet;

/// One volume of a title that may be bound: its label (volume or year) and its issues.
struct BatchBindingVolume {
    std::string label;
    long title = 0;
    std::vector<int32_t> items;
};

/// The serials services of the batch jobs. Unfilled (a program without the serials library),
/// the jobs that need them answer BAT_NotThere.
struct BatchSerialServices {
    /// The claims made of an issue: claim dates of A50 present without a gap, at most 10.
    int (*claim_count)(Record *issue);
    /// The claim level A39 := level.
    int (*set_claim_level)(Record *issue, int level);
    /// The next claim date A27 from the level and the subscription's intervals.
    int (*next_claim_date)(Record *issue);
    /// The volumes of a title's bindable issues (sublibrary and year may be empty); 0 or
    /// negative.
    int (*binding_volumes)(long title, const char *sublibrary, const char *year,
                           std::vector<BatchBindingVolume> *volumes);
};
extern BatchSerialServices BAT_Serials;

/// Prints list (ids of the current file): output file OUTPUT (default name) into the reply,
/// FORMAT (default form), MODE, LANGUAGE, a page head with HDR = HEADER, then the list. The
/// first failure of the open, the page head or the list, else the close's result.
int BAT_PrintIdList(BatchParmList *command, BatchReply *reply, const IdList *list,
                    const char *defaultForm, const char *defaultName, const char *language,
                    const char *mode);
/// SORT= (a sort definition of the current file) applied to list, ascending; 0 without SORT.
int BAT_SortIdList(BatchParmList *command, IdList *list);
/// The record numbers of the current file in ascending order; 0 or a storage error.
int BAT_FileIds(std::vector<uint32_t> *ids);

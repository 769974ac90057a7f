/* A stand-in of a reader vendor's library for the tests: the 26 entry points the client binds,
   answering what the test set up and recording each call ("Name(arguments)" lines), and the
   test's controls (FakeRfid...). The id place follows the convention the test names: the
   default one points the caller's pointer at the id; the other vendor's writes the id text
   at the start of the caller's area, after checking that its slot points past itself. */
#include <stdio.h>
#include <string.h>

/* One growing text, ended by a nul; its length is the place where the next call is appended. */
static char calls[16384];
/* Indexed by the enum below, one scripted answer per entry. */
static int answers[8];
static char itemId[64], userId[64];
static int otherVendor;

/* The enum and keys must stay in the same order, since a key's position is its index in answers:
   "getId" is at 6, the value of GET_ID. A new entry also needs a larger answers array and a higher
   loop bound in FakeRfidSet. */
enum { OPEN, INVENTORY, ITEM_LABEL, USER_CARD, INIT_LABEL, READ_PAGES, GET_ID, WRITE };
static const char *const keys[] = {"open", "inventory", "itemLabel", "userCard",
                                   "initLabel", "readPages", "getId", "write"};

/* Each write is limited to the room left, so a full log cuts the text instead of running over. */
static void logCall(const char *name, const char *args) {
    size_t used = strlen(calls);
    snprintf(calls + used, sizeof calls - used, "%s(%s)\n", name, args);
}
static void logNumber(const char *name, int n) {
    char text[24];
    snprintf(text, sizeof text, "%d", n);
    logCall(name, text);
}

/* Needed before the first use too: static storage starts at zero, whereas inventory and itemLabel
   should answer 1 by default. */
void FakeRfidReset(void) {
    calls[0] = '\0';
    memset(answers, 0, sizeof answers);
    answers[INVENTORY] = 1;
    answers[ITEM_LABEL] = 1;
    itemId[0] = userId[0] = '\0';
    otherVendor = 0;
}
/* An unknown key changes nothing and gives no sign of it. */
void FakeRfidSet(const char *key, int value) {
    for (int i = 0; i < 8; ++i)
        if (strcmp(keys[i], key) == 0) answers[i] = value;
}
void FakeRfidSetIds(const char *item, const char *user, int other) {
    snprintf(itemId, sizeof itemId, "%s", item);
    snprintf(userId, sizeof userId, "%s", user);
    otherVendor = other;
}
/* Hands out the live buffer: later calls show up in it and a reset empties it, so copy the text to
   keep it. */
const char *FakeRfidCalls(void) { return calls; }

const char *BibVersion(void) { return "fake 1.0"; }
const char *BibResult(void) { return "fake reader fault"; }
/* The entry points keep no reader state; inventory gives its scripted answer whether or not the
   reader was opened. */
int BibOpenReader(void) { logCall("BibOpenReader", ""); return answers[OPEN]; }
int BibCloseReader(void) { logCall("BibCloseReader", ""); return 0; }
int BibInventory(void) { logCall("BibInventory", ""); return answers[INVENTORY]; }
int BibInitItemLabel(int h) { logNumber("BibInitItemLabel", h); return answers[INIT_LABEL]; }
int BibWriteChangedPages(int h) { logNumber("BibWriteChangedPages", h); return answers[WRITE]; }
int BibGetIsItemLabel(int h) { logNumber("BibGetIsItemLabel", h); return answers[ITEM_LABEL]; }
int BibGetIsUserCard(int h) { logNumber("BibGetIsUserCard", h); return answers[USER_CARD]; }
int BibReadUsedPages(int h) { logNumber("BibReadUsedPages", h); return answers[READ_PAGES]; }

/* What place means depends on otherVendor: the address of a char pointer, or an area that receives
   the text itself. The call is logged in both cases, but place is written only when the getId
   answer is 0. */
static int giveId(const char *name, void *place, const char *id) {
    if (otherVendor) {
        unsigned char *area = place;
        unsigned char *slot = NULL;
        /* Copied bytewise, so the area needs no pointer alignment. */
        memcpy(&slot, area, sizeof slot);
        int zeroed = 1;
        /* With 8-byte pointers this checks bytes 8 to 37, so the caller must provide at least 38
           readable bytes, and room for the id with its nul. */
        for (size_t i = sizeof slot; i < sizeof slot + 30; ++i)
            if (area[i] != 0) zeroed = 0;
        /* A wrong area shows up only in the log; the id is still written. The 0 is fixed text, not
           the handle passed in. */
        logCall(name, slot == area + sizeof slot && zeroed ? "0,area" : "0,bad area");
        if (answers[GET_ID] == 0) memcpy(area, id, strlen(id) + 1);
    } else {
        logCall(name, "0,pointer");
        /* The caller gets a pointer into the static id buffer, so a later FakeRfidSetIds changes
           the text it sees. */
        if (answers[GET_ID] == 0) *(const char **)place = id;
    }
    return answers[GET_ID];
}
int BibGetItemID(int h, void *place) { (void)h; return giveId("BibGetItemID", place, itemId); }
int BibGetUserID(int h, void *place) { (void)h; return giveId("BibGetUserID", place, userId); }
int BibGetTransponderUID(int h, void *place) {
    (void)h;
    /* Writes five bytes, nul included, straight to place under either convention. */
    logCall("BibGetTransponderUID", "0");
    memcpy(place, "E004", 5);
    return 0;
}

/* The macro turns the function's name into the logged name, so the two can't drift apart:
   BibSetItemID(0, "A") logs BibSetItemID(0,A). Arguments are cut at 399 characters. */
#define SETTER(name)                                                                   \
    int name(int h, const char *text) {                                                \
        char args[400];                                                                \
        snprintf(args, sizeof args, "%d,%s", h, text);                                 \
        logCall(#name, args);                                                          \
        return 0;                                                                      \
    }
SETTER(BibSetLibraryInstitutionID)
SETTER(BibSetLibraryCountryID)
SETTER(BibSetItemID)
SETTER(BibSetItemISBN)
SETTER(BibSetItemTitle)
SETTER(BibSetItemAuthor)
SETTER(BibSetItemSignature)
SETTER(BibSetItemLocation)
SETTER(BibSetItemCheckOutDate)
SETTER(BibSetItemBorrowerID)

int BibSetItemType(int h, int n) {
    char args[32];
    snprintf(args, sizeof args, "%d,%d", h, n);
    logCall("BibSetItemType", args);
    return 0;
}
int BibSetItemCheckedOut(int h, int n) {
    char args[32];
    snprintf(args, sizeof args, "%d,%d", h, n);
    logCall("BibSetItemCheckedOut", args);
    return 0;
}
/* Logged without arguments, so a test can see that the call was made but not its values. */
int BibSetItemCheckOutAllowed(int h, int n) { (void)h; (void)n; logCall("BibSetItemCheckOutAllowed", ""); return 0; }

// What the circulation desk works on: the current library with its linked libraries, the
// current patron, the current item and the item-list settings. A passive store: it tells no one
// when it changes; whoever changes the patron or the item refreshes the bars and the pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UiWindow;

class LenderContext {
public:
    static constexpr int kLinkedSlots = 200;
    static constexpr size_t kItemKeyCut = 30;  // a barcode look-up takes this much of the text
    static constexpr const char *kBarcodeOrCallNumber = "TAB100-ITEM-BARCODE-OR-CALL-NO";

    /// Reads [ItemList] ItemSortType, LoanSortType and FilterType of the program's ZadIvi.ini
    /// and [Lost] ManualReplacement of lender.ini.
    LenderContext();
    /// Writes the three [ItemList] settings back.
    ~LenderContext();
    LenderContext(const LenderContext &) = delete;
    LenderContext &operator=(const LenderContext &) = delete;

    bool IsLibrarySet() const { return !library.empty(); }
    bool IsPatronLoaded() const { return !patronId.empty(); }
    bool IsItemLoaded() const { return docNumber != 0 && itemSequence != 0; }

    /// C0463 for the key; on failure the error is shown over owner and the patron part is left
    /// as it was. On success the patron's fields and the key are kept and the renewal override
    /// list is emptied. 0 or the result's code.
    int LoadPatron(UiWindow *owner, const std::string &library, const std::string &key);
    /// LoadPatron with the number of the text as "%011ld!".
    int LoadPatronById(UiWindow *owner, const std::string &library, const std::string &number);
    void ClearPatron();
    /// C0461 BY-BARCODE with the text cut to 30 characters; when that fails and the library
    /// parameter TAB100-ITEM-BARCODE-OR-CALL-NO begins with Y, BY-CALLNO with the whole text.
    /// The last failure is shown; the item part is kept on failure. 0 or the result's code.
    int FindItem(UiWindow *owner, const std::string &library, const std::string &text);
    /// C0461 BY-RECKEY; the reply's barcode becomes key and barcode.
    int LoadItem(UiWindow *owner, const std::string &library, int32_t document, int32_t sequence);
    void ClearItem();

    /// The patron id form of a record number ("%011ld!"); empty for a text without digits.
    static std::string PatronIdOf(const std::string &number);

    // Library part (written by the main frame's library hooks).
    std::string library;
    std::vector<std::string> linked;  // up to 200 codes of 5 characters
    bool connected = false;
    bool IsLinked(const std::string &code) const;

    // Current patron.
    std::string patronKey, patronBarcode, patronId, patronTitle, patronName, patronBarText,
        patronPicture, patronEmail;
    bool pictureChanged = false;
    // The patron loan views' selection: reset whenever the patron is cleared.
    int loanPosition = -1, loanDocument = -1, loanSequence = -1;
    int renewPosition = -1, renewDocument = -1, renewSequence = -1;
    std::vector<std::string> renewLines;
    int renewCounter = 0;

    // Current item.
    std::string itemKey, itemBarcode, itemText1, itemText2, itemBarText;
    int32_t docNumber = 0, itemSequence = 0, spareNumber = 0;
    bool onLoan = false;
    char loanLetter = ' ';

    /// Set by the loan desk from the last patron or loan check; read for the override buttons.
    bool overridePermitted = false;

    // Settings.
    std::string itemSortType, loanSortType;
    int filterType = 1;  // 1 or 2
    bool manualReplacement = false;

private:
    void TakeItemReply(const std::string &key);
};

/// The process's context while the main frame lives (null otherwise).
LenderContext *CurrentLenderContext();
void SetCurrentLenderContext(LenderContext *context);

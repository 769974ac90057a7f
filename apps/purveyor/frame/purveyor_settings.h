// Purveyor's one working context: the library the user works in with its relation libraries,
// the current order, serial record and invoice that the trees and views show, and the six
// user settings the serials views read ([General] of ZadIvi.ini).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/shared/record_info_views.h"

class UiWindow;

class PurveyorSettings : public CurrentItemRecord {
public:
    static constexpr int kRelationSlots = 200;
    static constexpr int32_t kNone = -1;

    /// Nothing selected, no request sent; the six settings read.
    PurveyorSettings();
    /// Writes the six settings back.
    ~PurveyorSettings() override;
    PurveyorSettings(const PurveyorSettings &) = delete;
    PurveyorSettings &operator=(const PurveyorSettings &) = delete;

    /// C0506 for the current library ("DOC" with sequence 0 when sequence is -1); 1 loaded,
    /// 0 cleared (document 0) or failed (the previous order stays).
    int SetCurrentOrder(int32_t document, int32_t sequence);
    int ClearOrder() { return SetCurrentOrder(0, 0); }
    /// C0339 "DOC" for the serial record; 1 loaded, 0 cleared or failed.
    int SetSerial(int32_t document);
    /// As SetSerial; keys 1 and 2 stay for the same document, the item sequence is kept when
    /// it is neither 0 nor -1.
    int SetSerialWithKey(int32_t document, int32_t item_sequence);
    /// The serials views' selection: no request; keys 1 and 2 both none when key 1 is 0 or -1.
    int SetSerialSelection(int32_t document, int32_t key1, int32_t key2);
    int ClearSerial() { return SetSerial(0); }
    /// The serials views' names of the three serial operations (key 1 the copy sequence, key 2
    /// the sequence).
    int SelectTitle(int32_t document) { return SetSerial(document); }
    int SelectItem(int32_t document, int32_t item_sequence) { return SetSerialWithKey(document, item_sequence); }
    int SelectSubscription(int32_t document, int32_t copy_sequence, int32_t sequence) {
        return SetSerialSelection(document, copy_sequence, sequence);
    }
    /// C0510 for the vendor's invoice, created when the user agrees ("InvoiceCreate"), given up
    /// (and a created one deleted again) when the vendor note is refused; 1 opened, 0 cleared,
    /// refused or failed.
    int SetInvoice(const std::string &vendor, const std::string &invoice);
    int ClearInvoice() { return SetInvoice("", ""); }

    // What the library switch stores.
    void SetLibrary(const std::string &code) { library = code.substr(0, 5); }
    void SetRelations(const std::vector<std::string> &codes);
    bool IsRelation(const std::string &code) const;
    bool HasLibrary() const { return !library.empty(); }

    // CurrentItemRecord: the serials tab's item information reads the serial record.
    std::string CurrentLibrary() const override { return library; }
    int32_t CurrentDocNumber() const override { return serialDocument; }
    int32_t CurrentItemSequence() const override { return serialItem; }

    // Settings as read and as they are written back.
    void ReadSettings();
    void WriteSettings() const;

    std::string library;
    std::vector<std::string> relations;  // at most 200 codes of 5
    int relationCount = 0;
    std::string invoiceVendor, invoiceNumber, invoiceText;
    bool invoiceCreated = false;
    int32_t orderDocument = 0, orderSequence = kNone;
    std::string orderKind, orderNumber, orderText;
    int32_t serialDocument = 0, serialKey1 = 0, serialKey2 = 0, serialItem = 0;
    std::string serialText;
    std::string filterCheckinSublibs;
    bool scheduleEnabled = true, patternEnabled = true, routingEnabled = true;
    bool logOnDelete = true, logOnArrival = true;

    /// The window the requests' errors and questions are shown on (the main frame).
    UiWindow *owner = nullptr;
};

/// The process's working context (set by the main frame's constructor).
PurveyorSettings *CurrentPurveyorSettings();
void SetCurrentPurveyorSettings(PurveyorSettings *settings);

// RFID tags of items and patron cards: the id on the tag that lies on the reader read into an
// id edit, an item's data written onto its tag, and the tag brought up to date after a loan or
// a return. Two modes from [RfidMedia] of the common ini: LOCAL drives a reader at the
// workstation through the vendor's library, loaded at run time from the installation's lib
// folder; REMOTE has Server do the work through its RFID middleware (C9015).
//
// Client record size (header 2255):
//   C9015  2675  doc_number 9, item_sequence 6, reader 30, itemtagId 30, usertagId 30,
//                itemId 30, userId 30, errorMsg 255
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "server/codecs/gen/webbatch.h"

class UiWindow;

constexpr int32_t kRecordSizeC9015 = 2675;

struct RequestC9015Record : RequestRecord<C9015Message> {
    RequestC9015Record() : RequestRecord(CDC_DescC9015, "C9015", kRecordSizeC9015) {}
};

/// The RFID operations Server runs through its middleware on the reader named by [RfidMedia]
/// Reader (read anew for each request). Each blanks the record first.
class RequestC9015 : public RequestBase, public RequestSingleton<RequestC9015> {
public:
    /// The ids of the item tag and the patron card on the reader; status 20 is a warning (a
    /// tag of a set of which not every part was read).
    RequestResult ReadTag(RequestResult &out, const std::string &library);
    RequestResult CheckOut(RequestResult &out, const std::string &library, int32_t document,
                           int32_t itemSequence);
    RequestResult CheckIn(RequestResult &out, const std::string &library, int32_t document,
                          int32_t itemSequence);
    /// Writes the item's data onto the item tag on the reader.
    RequestResult InitItem(RequestResult &out, const std::string &library, int32_t document,
                           int32_t itemSequence);
    const char *ItemId() const { return record_.Msg().itemId; }
    const char *UserId() const { return record_.Msg().userId; }
    RequestC9015Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *action, const std::string &library,
                       int32_t document, int32_t itemSequence);
    RequestC9015Record record_;
};

/// The id edit a tag read fills: its text, and the blue "RFID" it shows while the tag is read
/// (until it repaints).
class RfidEdit {
public:
    virtual ~RfidEdit() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string &text) = 0;
    virtual void ShowReading() = 0;
};

/// An edit control of the UI interface as an RfidEdit: the reading state is painted into the
/// edit (blue, "RFID" centred in white).
class UiRfidEdit : public RfidEdit {
public:
    explicit UiRfidEdit(UiWindow &edit) : edit_(edit) {}
    std::string Text() const override;
    void SetText(const std::string &text) override;
    void ShowReading() override;

private:
    UiWindow &edit_;
};

/// Where the reader's messages go: message.dat boxes, the display of a failed request and the
/// "Error" boxes of the diagnostics. Unset members show them as the client does.
struct RfidDisplay {
    std::function<void(const std::string &id, const std::string &types, const MessageArgs &args)>
        message;
    std::function<void(const RequestResult &result)> requestError;
    std::function<void(const std::string &text)> errorText;
};
/// The display of every reader (tests record through it); an empty one restores the boxes.
void SetRfidDisplay(RfidDisplay display);

class RfidReader {
public:
    /// Reads the settings: Method, SuccessMessage, Submit, and in local mode VendorLibrary,
    /// CountryID, InstitutionID, Debug and WriteBorrower.
    RfidReader();
    virtual ~RfidReader();
    RfidReader(const RfidReader &) = delete;
    RfidReader &operator=(const RfidReader &) = delete;

    bool IsEnabled() const { return local_ || remote_; }
    bool LocalMode() const { return local_; }
    bool RemoteMode() const { return remote_; }
    /// The vendor library is the default one ("BiblioChip.dll" exactly); else the other
    /// vendor's conventions hold.
    bool DefaultVendor() const { return defaultVendor_; }
    bool LibraryLoaded() const { return handle_ != nullptr; }

    /// Writes the item's data onto the tag; "RfidSuccess" after it when the message is on.
    void InitItemLabel(const std::string &library, int32_t document, int32_t itemSequence);
    /// The tag after a loan and after a return: LOCAL the label rewritten with the item's
    /// current loan state, REMOTE C9015 CHECKOUT or CHECKIN. True on success.
    bool CheckOut(const std::string &library, int32_t document, int32_t itemSequence);
    bool CheckIn(const std::string &library, int32_t document, int32_t itemSequence);
    /// On Return in an id edit (userCard: a patron id, else an item barcode). A typed text
    /// (leading blanks aside) answers false at once: the caller submits it. Else the tag's id
    /// goes into the edit; false when one was read and Submit is on, so the caller submits it;
    /// true otherwise.
    bool FillEditFromTag(RfidEdit &edit, const std::string &library, bool userCard);

    /// The 26 entry points of the vendor library, bound by name.
    struct Vendor;

private:
    bool Load();
    bool OpenReader();
    bool SingleTag();
    bool WriteLabel(bool successMessage);
    bool ReadId(bool userCard);
    std::string ReadLocal(bool userCard);
    std::string ReadRemote(bool userCard);
    bool Remote(int kind);
    void Close();

    std::string library_;
    int32_t document_ = 0, itemSequence_ = 0;
    std::string vendorLibrary_, institutionId_, countryId_;
    char debug_ = ' ';
    bool remote_ = false, local_ = false, successMessage_ = true, submit_ = false;
    bool defaultVendor_ = true, writeBorrower_ = false;
    const char *id_ = nullptr;
    char *result_ = nullptr, *work_ = nullptr;
    void *handle_ = nullptr;
    Vendor *vendor_ = nullptr;
};

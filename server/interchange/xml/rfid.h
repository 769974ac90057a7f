// The RFID request: what one exchange with the RFID middleware asks and what it answers, the
// process-wide table of the item data that initialising a tag writes, and the readers of the
// middleware's reply documents (the parser's current document, xmlp.h).
#pragma once

constexpr int RFID_READTAG = 0;
constexpr int RFID_CHECKOUT = 1;
constexpr int RFID_CHECKIN = 2;
constexpr int RFID_INITITEM = 3;
constexpr int RFID_NONE = 4;

constexpr int RFID_ID_LEN = 30;       // ids and the reader's name
constexpr int RFID_VALUE_LEN = 100;   // values of the item data table
constexpr int RFID_MESSAGE_LEN = 255; // the message
constexpr int RFID_ELEMENTS = 17;     // rows of the item data table

// Results (their messages are numbered |result| in the group "Common").
constexpr int RFID_INCOMPLETE = 20;   // a media package with parts missing
constexpr int RFID_E_PARSER = -13;    // no parser
constexpr int RFID_E_REPLY = -15;     // empty, non-parseable or unexpected reply
constexpr int RFID_E_FAILURE = -38;   // failure reported by the middleware
constexpr int RFID_E_MISSING = -39;   // expected element missing, or another item confirmed
constexpr int RFID_E_SEVERAL = -40;   // more than one tag of a kind
constexpr int RFID_E_CONNECT = -50;   // no connection
constexpr int RFID_E_ADDRESS = -51;   // the address cannot be split or is not http

/// One row of the item data table: its element name and value.
struct RfidElement {
    const char *name;
    char value[RFID_VALUE_LEN + 1];
};

struct RfidRequest {
    int mode;                               // RFID_READTAG .. RFID_NONE
    char reader[RFID_ID_LEN + 1];           // the reader's name at the middleware
    char tag_id[RFID_ID_LEN + 1];           // the item's tag (INITITEM in, READTAG out)
    char user_tag_id[RFID_ID_LEN + 1];      // a patron card's tag (READTAG out)
    char item_id[RFID_ID_LEN + 1];          // CHECKOUT, CHECKIN in; READTAG out
    char user_id[RFID_ID_LEN + 1];          // READTAG out
    int secure;                             // 1 when the item's security bit is set
    int total_parts;                        // media package counts (0 when none)
    int parts_found;
    RfidElement *elements;                  // the process-wide item data table
    char message[RFID_MESSAGE_LEN + 1];     // the message of the last execution
};

/// Mode none, every answer field and every table value emptied; the reader is kept and the
/// request points to the table. Returns request.
RfidRequest *RFID_Init(RfidRequest *request);
/// The mode of exactly "READTAG", "CHECKOUT", "CHECKIN" or "INITITEM", else none. Returns name.
const char *RFID_Mode(const char *name, RfidRequest *request);

/// Reads a ReadTagInformationResponse: the first item, user and tag of the first
/// RecognizedTags. 0; -15 another root; -39 no RecognizedTags; -40 with the element's name as
/// message when a kind occurs more than once (the first is still read).
int XMLP_RFID_ReadTag(RfidRequest *request);
/// Reads a CheckOutItemsResponse (mode CHECKOUT) or CheckInItemsResponse (CHECKIN): 0 when
/// the first item of the first SuccessList confirms the request's item id; -15 another root;
/// -39 no confirmation or another item.
int XMLP_RFID_CheckInOut(RfidRequest *request);
/// Reads an InitializeItemResponse: 0 without a failed item; -38 with the first failed item's
/// Reason as message; -15 another root.
int XMLP_RFID_InitItem(RfidRequest *request);

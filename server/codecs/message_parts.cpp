/*
 * Converts two record layouts between structs and fixed-width text, and prints them for the trace.
 * The reads and writes work in field order on a shared cursor, with a counter of characters left
 * or written, so the sequence of calls is the layout itself. For the flat record, Z00_Ini sets up
 * the buffer that Z00_Get fills and Z00_Put releases. The consortium message holds its texts
 * inline and owns no storage; its kind travels as one letter, which on reading decides the fields
 * that follow.
 */
#include "server/codecs/message_parts.h"

#include <cstdio>
#include <cstring>

#include "server/codecs/codec.h"
#include "server/foundation/ifc.h"

void Z00_Ini(Z00Record *part, uint32_t capacity) {
    part->doc_number = 0;
    part->doc_nr_lines = 0;
    part->doc_dlen = 0;
    MEM_DataInit(&part->doc_data, capacity);
}

int Z00_Get(int32_t &remaining, char *&cursor, Z00Record *part) {
    IFC_GetLong(remaining, cursor, 9, part->doc_number);
    IFC_GetInt(remaining, cursor, 4, part->doc_nr_lines);
    IFC_GetInt(remaining, cursor, 6, part->doc_dlen);
    // A count of zero or less leaves doc_data exactly as it was.
    if (part->doc_dlen <= 0) return 0;
    // The announced count may exceed the data: with doc_dlen 500 and 120 characters left, 120 are
    // stored, while doc_dlen stays 500.
    int32_t n = part->doc_dlen < remaining ? part->doc_dlen : remaining;
    // A negative n would become a huge length in the unsigned cast below.
    if (n < 0) n = 0;
    int rc = 0;
    // Text plus a terminator, which stays outside the used length.
    if (MEM_DataMove(&part->doc_data, static_cast<uint32_t>(n), cursor) != 0 ||
        MEM_DataMove(&part->doc_data, 1, "") != 0) {
        MEM_DataFree(&part->doc_data);
        rc = -1;
    } else {
        --part->doc_data.length;
    }
    // Passes the announced width, not n, and does so after a failed copy too, so the text is not
    // taken for the next field.
    IFC_GetSkip(remaining, cursor, part->doc_dlen);
    return rc;
}

// Releases doc_data on both paths, so a part can be written with its text only once.
void Z00_Put(int32_t &length, char *&cursor, Z00Record *part) {
    // The whole part or nothing of it: 19 characters of counts, then the text's width.
    int64_t width = part->doc_data.length > 0 && part->doc_data.data != nullptr &&
                            part->doc_dlen > 0
                        ? part->doc_dlen
                        : 0;
    // Checked before the first count goes out, because the text is later copied straight to the
    // cursor. The sum is 64-bit, so a large doc_dlen cannot overflow it.
    if (!IFC_Room(cursor, 19 + width)) {
        MEM_DataFree(&part->doc_data);
        return;
    }
    IFC_PutLong(length, cursor, 9, part->doc_number);
    IFC_PutInt(length, cursor, 4, part->doc_nr_lines);
    IFC_PutInt(length, cursor, 6, part->doc_dlen);
    const DataBuffer &d = part->doc_data;
    if (d.length > 0 && d.data != nullptr && part->doc_dlen > 0) {
        // The text need not be terminated: copy what there is, blanks up to doc_dlen.
        uint32_t width = static_cast<uint32_t>(part->doc_dlen);
        // With doc_dlen 10, a text of 4 gets 6 blanks after it and a text of 12 is cut to 10.
        uint32_t n = d.length < width ? d.length : width;
        std::memcpy(cursor, d.data, n);
        std::memset(cursor + n, ' ', width - n);
        cursor += width;
        length += static_cast<int32_t>(width);
    }
    MEM_DataFree(&part->doc_data);
}

void Z00_Disp(const Z00Record *part) {
    std::printf("doc_number..........%ld\n", static_cast<long>(part->doc_number));
    std::printf("doc_nr_lines........%d\n", part->doc_nr_lines);
    // Shows the length held in the buffer, which can differ from the doc_dlen field.
    std::printf("doc_dlen............%d\n", static_cast<int>(part->doc_data.length));
    if (part->doc_data.length > 0 && part->doc_data.data != nullptr) {
        std::fputs("doc_data ...........", stdout);
        std::fwrite(part->doc_data.data, 1, part->doc_data.length, stdout);
        std::fputc('\n', stdout);
    }
}

char Z105_Letter(int32_t kind) {
    switch (kind) {
    case Z105_TITLE:
        return '1';
    case Z105_ITEM:
        return '5';
    case Z105_HOLDING:
        return '2';
    case Z105_MERGE:
        return 'g';
    case Z105_GROUP:
        return 'f';
    default:
        return ' ';
    }
}

// Reverses Z105_Letter for the five kinds with a letter of their own. Z105_KIND4 is written as a
// blank and so comes back as Z105_OTHER.
static int32_t KindOfLetter(char letter) {
    switch (letter) {
    case '1':
        return Z105_TITLE;
    case '5':
        return Z105_ITEM;
    case '2':
        return Z105_HOLDING;
    case 'g':
        return Z105_MERGE;
    case 'f':
        return Z105_GROUP;
    default:
        return Z105_OTHER;
    }
}

void IFC_IniZ105(Z105Message *msg) {
    std::memset(msg, 0, sizeof *msg);
    // Zero is Z105_TITLE, so the cleared struct would otherwise pass for a title message.
    msg->msg_type = Z105_OTHER;
}

// Every kind is written in this one form; vemba_sysno, rec_group and the second record's fields
// are left out.
void IFC_PutZ105(int32_t &length, char *&cursor, const Z105Message *msg) {
    const char letter[2] = {Z105_Letter(msg->msg_type), '\0'};
    IFC_PutString(length, cursor, 16, msg->timestamp);
    IFC_PutInt(length, cursor, 2, msg->no_try);
    IFC_PutString(length, cursor, 5, msg->remote_library);
    IFC_PutString(length, cursor, 1, letter);
    IFC_PutString(length, cursor, 5, msg->local_library);
    IFC_PutFill(length, cursor, 1, ':');
    IFC_PutLong(length, cursor, 9, msg->local_titidn);
    IFC_PutLong(length, cursor, 6, msg->local_itmseq);
    IFC_PutFill(length, cursor, 1, ' ');
    IFC_PutString(length, cursor, 3, "$$a");
    IFC_PutString(length, cursor, 20, msg->vemba_idn);
}

// Fields that the kind does not carry keep their earlier values, and local_titidn and local_itmseq
// are never set here, so clear the message with IFC_IniZ105 before reading.
void IFC_GetZ105(int32_t &remaining, char *&cursor, Z105Message *msg) {
    char letter[2];
    IFC_GetString(remaining, cursor, 16, msg->timestamp);
    IFC_GetInt(remaining, cursor, 2, msg->no_try);
    IFC_GetString(remaining, cursor, 5, msg->local_library);
    IFC_GetString(remaining, cursor, 1, letter);
    IFC_GetString(remaining, cursor, 5, msg->remote_library);
    IFC_GetSkip(remaining, cursor, 1);
    msg->msg_type = KindOfLetter(letter[0]);
    switch (msg->msg_type) {
    case Z105_TITLE:
    case Z105_GROUP:
        IFC_GetLong(remaining, cursor, 9, msg->vemba_sysno);
        // The gap puts rec_group at offset 40 for a title (30 + 9 + 1) and at 52 for a group (30 +
        // 9 + 13).
        IFC_GetSkip(remaining, cursor, msg->msg_type == Z105_TITLE ? 1 : 13);
        IFC_GetString(remaining, cursor, 5, msg->rec_group);
        IFC_GetSkip(remaining, cursor, 4);
        IFC_GetString(remaining, cursor, 20, msg->vemba_idn);
        break;
    case Z105_MERGE:
        IFC_GetLong(remaining, cursor, 9, msg->vemba_sysno);
        IFC_GetSkip(remaining, cursor, 4);
        IFC_GetString(remaining, cursor, 17, msg->vemba_idn);
        IFC_GetSkip(remaining, cursor, 4);
        IFC_GetLong(remaining, cursor, 9, msg->vemba_sysno2);
        IFC_GetSkip(remaining, cursor, 4);
        IFC_GetString(remaining, cursor, 17, msg->vemba_idn2);
        break;
    default:
        break;
    }
}

static void DispNumber(const char *label, int32_t value) {
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    CDC_DispLine(label, text);
}

// Prints all fields whatever the kind. The kind appears as its letter, so 4, 6 and unknown values
// all show as a blank.
void IFC_DispZ105(const Z105Message *msg) {
    const char letter[2] = {Z105_Letter(msg->msg_type), '\0'};
    CDC_DispLine("timestamp", msg->timestamp);
    DispNumber("no_try", msg->no_try);
    CDC_DispLine("msg_type", letter);
    CDC_DispLine("local_library", msg->local_library);
    CDC_DispLine("rec_group", msg->rec_group);
    CDC_DispLine("remote_library", msg->remote_library);
    DispNumber("vemba_sysno", msg->vemba_sysno);
    DispNumber("vemba_sysno2", msg->vemba_sysno2);
    CDC_DispLine("vemba_idn", msg->vemba_idn);
    CDC_DispLine("vemba_idn2", msg->vemba_idn2);
    DispNumber("local_titidn", msg->local_titidn);
    DispNumber("local_itmseq", msg->local_itmseq);
}

// Reply lines onto pages: the window lines of a server reply written into numbered content
// slots, one row of the loaded page template per line.
//
// A window line: entry length (4 digits, counting themselves; 0 ends the list), column count
// (3), layout kind (1, not used), then per column an element length (4, counting its 13 head
// bytes), 9 attribute bytes (not used) and the value; what the entry holds behind its
// columns is the line's supplement (a record key, for instance).
//
// Column i of a line (from 1) goes into slot i * step + offset. A value of length 0 shows as a
// newline; a column the line lacks leaves its slot as it was. The first line of a list (its
// header) also gets slot 1111: web message 11 with its placeholders replaced.
#pragma once

#include <cstdint>

struct DataBuffer;

/// Longest supplement handed out; the rest of a longer one is skipped.
constexpr int FRM_SUPPLEMENT_MAX = 1024;
/// Slot of the header line's mark.
constexpr int FRM_HEADER_SLOT = 1111;
/// Growth step of the accumulated text.
constexpr uint32_t FRM_CONCAT_STEP = 100000;

/// Sets the slot numbering (a step below 1 becomes 1, an offset below 0 becomes 0); returns
/// the step.
int FRM_Numbering(int step, int offset);

/// Splits the line at *position (just behind its entry length; lineLength = entry length - 4)
/// into slots. *supplement becomes the line's supplement (cut to 1024 characters) or null;
/// *position moves to the next entry and *remaining down by what was read. 0, or -102 when
/// a slot cannot be had (recorded, module "www_frm").
int FRM_SplitLine(const char **supplement, int32_t *remaining, const char **position,
                  int32_t lineLength);

/// The lines of a reply list one by one, each split into slots by FRM_SplitLine.
class FrmLines {
public:
    /// A list that is null or has no data holds no line.
    explicit FrmLines(const DataBuffer *list);
    /// false at the end of the list (fewer than 4 bytes left, or an entry length below 4);
    /// else the next line is split: *rc is FRM_SplitLine's result, *supplement the line's.
    bool next(const char **supplement, int *rc);

private:
    const char *p_;
    int32_t left_;
};

/// Writes every line of the list through the loaded template (WWW_Output), the slots cleared
/// after each row; callback (or none) gets each supplement. 0, or the first failing output's
/// result (the rows written so far stay).
int FRM_VembaLine(const DataBuffer *list, int (*callback)(const char *supplement));

/// Appends line and a newline to the accumulated text (a *length of 0 starts a new text);
/// *text and *length describe it afterwards (no text and length 0 when memory ran out).
/// Always 0.
int FRM_Concat(const char **text, const char *line, uint32_t *length);

/// The number of "%s" in the format text.
int FRM_CheckForm(const char *format);

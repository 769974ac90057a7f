// The screen form of a field: the form file's reader, the model of one field, the controls on
// the character grid, OK storing by tag type with the optional server check, Cancel.
#include "apps/registrar/editor/record_field_form.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/editor/field_form_files.h"
#include "apps/registrar/editor/side_panel.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/buttons.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

namespace {

// A line of up to 253 bytes before its newline is read whole. A longer one is cut at 253 bytes,
// and the rest is read as the next line.
constexpr size_t kPieceBytes = 253;
// Room in UTF-16 units for one decoded piece. Decoding UTF-8 never gives more units than bytes, so
// the 253 bytes of a piece fit.
constexpr int kLineUnits = 255;

// The buffer allows four bytes for each unit plus the terminator, more than UTF-8 needs for a
// UTF-16 unit. The result is built from a C string, so it ends at the first zero.
std::string ToUtf8(const std::u16string &text) {
    std::vector<char> out(text.size() * 4 + 1);
    Utf16ToUtf8(out.data(), text.c_str(), 0);
    return out.data();
}

std::u16string Decode(const std::string &bytes) {
    std::vector<char16_t> out(kLineUnits + 2);
    Utf8ToUtf16(out.data(), bytes.c_str(), kLineUnits);
    return out.data();
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads the digits from position at and stops at the first other character, so "_12__" read at 1
// gives 12 and a marker without digits gives 0. The cap of 100000 at each step keeps a long run of
// digits from overflowing.
int NumberAt(const std::u16string &line, size_t at) {
    long n = 0;
    for (; at < line.size() && IsDigit(line[at]); ++at) n = std::min(n * 10 + (line[at] - u'0'), 100000L);
    return int(n);
}

// Cuts or pads with spaces to exactly width units. The offset arithmetic in loading and storing
// relies on this exact length.
std::u16string Fit(std::u16string text, size_t width) {
    text.resize(width, u' ');
    return text;
}

std::u16string TextOf(const std::u16string &line) {
    return line.size() > size_t(RecordDocument::kTextStart) ? line.substr(RecordDocument::kTextStart) : u"";
}

// Also true for an empty text, so a fixed field without content counts as white and takes the
// form's default.
bool AllWhite(const std::u16string &text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// A blank character of 0 means that there is nothing to translate, so the text stays as it is.
void Replace(std::u16string &text, char16_t from, char16_t to) {
    if (from == 0) return;
    std::replace(text.begin(), text.end(), from, to);
}

// The static lives inside the function, so it is built at first use and SetFormTypeAsk and
// AskFormType share the same object.
FormTypeAsk &TypeAsk() {
    static FormTypeAsk ask;
    return ask;
}

// A function given through SetFormTypeAsk replaces the dialog completely. Without one the modal
// dialog runs and only IDOK counts as a choice.
bool AskFormType(UiWindow *owner, const std::string &library, const std::string &tag, char *out) {
    if (TypeAsk()) return TypeAsk()(owner, library, tag, out);
    FormFormat dialog(owner, library, tag, out);
    return dialog.DoModal(owner) == IDOK;
}

// Records the reason and returns false, so that a check in LoadFieldForm can refuse in a single
// return statement. A null out drops the reason but still refuses.
struct Refuse {
    FormRefusal *out;
    bool operator()(const char *id, const char *types, MessageArgs args) {
        if (out) *out = {id, types, std::move(args)};
        return false;
    }
};

}  // namespace

// Walks the bytes once, cutting at newlines or at the piece limit. A line of 300 bytes gives
// pieces of 253 and 47 bytes, and a newline at the very end adds no empty line after it.
std::vector<std::u16string> SplitFormFileLines(const std::string &bytes) {
    std::vector<std::u16string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A newline farther away than one piece is treated as not found, so this round takes a
        // full piece and a later round finds the newline.
        const bool newline = end != std::string::npos && end - at <= kPieceBytes;
        if (!newline) end = std::min(at + kPieceBytes, bytes.size());
        std::string line = bytes.substr(at, end - at);
        // Only a real newline is stepped over. After a cut the next piece starts at the very next
        // byte, so nothing is lost.
        at = newline ? end + 1 : end;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
        lines.push_back(Decode(line));
    }
    return lines;
}

// Works in three stages: the layout section gives labels and fields, the information section gives
// their meaning, then the record's lines fill the fields' texts. The model is reset at the start,
// so a caller must keep whatever it needs from it, and a refusal leaves it partly filled.
bool LoadFieldForm(const std::string &bytes, const std::string &path, int tagType,
                   const std::vector<std::u16string> &fieldLines, char16_t blank, FieldFormModel *model,
                   FormRefusal *refusal) {
    Refuse refuse{refusal};
    FieldFormModel &m = *model;
    m = FieldFormModel{};
    m.tagType = tagType;
    const std::vector<std::u16string> lines = SplitFormFileLines(bytes);
    size_t index = 0;
    // The layout section.
    for (; index < lines.size(); ++index) {
        const std::u16string &line = lines[index];
        // Counted before the test for "###", so that line adds to the form's height too. Labels
        // and fields get line numbers starting at 1, and LayoutControls subtracts the 1 again.
        ++m.layoutLines;
        if (line == u"###") {
            ++index;
            break;
        }
        // Each marker swallows the digits and repeated markers behind it as one run. In "^1^^^
        // _20____" the label has number 1, column 0 and run 5, and the field has width 20, column
        // 7 and run 7. The width counts characters, the run counts the grid columns drawn.
        for (size_t i = 0; i < line.size();) {
            const char16_t c = line[i];
            size_t run = 1;
            if (c == u'^') {
                while (i + run < line.size() && (line[i + run] == u'^' || IsDigit(line[i + run]))) ++run;
                // Tested before the label is added, so 100 labels pass and the next one refuses
                // the form.
                if (m.labels.size() >= size_t(kFormMaxLabels)) return refuse("ScreenTooLarge", "s", {path});
                FormLabel label;
                label.number = NumberAt(line, i + 1);
                label.line = m.layoutLines;
                label.column = int(i);
                label.run = int(run);
                m.labels.push_back(label);
            } else if (c == u'_' || c == u'$' || c == u'&') {
                while (i + run < line.size() && (line[i + run] == c || IsDigit(line[i + run]))) ++run;
                if (m.fields.size() >= size_t(kFormMaxFields)) return refuse("ScreenTooLarge", "s", {path});
                FormField field;
                field.kind = char(c);
                field.width = NumberAt(line, i + 1);
                field.line = m.layoutLines;
                field.column = int(i);
                field.run = int(run);
                field.text.assign(size_t(field.width), u' ');
                m.fields.push_back(field);
            }
            i += run;
        }
    }
    // Besides refusing a form without an editable field, this guarantees that fields is not empty,
    // which the later uses of fields[0] depend on.
    if (std::none_of(m.fields.begin(), m.fields.end(), [](const FormField &f) { return f.kind == '_'; }))
        return refuse("ScreenNoEditField", "s", {path});
    if (tagType == 1) return refuse("ScreenNoAllowedForTagType", "s", {path});
    const std::u16string first = fieldLines.empty() ? u"" : fieldLines[0];
    const int fieldCount = int(m.fields.size());
    int width = 0;
    for (const FormField &f : m.fields) width += f.width;
    // With subfields, the first field stands for the two indicators and must be read-only or
    // hidden with width 2. They are units 4 and 5 of the first line: "L24510aTitle" gives "10". As
    // an editable field is required as well, at least one subfield field follows.
    if (tagType == 0) {
        const FormField &f0 = m.fields[0];
        if (f0.width != 2 || (f0.kind != '$' && f0.kind != '&')) return refuse("ScreenNoIndicatorField", "s", {path});
        m.fields[0].text = Fit(first.size() > 4 ? first.substr(4, 2) : u"", 2);
    } else if (width > kFormMaxFixed) {
        return refuse("ScreenTooLarge", "s", {path});
    }
    bool haveCodes = false, haveSizes = false;
    std::u16string codes, defaultText;
    std::vector<int> sizes;
    bool haveDefault = false;
    // The information section.
    for (; index < lines.size(); ++index) {
        const std::u16string &line = lines[index];
        if (line.empty() || line[0] == u'!') continue;
        const char16_t kind = line[0];
        const std::u16string value = line.size() > 2 ? line.substr(2) : u"";
        // The text starts behind the last "=", so "^3=a=b" gives label 3 the text "b". Only the
        // first label with that number gets it, and a line without "=" is skipped.
        if (kind == u'^') {
            const size_t eq = line.rfind(u'=');
            if (eq == std::u16string::npos) continue;
            const int number = NumberAt(line, 1);
            for (FormLabel &label : m.labels)
                if (label.number == number) {
                    label.text = line.substr(eq + 1);
                    label.hasText = true;
                    break;
                }
        } else if (kind == u'V') {
            m.verify = true;
        } else if (kind == u'F' && tagType == 0) {
            // The line needs one code for each field after the indicator field: a form of four
            // fields takes exactly three codes. The indexing of codes further down depends on this
            // match.
            if (int(value.size()) != fieldCount - 1)
                return refuse("ScreenWrongNumberOfFields", "s d d s",
                              {path, fieldCount - 1, int(value.size()), ToUtf8(line)});
            codes = value;
            haveCodes = true;
        } else if (kind == u'D' && tagType != 0) {
            if (value.size() > size_t(kFormMaxFixed)) return refuse("ScreenTooLarge", "s", {path});
            defaultText = value;
            // "a(3)b(2)" gives the codes "ab" and the sizes 3 and 2. One malformed part, such as
            // "a()" or a size that is not all digits, voids the whole line, including what an
            // earlier S line gave.
            haveDefault = true;
        } else if (kind == u'S' && tagType == 10) {
            // c(size)c(size)...; anything else makes the line invalid.
            std::u16string c;
            std::vector<int> s;
            bool valid = true;
            for (size_t i = 0; i < value.size() && valid;) {
                if (i + 1 >= value.size() || value[i + 1] != u'(') {
                    valid = false;
                    break;
                }
                size_t close = value.find(u')', i + 2);
                if (close == std::u16string::npos || close == i + 2) {
                    valid = false;
                    break;
                }
                for (size_t k = i + 2; k < close; ++k)
                    if (!IsDigit(value[k])) valid = false;
                if (!valid) break;
                if (c.size() >= size_t(kFormMaxPositions)) return refuse("ScreenTooLarge", "s", {path});
                c.push_back(value[i]);
                s.push_back(NumberAt(value, i + 2));
                i = close + 1;
            }
            haveSizes = valid && !c.empty();
            codes = haveSizes ? c : u"";
            sizes = haveSizes ? s : std::vector<int>{};
        } else {
            // Reached by unknown kinds and also by known ones that do not suit the tag type, such
            // as F outside type 0 or D within it. A kind beyond ASCII is reported as "?".
            return refuse("ScreenWrongInformation", "s c", {path, int(kind < 128 ? kind : u'?')});
        }
    }
    if (tagType == 0) {
        if (!haveCodes) return refuse("ScreenNoSubfieldLine", "s", {path});
        for (int i = 1; i < fieldCount; ++i) {
            m.fields[size_t(i)].subfieldCode = codes[size_t(i - 1)];
            // An offset of -1 marks a field that no record line has filled. The matching below and
            // StoreFieldForm both test it.
            m.fields[size_t(i)].recordLineOffset = -1;
        }
        // Each record line goes to the first unfilled field with its code, so repeated codes pair
        // up in order. With codes "aab" and lines a, b, a, the lines fill fields 1, 3 and 2. A
        // line without a free field stays unmatched, and storing keeps it in the record.
        for (size_t l = 0; l < fieldLines.size(); ++l) {
            const char16_t code = fieldLines[l].size() > 6 ? fieldLines[l][6] : u' ';
            for (int i = 1; i < fieldCount; ++i) {
                FormField &f = m.fields[size_t(i)];
                if (f.subfieldCode != code || f.recordLineOffset != -1) continue;
                f.text = Fit(TextOf(fieldLines[l]), size_t(f.width));
                f.recordLineOffset = int(l);
                break;
            }
        }
        return true;
    }
    m.defaultValue = haveDefault ? Fit(defaultText, size_t(width)) : std::u16string(size_t(width), u' ');
    if (tagType == 10) {
        if (!haveSizes) return refuse("ScreenNoFixSubSizeLine", "s", {path});
        // The fields and the positional subfields cut the same string in two different ways, so
        // their totals must agree: sizes 3 and 2 suit fields of widths 4 and 1, both making 5.
        int sum = 0;
        for (int s : sizes) sum += s;
        if (sum != width) return refuse("ScreenWrongSizeOfFixFields", "s d d", {path, sum, width});
        m.positionCodes = codes;
        m.positionSizes = sizes;
    }
    Replace(m.defaultValue, blank, u' ');
    m.recordValue.assign(size_t(width), u' ');
    // Puts each line's text at the offset of its code. With codes "ab" and sizes 3 and 2, the text
    // of a "b" line lands at units 3 and 4. Positions without a line stay spaces.
    if (tagType == 10) {
        std::vector<bool> used(codes.size(), false);
        for (const std::u16string &line : fieldLines) {
            const char16_t code = line.size() > 6 ? line[6] : u' ';
            int offset = 0;
            for (size_t j = 0; j < codes.size(); offset += sizes[j], ++j) {
                // The used mark sends a second line with the same code to the next position with
                // that code. If there is none, its text is not taken over.
                if (codes[j] != code || used[j]) continue;
                // Fit makes the piece exactly as long as the part it replaces, so the total length
                // and all later offsets stay right.
                m.recordValue.replace(size_t(offset), size_t(sizes[j]), Fit(TextOf(line), size_t(sizes[j])));
                used[j] = true;
                break;
            }
        }
    } else {
        m.recordValue = Fit(TextOf(first), size_t(width));
    }
    // The record's value wins unless it is nothing but spaces and tabs. Its blank characters are
    // not yet translated here, so a value of "---" with blank "-" is not white and keeps the
    // default out.
    const std::u16string &source = AllWhite(m.recordValue) ? m.defaultValue : m.recordValue;
    size_t at = 0;
    for (FormField &f : m.fields) {
        // The source is exactly as long as all widths together, so the running offset cannot pass
        // its end.
        f.text = source.substr(at, size_t(f.width));
        at += size_t(f.width);
    }
    const std::u16string tag = first.size() > 3 ? first.substr(1, 3) : u"";
    // Taken before the blanks become spaces in the loop below, so a blank character from the
    // record is kept as it is.
    if ((tag == u"006" || tag == u"007") && !m.fields[0].text.empty()) m.formTypeChar = m.fields[0].text[0];
    for (FormField &f : m.fields) Replace(f.text, blank, u' ');
    return true;
}

// Rewrites the field in place by tag type: type 0 replaces the matched lines with one line per
// form field, type 11 overwrites the first line only, and the remaining path rebuilds one line per
// positional subfield. A first outside the record changes nothing.
void StoreFieldForm(const FieldFormModel &model, RecordDocument &record, int first, char16_t blank) {
    if (first < 0 || first >= record.LineCount()) return;
    // Copied up front, because the line itself may be deleted or overwritten below while its start
    // is still needed.
    const std::u16string head = record.Line(first);
    const char16_t script = head.empty() ? u'L' : head[0];
    std::u16string continuation(1, script);
    continuation += RecordDocument::kContinuation;
    auto fieldEnd = [&] {
        int end = first + 1;
        while (end < record.LineCount() && RecordDocument::IsContinuation(record.Line(end))) ++end;
        return end;
    };
    if (model.tagType == 0) {
        // The first new line keeps the first four units, script and tag, and takes its indicators
        // from field 0. The other new lines start with the continuation prefix.
        std::u16string header = Fit(head.substr(0, 4), 4) + Fit(model.fields[0].text, 2);
        std::vector<int> taken;
        for (size_t i = 1; i < model.fields.size(); ++i)
            if (model.fields[i].recordLineOffset >= 0) taken.push_back(model.fields[i].recordLineOffset);
        // Sorted from high to low, so that a deletion does not shift the lines still to be
        // deleted. For offsets 0 and 2, first + 2 goes before first.
        std::sort(taken.rbegin(), taken.rend());
        const bool firstTaken = std::find(taken.begin(), taken.end(), 0) != taken.end();
        for (int offset : taken) record.DeleteLine(first + offset);
        if (!firstTaken && first < record.LineCount()) {
            // The first line stays, behind the new lines, as a continuation line.
            std::u16string &line = record.LineAt(first);
            line.replace(1, 5, RecordDocument::kContinuation);
        }
        // Writes the lines in the form's order from first on, ahead of the record lines that no
        // field had matched. An emptied field still gives a line holding just its code.
        for (size_t i = 1; i < model.fields.size(); ++i) {
            std::u16string text = model.fields[i].text;
            while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.pop_back();
            std::u16string line = (i == 1 ? header : continuation) + model.fields[i].subfieldCode + text;
            record.InsertLine(line, first + int(i) - 1);
        }
        record.cursorLine = first;
        record.cursorColumn = RecordDocument::kTextStart;
        return;
    }
    std::u16string joined;
    for (const FormField &f : model.fields) joined += Fit(f.text, size_t(f.width));
    // The fixed-length paths store spaces as the record's blank character, the reverse of what
    // loading does. The subfield path above returns earlier and keeps its spaces.
    Replace(joined, u' ', blank);
    if (model.tagType == 11) {
        record.LineAt(first) = Fit(head, size_t(RecordDocument::kTextStart)) + joined;
        return;
    }
    for (int end = fieldEnd(); end > first + 1; --end) record.DeleteLine(end - 1);
    size_t at = 0;
    // Cuts the joined text by the positional sizes instead of the fields' widths. The first piece
    // rewrites the first line behind its six leading units, and each later piece becomes a new
    // line right after the one before.
    for (size_t j = 0; j < model.positionCodes.size(); ++j) {
        const size_t size = size_t(model.positionSizes[j]);
        const std::u16string piece = at < joined.size() ? joined.substr(at, size) : u"";
        at += size;
        if (j == 0) {
            record.LineAt(first) = Fit(head, 6) + model.positionCodes[0] + piece;
        } else {
            record.InsertLine(continuation + model.positionCodes[j] + piece, first + int(j));
        }
    }
}

// ---- The view ----

void SetFormTypeAsk(FormTypeAsk ask) { TypeAsk() = std::move(ask); }

RecordFieldForm::RecordFieldForm() : ABaseFormView("RecordFieldForm", kTemplate) {
    Controls().AddButton(kOk);
    Controls().AddButton(kCancel);
    Controls().AddStatic(kSeparator, 0);
    char value[16] = {};
    ReadProgramSetting("Form", "GridSizeX", "9", value, sizeof value, 0, false);
    // A setting that is not a number reads as 0. The minimum of 1 keeps the grid from collapsing
    // to a single point.
    gridX_ = std::max(1, std::atoi(value));
    ReadProgramSetting("Form", "GridSizeY", "16", value, sizeof value, 0, false);
    gridY_ = std::max(1, std::atoi(value));
}

RecordFieldForm::~RecordFieldForm() { ClearForm(); }

void RecordFieldForm::OnFormInitialized() {
    Resizer &r = FormResizer();
    r.AddToResizer(this, kOk, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kCancel, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

// Destroys the windows that exist before the objects behind them are released. The focus pointer
// goes too, as it may refer to one of those edits.
void RecordFieldForm::ClearForm() {
    for (auto &edit : edits_)
        if (edit->Exists()) edit->Destroy();
    for (auto &label : statics_)
        if (label->Exists()) label->Destroy();
    edits_.clear();
    statics_.clear();
    staticLabel_.clear();
    activeEdit_ = nullptr;
    work_.reset();
    model_ = FieldFormModel{};
    path_.clear();
}

AUnicodeEdit *RecordFieldForm::FieldEdit(size_t field) const {
    return field < edits_.size() ? edits_[field].get() : nullptr;
}

// The index counts the controls made, not the model's labels, because labels without text get no
// control.
AStaticText *RecordFieldForm::LabelControl(size_t label) const {
    return label < statics_.size() ? statics_[label].get() : nullptr;
}

// Drops the previous form, copies the record, finds the form type, loads the form file and builds
// the controls. The previous form is gone even when 0 is returned. The record is kept by pointer
// for OnOK, so it must outlive the open form.
int RecordFieldForm::OpenField(RecordDocument &record) {
    if (sidePanel_) sidePanel_->Notify('M', nullptr, 0);
    ClearForm();
    if (record.LineCount() == 0) return 0;
    // Storing and checking work on this copy, so the editor's record stays unchanged until OnOK
    // gets through.
    work_ = std::make_unique<RecordDocument>(this);
    work_->CopyFrom(record);
    editorRecord_ = &record;
    first_ = record.CurrentFieldLine();
    const std::u16string firstLine = record.Line(first_);
    model_.tag = ToUtf8(firstLine.substr(1, 3));
    // The record's format code chooses the form for ordinary tags. For 006 and 007 the field's own
    // first character takes its place below.
    formType_ = record.formatCode;
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const std::string library = settings ? settings->currentLibrary : "";
    if (model_.tag == "006" || model_.tag == "007") {
        const char16_t c = firstLine.size() > 7 ? firstLine[7] : u' ';
        const std::string type = c > u' ' && c < 128 ? std::string(1, char(c)) : "";
        if (IsFormNamePart(type)) {
            formType_ = type;
        } else {
            // An empty or unusable form type is asked for.
            char chosen = 0;
            // A cancelled choice and an unusable character both end the opening. Without a work
            // copy OnOK then does nothing.
            if (!AskFormType(this, library, model_.tag, &chosen) || !IsFormNamePart(std::string(1, chosen))) {
                work_.reset();
                return 0;
            }
            formType_ = std::string(1, chosen);
        }
    }
    if (!LoadFormFile(firstLine)) {
        work_.reset();
        return 0;
    }
    CreateControls();
    if (GetButton(kOk) && GetButton(kOk)->Exists()) {
        PlaceButtons();
        LayoutControls(1);
    }
    // The side panel shows the help of this tag.
    if (sidePanel_) sidePanel_->Notify('T', work_.get(), 0);
    return 1;
}

// Settles the tag type and blank character, finds and reads the file, and passes it with the
// field's lines to LoadFieldForm. Each failure shows a message and returns false.
bool RecordFieldForm::LoadFormFile(const std::u16string &firstLine) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const std::string library = settings ? settings->currentLibrary : "";
    int tagType = 0;
    char16_t blank = u'-';
    if (settings) {
        // The two answers become the digits of the type: a fixed-length tag without subfields
        // gives 10 * 1 + 1 = 11. Without settings the type stays 0 and the blank stays "-".
        tagType = 10 * settings->IsFixedLengthTag(model_.tag) + settings->IsTagWithoutSubfields(model_.tag);
        // The cast through unsigned char keeps a blank character above 127 from being widened as a
        // negative number.
        blank = char16_t((unsigned char)settings->Current().blankChar);
    }
    // Units 1 to 5 of the line, the tag and both indicators, padded when the line is shorter:
    // "L24510aTitle" gives "24510".
    const std::string head = ToUtf8(Fit(firstLine.substr(1, std::min<size_t>(5, firstLine.size() - 1)), 5));
    path_ = FindFormFile(head, formType_, library, registrar_dialogs::LanguageCode());
    std::ifstream in(path_, std::ios::binary);
    if (path_.empty() || !in) {
        ShowMessage(this, "ScreenCanNotOpenFile", "s s", {model_.tag, formType_});
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::vector<std::u16string> lines{firstLine};
    for (int l = first_ + 1; l < work_->LineCount() && RecordDocument::IsContinuation(work_->Line(l)); ++l)
        lines.push_back(work_->Line(l));
    FormRefusal refusal;
    // LoadFieldForm resets the whole model, so the tag is kept here and put back whether the form
    // loads or is refused.
    const std::string tag = model_.tag;
    if (!LoadFieldForm(bytes.str(), path_, tagType, lines, blank, &model_, &refusal)) {
        ShowMessage(this, refusal.id, refusal.types, refusal.args);
        model_.tag = tag;
        return false;
    }
    model_.tag = tag;
    if (settings && settings->offline) model_.verify = false;
    return true;
}

// Makes one edit per field, even if its window cannot be created, so that edits_ and the model's
// fields share their indexes. With at most 100 fields the edit ids run from 100 to 199 and stay
// clear of the label ids from 200.
void RecordFieldForm::CreateControls() {
    int id = kFirstEditId;
    for (const FormField &f : model_.fields) {
        // The control shows the text without the blanks that pad it to the field's width, its
        // caret at the start, so a long field opens at its beginning; OK pads it again.
        std::u16string shown = f.text;
        while (!shown.empty() && shown.back() == u' ') shown.pop_back();
        auto edit = std::make_unique<AUnicodeEdit>(this, id, ToUtf8(shown).c_str(), std::max(1, f.width), false,
                                                   f.kind == '$');
        edit->SetText(shown);
        if (edit->Create(this, id, {0, 0, 10, 10}, "", UI_TABSTOP)) {
            edit->ComputeTextRect();
            edit->SetSelection(0, 0);
            // A hidden field still has its control, and OnOK reads its text back like that of the
            // others.
            if (f.kind == '&') edit->Show(false);
            if (Font()) edit->SetFont(*Font());
        }
        ++id;
        edits_.push_back(std::move(edit));
    }
    FocusFirstField();
    id = kFirstLabelId;
    for (size_t i = 0; i < model_.labels.size(); ++i) {
        const FormLabel &label = model_.labels[i];
        if (!label.hasText) continue;
        std::string text = Utf8Cut(ToUtf8(label.text), 100);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        auto control = std::make_unique<AStaticText>(1);
        if (control->Create(this, id, {0, 0, 10, 10}, "")) {
            control->SetText(text);
            if (Font()) control->SetFont(*Font());
        }
        ++id;
        statics_.push_back(std::move(control));
        // Labels without text are skipped above, so this list leads from a control back to its
        // label in the model.
        staticLabel_.push_back(int(i));
    }
}

// Takes the first editable field whose window exists. Read-only and hidden fields never get the
// focus here.
void RecordFieldForm::FocusFirstField() {
    for (size_t i = 0; i < edits_.size() && i < model_.fields.size(); ++i) {
        if (model_.fields[i].kind == '$' || model_.fields[i].kind == '&' || !edits_[i]->Exists()) continue;
        if (UiApp *app = CurrentUi()) app->SetFocus(edits_[i].get());
        return;
    }
}

// A full layout places everything from the grid; otherwise only the widths of the edits are fitted
// to the separator, and their current left, top and bottom stay, so a scrolled form keeps its
// position.
void RecordFieldForm::LayoutControls(int full) {
    if (full) {
        SetScrollSizes(0, 0);
        for (size_t i = 0; i < statics_.size(); ++i) {
            const FormLabel &l = model_.labels[size_t(staticLabel_[i])];
            const int x = l.column * gridX_, y = (l.line - 1) * (gridY_ + 5);
            statics_[i]->Move({x, y, x + l.run * gridX_, y + gridY_});
        }
        for (size_t i = 0; i < edits_.size(); ++i) {
            const FormField &f = model_.fields[i];
            const int x = f.column * gridX_, y = (f.line - 1) * (gridY_ + 5);
            edits_[i]->Move({x, y, x + f.run * gridX_ + 10, y + gridY_});
        }
        scrollHeight_ = model_.layoutLines * (gridY_ + 5) + gridY_ + 4 + kScrollBar;
        // Only the height scrolls: the fields end at the separator, which follows the right edge.
        SetScrollSizes(0, scrollHeight_);
        return;
    }
    UiWindow *separator = GetControl(kSeparator, BDLG_STATIC);
    // Without a separator the limit is so large that it has no effect.
    const int limit = separator && separator->Exists() ? separator->Rect().left - 5 : 1 << 20;
    for (size_t i = 0; i < edits_.size(); ++i) {
        const FormField &f = model_.fields[i];
        const UiRect r = edits_[i]->Rect();
        // With a grid width of 9, a field at column 10 with run 40 wants 360. A limit of 390
        // leaves 300, so the edit becomes 310 wide. The lower bound of 10 serves fields that start
        // beyond the limit.
        const int width = std::min(f.run * gridX_, limit - f.column * gridX_) + 10;
        edits_[i]->Move({r.left, r.top, r.left + std::max(10, width), r.bottom});
    }
}

// Works from the client area alone and ignores the scroll position, so calling it again after
// scrolling puts OK, Cancel and the separator back at the top right.
void RecordFieldForm::PlaceButtons() {
    UiWindow *ok = GetControl(kOk, BDLG_BUTTON), *cancel = GetControl(kCancel, BDLG_BUTTON);
    UiWindow *separator = GetControl(kSeparator, BDLG_STATIC);
    if (!ok || !ok->Exists()) return;
    const UiRect c = ClientRect();
    const int w = ok->Rect().Width(), h = ok->Rect().Height();
    // Never less than the button's width, so in a very narrow window the button starts at 0 and
    // not left of it.
    const int right = std::max(w, c.right - kScrollBar - 10);
    ok->Move({right - w, c.top + 10, right, c.top + 10 + h});
    if (cancel && cancel->Exists()) {
        const int ch = cancel->Rect().Height();
        cancel->Move({right - w, c.top + 15 + h, right - w + cancel->Rect().Width(), c.top + 15 + h + ch});
    }
    if (separator && separator->Exists()) {
        const int left = right - w - 10;
        separator->Move({left, c.top + 5, left + 3, std::max(c.top + 5, c.bottom - 5)});
    }
    Invalidate(ClientRect());
}

// Compares pointers only, so a null window or one that is not among this form's edits gives false
// without being used.
bool RecordFieldForm::IsFieldEdit(const UiWindow *window) const {
    return window && std::any_of(edits_.begin(), edits_.end(), [&](const auto &e) { return e.get() == window; });
}

// Hands the closing to the pane stack, with 1 after OK and 0 after Cancel. No member is read after
// that call, here or in the handlers that end with it.
void RecordFieldForm::Close(int apply) {
    if (!owner_) return;
    EditorPaneStack *owner = owner_;
    owner->CloseFieldForm(apply);
}

// Reads the edits into the model, stores the model in the work copy, checks that copy when asked,
// and only then copies it over the editor's record. Each early return leaves the editor's record
// as it was.
void RecordFieldForm::OnOK() {
    UiWindow *ok = GetControl(kOk, BDLG_BUTTON);
    // Also covers a call that arrives while the button is disabled or hidden, or after an opening
    // that failed and left no work copy.
    if (!owner_ || !work_ || !editorRecord_ || (ok && (!ok->Enabled() || !ok->Visible()))) return;
    for (size_t i = 0; i < edits_.size() && i < model_.fields.size(); ++i)
        model_.fields[i].text = Fit(edits_[i]->Text16(), size_t(model_.fields[i].width));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const char16_t blank = settings ? char16_t((unsigned char)settings->Current().blankChar) : u'-';
    StoreFieldForm(model_, *work_, first_, blank);
    if (model_.verify) {
        const int lines = work_->CheckOnServer();
        if (lines < 0) return;
        // The side panel shows the check lines.
        if (sidePanel_) sidePanel_->Notify('M', work_.get(), 0);
        // With check lines present, only the answer 1 goes on to store. Any other answer keeps the
        // form open.
        if (lines > 0 && ShowMessage(this, "ScreenCheckWarnings", "") != 1) return;
    }
    *editorRecord_ = *work_;
    Close(1);
}

// Needs no work copy, so a form whose field did not load can still be closed. There is nothing to
// undo, as changes go to the copy.
void RecordFieldForm::OnCancel() {
    UiWindow *cancel = GetControl(kCancel, BDLG_BUTTON);
    if (!owner_ || (cancel && (!cancel->Enabled() || !cancel->Visible()))) return;
    Close(0);
}

bool RecordFieldForm::OnCommand(int id, int code) {
    if (id == kOk && code == UI_BN_CLICKED) OnOK();
    else if (id == kCancel && code == UI_BN_CLICKED) OnCancel();
    else return ABaseFormView::OnCommand(id, code);
    return true;
}

int64_t RecordFieldForm::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    switch (event.message) {
    case kMsgFocus:
        // Remembers the window named by the handle, so later inserted text and caret messages
        // reach it.
        activeEdit_ = app ? app->FromHandle(int(event.wparam)) : nullptr;
        return 1;
    case kMsgInsertText: {
        // The remembered window may be of another kind. The cast then gives null, which
        // IsFieldEdit rejects before the pointer is used.
        auto *edit = dynamic_cast<AUnicodeEdit *>(activeEdit_);
        const auto *text = reinterpret_cast<const char16_t *>(event.wparam);
        if (!IsFieldEdit(edit) || !edit->Visible() || !text) return 0;
        // Every code unit of the text, one after the other.
        for (const char16_t *p = text; *p; ++p) {
            const char16_t one[2] = {*p, 0};
            edit->InsertCharacter(one);
        }
        return 1;
    }
    case kMsgCaret:
        if (!activeEdit_ || !activeEdit_->Visible() || !app) return 0;
        app->Send(activeEdit_, kMsgCaret, event.wparam, 0);
        return 1;
    case UI_SIZE: {
        const int64_t r = ABaseFormView::OnMessage(event);
        // Only a new size places the controls again: moving them may bring the back end's
        // size notice once more.
        const UiRect c = ClientRect();
        // The placed sizes start at -1, so the first size message always counts as new.
        if (c.Width() == placedWidth_ && c.Height() == placedHeight_) return r;
        placedWidth_ = c.Width();
        placedHeight_ = c.Height();
        PlaceButtons();
        LayoutControls(0);
        return r;
    }
    case UI_VSCROLL: {
        const int64_t r = ABaseFormView::OnMessage(event);
        // The base class handles the scrolling first; the buttons and the separator are then set
        // back to their fixed place.
        PlaceButtons();
        return r;
    }
    default:
        return ABaseFormView::OnMessage(event);
    }
}

// ---- The pane stack's field form ----

namespace {

/// The form as the pane stack holds it: the view goes to the splitter's upper pane (the
/// splitter owns it), else into the parent window (owned here).
class FieldFormPane : public EditorFieldForm {
public:
    // Destroys only a form made directly in the parent window. One held by the splitter is left to
    // its owner.
    ~FieldFormPane() override {
        if (own_ && own_->Exists()) own_->Destroy();
    }
    // Once a form is attached, further calls do nothing. If creation fails, form_ stays null,
    // OpenField gives false and Attach may be tried again.
    void Attach(EditorPaneStack *owner, RecordEditorSidePanel *panel, MultiViewSplitter *splitter,
                UiWindow *parent, int height) override {
        if (form_) return;
        auto form = std::make_unique<RecordFieldForm>();
        form->SetOwner(owner);
        form->SetSidePanel(panel);
        // Taken before the unique_ptr is moved away, as the pane needs the pointer in both cases.
        RecordFieldForm *raw = form.get();
        if (splitter) {
            if (splitter->CreatePaneView(0, 0, std::move(form), height) >= 0) form_ = raw;
        } else if (parent && form->CreateForm(parent, {0, 0, 800, height})) {
            form->Show(false);
            own_ = std::move(form);
            form_ = raw;
        }
    }
    bool OpenField(RecordDocument &record) override { return form_ && form_->OpenField(record) == 1; }
    UiWindow *View() override { return form_; }

private:
    // Not an owning pointer: the form belongs to the splitter or to own_.
    RecordFieldForm *form_ = nullptr;
    std::unique_ptr<RecordFieldForm> own_;
};

}  // namespace

// Registers a factory that makes a new, empty pane at each call. The pane can open a field only
// after Attach has given it a form.
void UseRecordFieldForm() {
    SetEditorFieldFormFactory([] { return std::unique_ptr<EditorFieldForm>(new FieldFormPane); });
}

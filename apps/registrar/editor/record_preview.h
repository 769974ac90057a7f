// The two modal dialogs of the record editor's server commands: the serials preview of an 853 or
// 863 field (RecordPreview, template 5036) and the record as converted for a remote catalogue
// (RemoteRecord, template 5033).
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"

struct FlatRecordBuffer;
class AWebBrowser2;

/// The issues Server predicts from the field's pattern (C0324, a paged list).
class RecordPreview : public ABaseDialog {
public:
    static constexpr int kTemplate = 5036, kList = 6196, kSeparator = 98;
    /// fieldIndex is the field's 1-based entry in the packed record, indicator its first
    /// indicator. A failing request is shown and its status left in *status (0 otherwise).
    RecordPreview(UiWindow *parent, const std::string &library, const FlatRecordBuffer &packed,
                  int fieldIndex, const std::string &indicator, int32_t *status);
    /// The numbers read from the field's $8 (cut at its first ".") and $9, 0 when missing.
    int32_t Link() const { return link_; }
    int32_t Second() const { return second_; }

protected:
    bool OnInitDialog() override;

private:
    /// Sends the list's first page under the server wait; the result.
    int32_t SendRequest();
    std::string library_, indicator_;
    int32_t docNumber_ = 0, link_ = 0, second_ = 0;
};

/// The text of a packed record's entry (1-based): its units after tag, indicators and script
/// character; empty when the record has no such entry.
std::string PackedEntryText(const FlatRecordBuffer &packed, int index);
/// The text of the subfield after "$$<code>" up to the next "$$"; empty when missing.
std::string PackedSubfield(const std::string &text, char code);

/// The record converted for a remote catalogue: the catalogue chosen (mode 1) or given (mode 2).
class RemoteRecord : public ABaseDialog {
public:
    static constexpr int kTemplate = 5033, kBrowser = 6186, kList = 6191, kCatalogLabel = 6192,
                         kConvertedLabel = 6193, kSeparator = 6194;
    static constexpr size_t kLibraryChars = 20;
    RemoteRecord(UiWindow *parent, int mode, int32_t documentNumber, const std::string &library,
                 const std::string &convertedText, const std::string &remoteCode);
    const std::string &RemoteCode() const { return remoteCode_; }
    const std::string &ConvertedText() const { return convertedText_; }
    bool HasConvertedText() const { return hasText_; }
    /// Copies the code, when set, into the caller's field of width bytes without a terminator.
    void CopyRemoteCode(char *field, size_t width) const;
    /// The list's selection changed: the record converted for that catalogue (C0214 INSERT).
    void OnSelectCatalog();
    /// The page the browser shows for the converted text (empty without one).
    std::string PageText() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void ShowText();
    AWebBrowser2 *Browser();
    int mode_;
    int32_t documentNumber_;
    std::string library_, convertedText_, remoteCode_;
    bool hasText_ = false;
};

/// The page of a converted record: the text HTML-escaped, its line breaks as "<br>", in a "pre"
/// of the face and size of fontSetting ("16Courier New": size, then face) and the charset.
/// Only [A-Za-z0-9 _-] of the face and the charset are kept.
std::string RemoteRecordPage(const std::string &text, const std::string &charset,
                             const std::string &fontSetting);

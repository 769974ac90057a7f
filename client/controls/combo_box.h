// The combo boxes of the client screens. Each entry carries, besides the label the list shows,
// a value text and an optional block of data; the owner reads the value of the selected entry.
// The code combo fills itself from a server code table (C0104 "TEXT" rows: first column, text,
// code), optionally after an empty line that stands for all or none, and answers the code of
// the row selected. Both tell their owner of every choice and edit with 1344.
#pragma once

#include <string>
#include <vector>

#include "client/requests/common_requests.h"
#include "client/ui/ui.h"

/// The library replaced into the filter for the lists of one library's entries: a table name
/// beginning "SUB-LIBRARY" or "ORDER-UNIT" with an empty filter takes the library as filter.
std::string CodeTableFilter(const char *library, const char *table, const char *filter);
/// The texts of the empty lines: window.dat "VembaControl.EmptyLine.<item>" (item "All",
/// "None" or "ZZ").
std::string EmptyLineText(const char *item);

class VembaComboBox : public UiWindow {
public:
    struct Entry {
        std::string value;
        std::vector<char> data;
        bool has_data = false;
    };
    VembaComboBox() : VembaComboBox(-1) {}
    explicit VembaComboBox(int owner_value);
    ~VembaComboBox() override;

    virtual void SetTitle(const std::string &utf8);
    /// Appends the entry and its label as a list line; the line's index.
    virtual int AddEntry(const std::string &label, const std::string &value, const void *data, int length);
    /// The value of the selected entry: "" when nothing is selected or the entry has none; the
    /// window text when no entry was added; unchanged when there are entries but no lines.
    virtual void GetSelectedText(std::string *out);
    /// The entry's data (index -1: the selection's); false without entries, lines, selection or
    /// data.
    bool GetEntryData(std::vector<char> *out, int index);
    /// The first entry whose value is the text, else line 0.
    void SelectByText(const std::string &text);
    int FindByText(const std::string &text) const;
    void ClearEntries();
    const std::vector<Entry> &Entries() const { return entries_; }
    int OwnerValue() const { return owner_value_; }
    /// An owner-drawn line: the entry's label on the highlight when selected (the value text of
    /// a code line is empty, its label is what it shows).
    void DrawItem(const UiDrawItem &item);
    /// A line chosen (the host reflects the combo's selection command): 1344 to the owner.
    void OnSelectionChosen();

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    /// 1344 to the owner after a choice or an edit, with the value the class sends.
    virtual int ChangeValue() const { return owner_value_; }

private:
    std::vector<Entry> entries_;
    int owner_value_;
};

class AExpand_Combo : public VembaComboBox {
public:
    AExpand_Combo() : VembaComboBox(-1) {}
    /// With a library the table loads at once (a failure shown); without one the combo waits
    /// (deferred) until SetSource, SetTable, ReloadIfDeferred or the library change (1142).
    AExpand_Combo(int id, const char *library, const char *table, const char *filter, int cache, int mode);
    void SetSource(const char *filter, const char *library);
    void SetTable(const char *table);
    void ReloadIfDeferred();
    void SelectCode(const std::string &code);
    /// A code no row has becomes the first row's code (empty without rows).
    void ValidateCode(std::string *code) const;
    void GetSelectedText(std::string *out) override;
    /// Empties the lines and fills them again from the rows held.
    void Fill();
    bool Deferred() const { return deferred_; }
    int Mode() const { return mode_; }
    int ControlId() const { return control_id_; }
    RequestC0104 &Request() { return request_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;
    int ChangeValue() const override { return control_id_; }

private:
    void Load(bool report);
    void Reload();
    RequestC0104 request_;
    int mode_ = 0;
    int control_id_ = -1;
    std::string library_, table_, filter_;
    int cache_ = 0;
    bool deferred_ = false;
};

/// The kinds 16 and 21 in the control table.
void RegisterComboKinds();

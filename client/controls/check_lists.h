// Lists whose lines the user ticks. The code list shows the rows of a server code table (C0104
// "TEXT" rows: first column, text, code) and turns the ticked rows into a value text, each code
// followed by one blank; one or two leading lines stand for all, for none or for the code ZZ,
// and the codes of a value the table lacks are kept in an extra ticked line. The check list is
// a plain list of texts the owner fills, with the same optional leading All or None line. A
// leading All or None line is exclusive: ticking another line unticks it, unticking the last
// other line ticks it again. Every change of a tick goes to the owner as 768 and 1344.
//
// Both are owner-drawn lists (the interface has no list with check boxes): each line draws its
// box at its left; a press on the box ticks or unticks, a press elsewhere selects.
#pragma once

#include <string>
#include <vector>

#include "client/requests/common_requests.h"
#include "client/ui/ui.h"

/// The lines with their ticks and item data; the exclusive rules are the subclasses'.
class ACheckLineList : public UiWindow {
public:
    static constexpr int kLineHeight = 20;
    /// A press left of this x (client coordinates) is on the line's box.
    static constexpr int kBoxRight = 16;

    explicit ACheckLineList(int control_id);
    int ControlId() const { return control_id_; }
    int LineCount() const { return int(Items().size()); }
    int InsertLine(int index, const std::string &text, int data);
    bool DeleteLine(int index);
    void ClearLines();
    bool IsTicked(int line) const;
    /// Ticks or unticks; a change tells the owner (and applies the rules when armed).
    void SetTicked(int line, bool on);
    int LineData(int line) const;
    bool Armed() const { return armed_; }
    /// The number of ticked lines, empty lines included.
    int TickedCount() const;

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    /// A line's tick changed; the rules run when the user armed the list.
    virtual void OnTickChanged(int line, bool was_armed) = 0;
    /// Whether the space key arms the list.
    virtual bool SpaceArms() const { return true; }
    void Arm() { armed_ = true; }
    void DrawLine(const UiDrawItem &item);
    void ToggleSelected();
    /// The exclusive first line: the rules for line n whose tick just changed.
    void ApplyExclusiveFirstLine(int line);

private:
    int control_id_;
    std::vector<bool> ticks_;
    std::vector<int> data_;
    bool armed_ = false;
};

class AExp_ListCtrl : public ACheckLineList {
public:
    AExp_ListCtrl();
    /// Loads the table at once (the library: the list's own, else the frame's template library);
    /// the list is deferred when it has no library of its own.
    AExp_ListCtrl(int id, const char *library, const char *table, const char *filter, int cache, int mode);
    void GetSelectedCodes(std::string *out) const;
    void SetSelectedCodes(const std::string &value);
    void SetSource(const char *filter, const char *library);
    void ReloadIfDeferred();
    void Reload();
    void AddCode(const std::string &first, const std::string &text, const std::string &code);
    void ClearCodes();
    /// The owner keeps the rows from now on (no reload from Server); fills when rows exist.
    void SetCheckBoxStyle();
    int CountChecked() const { return TickedCount(); }
    /// Empties the lines and fills them from the rows held.
    void Fill();
    int Mode() const { return mode_; }
    bool Deferred() const { return deferred_; }
    bool Manual() const { return manual_; }
    const std::vector<std::string> &ExtraCodes() const { return extra_; }
    RequestC0104 &Request() { return request_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;
    void OnTickChanged(int line, bool was_armed) override;
    bool SpaceArms() const override { return mode_ != 0; }

private:
    int EmptyLines() const;
    void Load();
    RequestC0104 request_;
    int mode_ = 1;
    std::string table_, filter_, library_;
    int cache_ = 0;
    std::vector<std::string> extra_;
    bool manual_ = false, deferred_ = false;
};

class ACheckListCtrl : public ACheckLineList {
public:
    ACheckListCtrl(int id = -1, int mode = 0) : ACheckLineList(id), mode_(mode) {}
    /// Inserts a line of the text; its index or -1.
    int InsertItem(int index, const std::string &utf8);
    /// Appends after the lines added so far; the counter grows on success.
    int AddItem(const std::string &utf8);
    void GetItemTextUtf8(std::string *out, int line, int column) const;
    /// Modes 1 and 2 with the first line ticked: the lines but that one; else the ticked lines
    /// after the empty line.
    int CountChecked() const;
    int Mode() const { return mode_; }
    int Counter() const { return counter_; }

protected:
    void OnCreated() override;
    void OnTickChanged(int line, bool was_armed) override;

private:
    int mode_;
    int counter_ = 0;
};

/// The kinds 22 and 26 in the control table.
void RegisterCheckListKinds();

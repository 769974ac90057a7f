// The patron list: the server's patrons paged by name, id or barcode from a start key, in both
// directions, optionally borrowers only; the chosen patron into the caller's buffers.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class UserList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3095;
    static constexpr int kName = 6465, kIdent = 6463, kBarcode = 6459, kBorrowers = 6462;
    static constexpr int kStart = 6401, kList = 6402, kKeyWords = 6345, kNewPatron = 7501, kDelPatron = 7502;
    static constexpr int kNewAnswer = 10, kDeleteAnswer = 11;
    /// Buffers: id 12, barcode 20, name 100, fourth 50 characters (each with its terminator;
    /// each may be null). status: 0 when the first search succeeded, else its error code.
    UserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only, int x, int y,
             char *id, char *barcode, char *name, char *fourth, const char *id_start, const char *barcode_start,
             const char *name_start, bool allow_edit, bool remote, int *status);

    /// The line's fields (index -1: the selection); the index or -1.
    int GetLineFields(int index, std::string *id, std::string *barcode, std::string *name);
    /// Selects the line whose id is the text (both trimmed); its index or -1.
    int SelectByIdent(const std::string &text);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    enum Kind { ByName, ByIdent, ByBarcode };
    bool StartSearch(const char *id_start, const char *barcode_start, const char *name_start);
    bool Search(Kind kind, const std::string &key, int forward);
    Kind CurrentKind() const;
    void ShowLines(bool clear, int skip);
    void SetKindControls(Kind kind);
    void OnKind(Kind kind);
    void OnBorrowers();
    void OnStartPoint();
    void OnPage(bool next);
    void OnKeyWords();
    bool Choose();
    void ShowFailure();

    bool allow_edit_, offer_borrowers_, remote_;
    bool initialising_ = true;
    int x_, y_;
    std::string library_;
    char *id_, *barcode_, *name_, *fourth_;
    std::string dialog_name_;
    char filter_ = 'U';
    bool upper_ = false;  // the start point in capitals (id and barcode)
};

int ShowUserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only, int x,
                 int y, char *id, char *barcode, char *name, char *fourth, const char *id_start,
                 const char *barcode_start, const char *name_start, bool allow_edit);
int ShowRemoteUserList(UiWindow *parent, const std::string &library, bool offer_borrowers, bool borrowers_only,
                       int x, int y, char *id, char *barcode, char *name, char *fourth);

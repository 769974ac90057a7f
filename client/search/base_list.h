// The three-column base lists: SearBase.dat (the bases the search views offer) and locate.dat
// (the bases of the locate dialog). Each data line holds a name (columns 0-25), a code (27-46)
// and a short code (48-52); lines beginning with "!" and lines shorter than 32 characters are
// skipped. Names are UTF-8 in memory and in the list's code page in the file.
#pragma once

#include <string>
#include <vector>

/// One row: zero-terminated fields of fixed room.
struct BaseListRow {
    char name[27] = {};       // UTF-8, at most 26 bytes of whole characters
    char code[21] = {};       // unique in the list (exact comparison)
    char shortCode[6] = {};
};

class BaseListFile {
public:
    /// fileName: a bare name looked up in the client's "tab" folders, or (absolute 1) the path.
    BaseListFile(const char *fileName, int absolute);
    virtual ~BaseListFile();
    BaseListFile(const BaseListFile &) = delete;
    BaseListFile &operator=(const BaseListFile &) = delete;

    /// Finds the file and replaces the rows by its rows: 0 read, -1 found nowhere (rows kept,
    /// the path prepared for a later Save), -2 the file could not be opened (no rows).
    int Load();
    /// Writes the standard header and every row to the path Load determined: 0, or -1 without
    /// a path or when the file cannot be created.
    int Save();
    int FindByCode(const char *code) const;
    /// Appends a row, or replaces name and short code of the row with that code in its place.
    void AddRow(const char *name, const char *code, const char *shortCode);
    /// 0, or -1 for an index outside the rows; the rows after it move up.
    int RemoveAt(int index);
    int RemoveByCode(const char *code);
    void MoveUp(int n);
    void MoveDown(int n);

    /// The code page of the file's names (0: UTF-8, as this platform's windows).
    void SetCodePage(int codePage) { codePage_ = codePage; }
    const std::string &Path() const { return path_; }

    // Read directly by the callers.
    BaseListRow *rows = nullptr;
    int count = 0;
    int capacity = 0;

private:
    void Clear();
    void Grow();
    int Read();
    std::string path_;
    std::string fileName_;
    int absolute_ = 0;
    int codePage_ = 0;
};

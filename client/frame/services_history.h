// The history of the batch services a user submitted: ServicesHistory.xml in
// files/<library>/Services/History under the common folder at the data root.
//
// A new file holds exactly three lines:
//   <?xml version="1.0"?>
//   <ServicesHistory>
//   </ServicesHistory>
// Each submission appends one element service to the root, with seven text children in this
// order: proc, title, xml_filename, html_filename, date, time, param (the parameter values
// joined by ","; a "," or "\\" inside a value is written with "\\" before it).
#pragma once

#include <functional>
#include <string>
#include <vector>

class UiWindow;
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

constexpr int kMsgHistoryChanged = 1333;

class ServicesHistory;
/// The history dialog the batch-services layer registers: its end code.
using ServicesHistoryRunner =
    std::function<int(UiWindow *parent, ServicesHistory &history, const std::string &filter)>;
void SetServicesHistoryRunner(ServicesHistoryRunner runner);

class ServicesHistory {
public:
    /// Without the create flag a missing file gives no document.
    ServicesHistory(const std::string &library, bool create);
    ~ServicesHistory();
    ServicesHistory(const ServicesHistory &) = delete;
    ServicesHistory &operator=(const ServicesHistory &) = delete;

    const std::string &Path() const { return path_; }
    /// The history file of a library, no folder made.
    static std::string PathOf(const std::string &library);
    bool Loaded() const { return loaded_; }
    /// 1 loaded, 0 failed ("DE_FAILED_TO_OPEN_FILE" shown).
    int Load();
    /// 1 saved, 0 not ("IDE_FAILED_TO_SAVE_FILE" shown, or no document: nothing touched).
    /// An open history window (found by its title) hears message 1333.
    int Add(const std::string &proc, const std::string &title, const std::string &xml_filename,
            const std::string &html_filename, const std::string &date, const std::string &time,
            const std::vector<std::string> &params);
    /// The param text of values: joined by ",", each "," and "\\" of a value escaped by "\\".
    static std::string JoinParams(const std::vector<std::string> &params);
    /// The values of a param text: split at each unescaped ","; an empty value between two
    /// commas is kept, a trailing comma adds nothing; a text without "\\" splits as before.
    static std::vector<std::string> SplitParams(const std::string &text);
    /// The history dialog, modal, through the registered runner; without one the request is
    /// logged and nothing shows.
    void ShowHistory(UiWindow *parent, const std::string &filter);
    const std::string &Library() const { return library_; }
    /// The document and its root element (null when not loaded), shared with the dialog.
    xmlDoc *Document() const { return doc_; }
    xmlNode *Root() const { return root_; }

private:
    std::string path_, library_;
    xmlDoc *doc_ = nullptr;
    xmlNode *root_ = nullptr;
    bool loaded_ = false;
    bool file_ = false;  // the file exists (or was made)
};

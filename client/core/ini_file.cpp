// Ini files of the client settings (form in ini_file.h).
#include "client/core/ini_file.h"

#include "client/core/replace_file.h"

namespace {

constexpr size_t npos = std::string::npos;

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Equal without regard to ASCII case, every byte compared (a zero byte too).
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    std::string_view t = Trim(line);
    return !t.empty() && t.front() == ';';
}

// Key and value of a "key=value" line.
bool KeyLine(std::string_view line, std::string_view &key, std::string_view &value) {
    if (IsComment(line) || SectionName(line)) return false;
    size_t equals = line.find('=');
    if (equals == npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return !key.empty();
}

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != npos; }

} // namespace

IniText::IniText(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        Line line;
        if (newline == npos) {
            line.text = std::string(text.substr(at));
            at = text.size();
        } else {
            line.text = std::string(text.substr(at, newline - at));
            line.end = "\n";
            at = newline + 1;
        }
        if (!line.end.empty() && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.end = "\r\n";
        }
        lines_.push_back(std::move(line));
    }
}

size_t IniText::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i].text);
        if (name && SameName(*name, section)) return i;
    }
    return npos;
}

size_t IniText::FindKey(size_t first, std::string_view key) const {
    for (size_t i = first + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
        std::string_view k, v;
        if (KeyLine(lines_[i].text, k, v) && SameName(k, key)) return i;
    }
    return npos;
}

size_t IniText::SectionEnd(size_t first) const {
    size_t end = first + 1;
    for (size_t i = first + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i)
        if (!Trim(lines_[i].text).empty()) end = i + 1;
    return end;
}

std::string IniText::LineEnd() const {
    return !lines_.empty() && lines_.front().end == "\r\n" ? "\r\n" : "\n";
}

std::optional<std::string> IniText::Get(std::string_view section, std::string_view key) const {
    size_t s = FindSection(Trim(section));
    if (s == npos) return std::nullopt;
    size_t k = FindKey(s, Trim(key));
    if (k == npos) return std::nullopt;
    std::string_view name, value;
    KeyLine(lines_[k].text, name, value);
    return std::string(value);
}

bool IniText::Set(std::string_view section, std::string_view key, const char *value) {
    std::string_view cleanKey = Trim(key), cleanSection = Trim(section);
    if (HoldsLineBreak(section) || HoldsLineBreak(key) || cleanKey.empty() ||
        cleanKey.front() == '[' || cleanKey.front() == ';' || cleanKey.find('=') != npos ||
        cleanSection.find(']') != npos || (value != nullptr && HoldsLineBreak(value)))
        return false;

    size_t s = FindSection(cleanSection);
    size_t k = s == npos ? npos : FindKey(s, cleanKey);
    if (value == nullptr) { // every line of the key in its section: it reads as absent
        for (; k != npos; k = FindKey(s, cleanKey))
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
        return true;
    }
    std::string text = std::string(cleanKey) + "=" + std::string(Trim(value));
    if (k != npos) {
        lines_[k].text = std::move(text);
        return true;
    }
    const std::string end = LineEnd();
    // The line before an added one must end: a file may lack its last line end.
    auto endBefore = [&](size_t at) {
        if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = end;
    };
    if (s == npos) {
        endBefore(lines_.size());
        lines_.push_back({"[" + std::string(cleanSection) + "]", end});
        lines_.push_back({std::move(text), end});
        return true;
    }
    size_t at = SectionEnd(s);
    endBefore(at);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), {std::move(text), end});
    return true;
}

std::string IniText::Text() const {
    std::string out;
    for (const Line &line : lines_) out += line.text + line.end;
    return out;
}

bool IniReadValue(const std::string &path, std::string_view section, std::string_view key,
                  std::string &value) {
    std::string content;
    if (!ReadWholeFile(path, content)) return false;
    auto found = IniText(content).Get(section, key);
    if (!found) return false;
    value = std::move(*found);
    return true;
}

bool IniWriteValue(const std::string &path, std::string_view section, std::string_view key,
                   const char *value) {
    bool valid = true;
    bool replaced = ReplaceFileLocked(path, [&](std::string &content) {
        IniText ini(content);
        valid = ini.Set(section, key, value);
        if (!valid) return false;
        std::string changed = ini.Text();
        if (changed == content) return false; // nothing to write
        content = std::move(changed);
        return true;
    });
    return valid && replaced;
}

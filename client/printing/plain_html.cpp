// Plain and HTML printouts: the plain text wrapped into HTML in the style of [PlainTextPrintout],
// the header lines stripped, the charset of a printout, and the hand-over to the delivery.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_text.h"
#include "client/printing/print_utility.h"

using namespace printtext;

int PrintUtility::GetPlainTextStyle(const std::string &path, int &size, std::string &font,
                                    std::string &charset) {
    size = 16;
    font = "Courier New";
    charset = "iso-8859-1";
    bool opened = false;
    std::vector<std::string> lines = ReadLines(path, 20, 1999, &opened);
    if (!opened) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    for (const std::string &line : lines) {
        if (!Starts(line, "## - PLAIN,"))
            continue;
        std::string key = line.substr(11);
        char buf[256];
        ReadCommonSetting("PlainTextPrintout", ("Font" + key).c_str(), "16Courier New", buf,
                          sizeof buf, 3, false);
        std::string value = buf;
        font = value.substr(2);
        std::string digits = value.substr(0, 2);
        int n = std::atoi(digits.c_str());
        if (n > 0)
            size = n;
        std::string charsetKey = "Charset" + key.substr(0, 1);
        ReadCommonSetting("PlainTextPrintout", charsetKey.c_str(), "iso-8859-1", buf, sizeof buf,
                          1, false);
        charset = buf;
        break;
    }
    return 1;
}

int PrintUtility::PlainToHtml(const std::string &path, std::string &html) {
    html = MakeTempHtmlName();
    int size = 0;
    std::string font, charset;
    if (!GetPlainTextStyle(path, size, font, charset))
        return 0;
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (!in) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    std::fclose(in);
    std::FILE *out = html.empty() ? nullptr : std::fopen(html.c_str(), "w");
    if (!out) {
        Report("ErrorOpenTemp", "s", {html});
        return 0;
    }
    std::fprintf(out,
                 "<html>\n<head>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                 "charset=%s\">\n<style type=\"text/css\">pre{background-color:white;"
                 "font-family:\"%s\";font-size:%d;color:black;}</style>\n</head>\n<body>\n"
                 "<pre>\n",
                 EscapeHtml(charset).c_str(), EscapeHtml(font).c_str(), size);
    // The printout's text is text: a tag in it is shown, never taken as markup.
    ForEachLine(path, [out](const std::string &line) {
        if (!IsHeader(line))
            std::fprintf(out, "%s\n", EscapeHtml(line).c_str());
    });
    std::fputs("</pre>\n</body>\n</html>\n", out);
    bool ok = std::fclose(out) == 0;
    if (!ok)
        Report("ErrorOpenTemp", "s", {html});
    return ok ? 1 : 0;
}

int PrintUtility::GetHtmlCharset(const std::string &path, std::string &charset) {
    charset = "iso-8859-1";
    bool opened = false;
    std::vector<std::string> lines = ReadLines(path, 20, 99, &opened);
    if (!opened) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    bool html = false;
    for (const std::string &line : lines)
        html = html || line == "## - HTML";
    if (!html)
        return 0;
    for (const std::string &line : lines) {
        size_t at = line.find("charset=");
        if (line.find("<META HTTP-EQUIV") == std::string::npos || at == std::string::npos)
            continue;
        at += 8;
        charset = line.substr(at, line.find('"', at) - at);
        return 1;
    }
    return 0;
}

bool PrintUtility::IsUtf8Printout(const std::string &path) {
    PrintoutInfo info;
    ReadPrintoutHeader(path, info);
    std::string charset;
    switch (info.kind) {
    case PRINT_TYPE_XML_TO_HTML:
    case PRINT_TYPE_XML_XSL:
        return true;
    case PRINT_TYPE_PLAIN: {
        int size = 0;
        std::string font;
        return GetPlainTextStyle(path, size, font, charset) &&
               strcasecmp(charset.c_str(), "utf-8") == 0;
    }
    case PRINT_TYPE_HTML:
        return GetHtmlCharset(path, charset) && strcasecmp(charset.c_str(), "utf-8") == 0;
    default:
        return false;
    }
}

int PrintUtility::StripHeaderLines(const std::string &path, std::string &temp) {
    temp = MakeTempFileName();
    std::FILE *in = std::fopen(path.c_str(), "r");
    if (!in) {
        Report("ErrorOpenInput", "s", {path});
        return 0;
    }
    std::fclose(in);
    std::FILE *out = temp.empty() ? nullptr : std::fopen(temp.c_str(), "w");
    if (!out) {
        Report("ErrorOpenTemp", "s", {temp});
        return 0;
    }
    ForEachLine(path, [out](const std::string &line) {
        if (!IsHeader(line))
            std::fprintf(out, "%s\n", line.c_str());
    });
    if (std::fclose(out) != 0) {
        Report("ErrorOpenTemp", "s", {temp});
        return 0;
    }
    return 1;
}

int PrintUtility::PrintPlain(const std::string &library, const std::string &path,
                             const PrintoutInfo &info) {
    if (info.method == PRINT_METHOD_EDIT) {
        PrintoutInfo edit = info;
        edit.kind = PRINT_TYPE_EXECUTE;
        edit.command = "EDIT";
        const PrintoutHandler &execute = hooks_.handlers[PRINT_TYPE_EXECUTE];
        if (!execute) {
            Note("No handler for printouts of kind 2: " + path + " is not opened");
            return 0;
        }
        return execute(*this, library, path, edit);
    }
    std::string html, plain;
    if (!PlainToHtml(path, html))
        return 0;
    if (!StripHeaderLines(path, plain))
        plain.clear();
    return PrintHtmlFile(html, plain, "", info) ? 1 : -1;
}

int PrintUtility::PrintHtml(const std::string &, const std::string &path,
                            const PrintoutInfo &info) {
    std::string html;
    if (!StripHeaderLines(path, html))
        return 0;
    return PrintHtmlFile(html, "", "", info) ? 1 : -1;
}

int PrintUtility::PrintHtmlFile(std::string &html, const std::string &plain,
                                const std::string &mailHtml, const PrintoutInfo &info) {
    namespace fs = std::filesystem;
    // The extension of the file's name (a dot in a folder name is none); exact, so ".HTM"
    // moves and ".htm" stays.
    size_t slash = html.rfind('/');
    size_t dot = html.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        std::string ext = html.substr(dot);
        if (ext != ".html" && ext != ".htm") {
            std::string moved = html.substr(0, dot) + ".html";
            std::error_code ec;
            fs::rename(html, moved, ec);
            if (!ec)
                html = moved;
        }
    }
    if (!Output().Deliver(html, plain, mailHtml, info))
        return 0;
    if (log_)
        Report("Printing", "s", {html});
    return 1;
}

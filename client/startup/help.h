// Help: each help file is an HTML tree, one folder per help file name, with a map file beside
// it that gives each topic its number; a topic opens <folder>/<number>.html, the contents
// <folder>/index.html, through the viewer [Main] HelpViewer (default xdg-open).
#pragma once

#include <string>

class UiWindow;

/// The help file name of a program ("LenderHlp"; WinHelp only for 6), "ComHlp" for common;
/// empty when the program has none.
std::string HelpFileName(int program, bool html, bool common);
/// The first existing of: data root help/<language>, help/eng, installation root
/// help/<language>, help/eng (each in the common folder), with the file name; else the last.
std::string LocateHelpFile(const std::string &name);
/// The topic's number in the map file, -1 when the file or the topic is not there.
int LookUpHelpTopic(const std::string &map_file, const std::string &topic);
/// Runs the viewer with the page as its one argument and waits for it; true when it ran and
/// ended with 0.
bool OpenHelpPage(const std::string &page);

void WinHelpOnHelp();
void WinHelpSearch();
void WinHelpContents();
void WinHelpTopic(const std::string &topic);
void WinHelpIndex();
void WinHelpQuit();
void HtmlHelpContents();
void HtmlHelpSearch();
void HtmlHelpIndex(const std::string &keyword);
void HtmlHelpTopic(const std::string &topic);
void HtmlHelpClose();

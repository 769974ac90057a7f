// Shared by the request tests: a server call that records each request and answers with the
// next recorded reply (none left: -5, the buffer keeps the request), and the fixed-width forms
// of hand-built bytes.
#pragma once

#include <deque>
#include <string>
#include <vector>

/// Installs the recording call and a clerk's login; Uninstall restores both and deletes the
/// request singletons.
void InstallRecordedCall();
void UninstallRecordedCall();
std::vector<std::string> &SentRequests();
std::deque<std::string> &RecordedReplies();

std::string Pad(const std::string &s, size_t width);
std::string Num(long n, int width);
/// A list entry whose four-digit length counts its own digits.
std::string Entry(const std::string &text);

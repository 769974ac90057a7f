// The records a command of the XML interface answers with a set (XFIND, XGET): a set lives only
// as long as the connection that made it, so the caller gets the first records at once.
#pragma once

struct ResultSet;
struct BatchReply;

constexpr long BAT_XML_RECORDS_MAX = 20; // most records answered with a set

/// The first `wanted` records of the set (at most BAT_XML_RECORDS_MAX; a record deleted since is
/// left out), each in the XML record form of the current pool and file, one after another in
/// the reply, the base name in its file name. 0, or the first conversion's or memory error.
int BAT_AnswerRecords(const ResultSet &set, long wanted, BatchReply *reply);

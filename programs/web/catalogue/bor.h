// The patron account of the web catalogue: the login by form or by the web server's user, the
// login gate of the pages reached from outside the account, the account overview and the PIN
// change.
#pragma once

#include <string>

/// "/bor-verify": USER and PASS of a POST body; the session moves to a new id before the login
/// is sent (an address seen before it is worth nothing after it), then the request kept in
/// FILE_BOR_CGI runs, or the page "start" is written. Message 156 without both.
int BOR_Verify();
/// The web server's user (REMOTE_USER) as patron, only with [WebApp] RemoteUser "Y" (the web
/// server logs every patron in) and AUTH_TYPE set (it authenticated this request): 0, -156
/// without one, or the login's error.
int BOR_AutoRemoteUser();
/// 1 when a patron is logged in; else the request kept in FILE_BOR_CGI and, when the web
/// server's user is no patron either, the login page written (0) or an error (< 0).
int BOR_LoginGate();
/// "/bor-info": the overview of the logged-in patron (the gate first).
int BOR_Info();
/// The patron's picture of Server's path (C9013) into slot 200: fetched (kept on Server) into
/// the session's FILE_BOR_PICT, a file of a random name with the picture's extension in
/// [Directories] Temp (the web server serves it under /downloads/), shown by message 251 with
/// that name. Nothing for an empty path or a picture Server refuses (-904); else 0 or an error.
int BOR_Picture(const char *serverPath);
/// "/bor-chgpass": PIN (the current one, verified for the session's patron), NEWPIN and VERIFY
/// of a POST body; message 158 without both new ones, 159 when they differ.
int BOR_ChgPassword();
/// The balance as shown: "%.2f", negated for the debit letter "D", the point a comma.
const char *BOR_FormatBalance(char kind, double amount);
/// The logged-in patron's name and mail address (C9013 when the session has neither).
int BOR_NameEmail(std::string *name, std::string *mail);

// ---- Dates of the forms ----

/// The form field's date as YYYYMMDD in date (DAT_MAXTEXT bytes): recognised by the session
/// LANGUAGE's template (an empty or unrecognised text is today); 0, or the conversion's result.
/// A missing field returns 0 and leaves date as it was.
int BOR_GetDate(const char *field, char *date);
/// 0 when both dates are empty or valid, in mode 1 the from date is not before today, and the
/// to date is not before the from date unless one of them is "00000000"; else 20.
int BOR_CheckDates(const char *from, const char *to, int mode);

// ---- Renewals and hold requests ----

/// "/loan-renew": the loan IDN, SEQ renewed ([Permissions] LoanRenew; 140 when forbidden);
/// message 179, or 178 with the refusal lines.
int BOR_LoanRenew();
/// "/all-renew": every loan renewed (LoanRenew not consulted).
int BOR_RenewAll();
/// "/hold-request": the gate, then the hold check of IDN (SEQ: one item) with the item list.
int BOR_HoldCheck();
/// "/hold-send": FROM and TO checked (157), the hold placed, the item list with 182 or 181.
int BOR_HoldSend();
/// "/hold-delete": the hold IDN, SEQ, HSEQ of the patron deleted; message 180.
int BOR_HoldDelete();

// ---- The account's lists ----

/// "/bor-loanlist", "/bor-holdlist", "/bor-cashlist", "/bor-orderlist": a page of the list from
/// START, each row's first column its link (texts 226, 227, 228, 252), numbered from START.
int BOR_Loans();
int BOR_Holds();
int BOR_Cash();
int BOR_Orders();

// ---- One entry, the address ----

/// "/bor-loandetail" (IDN, SEQ), "/bor-holddetail" (IDN, HSEQ, SEQ optional),
/// "/bor-orderdetail" (OID): the entry's lines through the page of the row ("loan-detail" ...)
/// between its "-open" and "-close" pages (slot 1 the title, 100 the patron, 200 NUM); loans
/// carry the link of text 262 and holds of 263 in slot 300. -105 naming a missing field.
int BOR_LoanDetails();
int BOR_HoldDetails();
int BOR_OrderDetails();
/// "/bor-getaddr": the logged-in patron's address in the form of the row's page.
int BOR_GetAddress();
/// "/bor-putaddr": A01 to A05, ZIP, EMAIL, T01 to T04, TYP and the dates FROM and TO (message
/// 157 and nothing sent when they fail the address check) sent as a correction; message 169
/// and the overview.
int BOR_PutAddress();

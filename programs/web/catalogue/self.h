// The self-service station: a patron checks an item by its barcode and, as [Permissions]
// SelfService allows, borrows or returns it (C9007 CHECK, LOAN, RETURN).
#pragma once

/// "/self-service": the start page (the login gate unless the station may name its patron).
int SELF_Form();
/// "/self-getitem": the item BAR with its display lines and the action button.
int SELF_Check();
/// "/self-loan", "/self-return": the item IDN lent to the self-service patron or returned.
int SELF_LoanItem();
int SELF_ReturnItem();
/// The action button the item's loan status and SelfService allow (texts 257 and 258 with
/// the item number), into slot 1000; nothing when the setting does not allow it. 0 or -111.
int SELF_ActionButton(const char *status, long item);
/// 1 when the patron may be named by USER without a login: SelfVerify "N" and the client's
/// address admitted by [IpfilterSELF] Allowed.
bool SELF_NoVerify();

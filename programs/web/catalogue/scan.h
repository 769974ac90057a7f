// Lectern's index browse: pages of consecutive entries of an index with their hit counts (the
// browse form's pages and the browse a search without hits proposes, centred on the typed term)
// and the index head above the short list of an entry's records.
#pragma once

struct DataBuffer;

/// "/scan-start": SCAN_CODE and SCAN_START of the form.
int PAC_ScanStart();
/// "/scan-continue" and "/scan-previous": from SEQ forwards or backwards.
int PAC_ScanNext();
int PAC_ScanPrevious();
int PAC_ScanContinue(long sequence, int backwards);
/// "/scan-supp": the proposed browse's pages (SEQ, SCAN_DIR for the page before).
int PAC_ScanSupp();
/// "/find-scan": the records of the entry SEQ.
int PAC_FindScan();
/// The browse page of code from text, or from sequence (code and text none).
int PAC_ScanExec(const char *code, const char *text, long sequence, int backwards);
/// The rows of a reply through the loaded template; a term stands as a row of its own before
/// the reply's sixth line. 0 or the first failure.
int PAC_ScanRows(const DataBuffer *reply, const char *term);

// The texts of the Bib-1 diagnostics that the Z39.50 server answers every refusal with.
#pragma once

/// The published text of a Bib-1 diagnostic code; null for 0 and for a code not in the set.
const char *DIAG_Text(int code);
/// Rows of the table (its end row not counted).
int DIAG_Count();

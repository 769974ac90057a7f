2026-12-01 Katalogtabellen der Leserbibliothek

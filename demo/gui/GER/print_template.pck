20261115 Druckvorlagen November 2026
letters/overdue.xsl

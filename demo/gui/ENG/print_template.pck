20261201 Print templates of December 2026
letters/overdue.xsl
letters/hold.xsl

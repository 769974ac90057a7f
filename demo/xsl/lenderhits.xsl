<?xml version="1.0" encoding="UTF-8"?>
<!-- The hit list of the circulation counts (print form LENDERHITS: the titles highest count
     first, each with its count in field HIT) as a page to print: one table, one row per title
     with its rank, count, title and record number. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <body>
        <table class="hits">
          <tr><th>Rank</th><th>Count</th><th>Title</th><th>Number</th></tr>
          <xsl:for-each select="//TEXT[hit]">
            <tr>
              <td class="rank"><xsl:value-of select="position()"/></td>
              <td class="hit"><xsl:value-of select="normalize-space(hit)"/></td>
              <td class="title"><xsl:value-of select="normalize-space(title)"/></td>
              <td class="id"><xsl:value-of select="normalize-space(id)"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>

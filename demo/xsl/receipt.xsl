<?xml version="1.0" encoding="UTF-8"?>
<!-- The desk's printouts (receipts of loans, returns and payments, transport tickets, a
     patron's account and renewals, a lost item's bill, the hold letters) as a page to print:
     each record of the printout (the borrower, a payment's total, the bill) as one paragraph of
     its values, each list (his loans, returns, holds or cleared transactions) as a table, one
     row per entry and one cell per value, classed by the value's element; values with their
     blanks squeezed. A record built for the printout (a payment's total) names each field's
     tag (and subfield code) beside its content: the content alone is shown. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <body>
        <xsl:apply-templates select="REPREC|REPLIST"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="REPREC">
    <p class="record">
      <xsl:for-each select=".//*[not(*)][normalize-space()][not(self::NAME or self::SUB)]">
        <xsl:if test="position() &gt; 1"><xsl:text> </xsl:text></xsl:if>
        <span class="{local-name()}"><xsl:value-of select="normalize-space(.)"/></span>
      </xsl:for-each>
    </p>
  </xsl:template>

  <xsl:template match="REPLIST">
    <table class="list">
      <xsl:for-each select="ENTRY">
        <tr>
          <xsl:for-each select=".//*[not(*)][normalize-space()][not(self::NAME or self::SUB)]">
            <td class="{local-name()}"><xsl:value-of select="normalize-space(.)"/></td>
          </xsl:for-each>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>

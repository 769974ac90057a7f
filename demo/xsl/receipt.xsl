<?xml version="1.0" encoding="UTF-8"?>
<!-- The desk's printouts (receipts of loans, returns and payments, transport tickets, a
     patron's account and renewals, a lost item's bill, the hold letters, the cash list and the
     cash station report) as a page to print: each record of the printout (the borrower, a
     payment's total, the bill) as one paragraph of its values, each list (his loans, returns,
     holds or cleared transactions) as a table, one row per entry and one cell per value,
     classed by the value's element; values with their blanks squeezed. A record built for the
     printout (a payment's total, a report's totals) names each field's tag (and subfield code)
     beside its content: the content alone is shown, classed by the tag. An amount, which
     records and Server's totals write with a decimal comma, is shown with the decimal point,
     as the desks' screens show it. Dates come in the desks' display form (DD.MM.YYYY): the
     print forms write those of the records so, and the cash station report's period (VON,
     BIS), which Server writes as stored (YYYYMMDD), is turned here. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <body>
        <!-- in their order, also inside a grouping element (a report's balance) -->
        <xsl:apply-templates select=".//REPREC[not(ancestor::REPREC|ancestor::REPLIST)] |
                                     .//REPLIST[not(ancestor::REPREC|ancestor::REPLIST)]"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="REPREC">
    <p class="record">
      <xsl:for-each select=".//*[not(*)][normalize-space()][not(self::NAME or self::SUB)]">
        <xsl:if test="position() &gt; 1"><xsl:text> </xsl:text></xsl:if>
        <span><xsl:call-template name="class"/><xsl:call-template name="value"/></span>
      </xsl:for-each>
    </p>
  </xsl:template>

  <xsl:template match="REPLIST">
    <table class="list">
      <xsl:for-each select="ENTRY">
        <tr>
          <xsl:for-each select=".//*[not(*)][normalize-space()][not(self::NAME or self::SUB)]">
            <td><xsl:call-template name="class"/><xsl:call-template name="value"/></td>
          </xsl:for-each>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- A value's class: its element's name, or the tag of the field whose content it is. -->
  <xsl:template name="class">
    <xsl:attribute name="class"><xsl:call-template name="class-name"/></xsl:attribute>
  </xsl:template>
  <xsl:template name="class-name">
    <xsl:choose>
      <xsl:when test="self::CONTENT and normalize-space(../NAME)">
        <xsl:value-of select="normalize-space(../NAME)"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="local-name()"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A value with its blanks squeezed. The amounts are the values of the cash transactions'
       amount (202, "amount"), a lost item's replacement cost ("replacement") and the cash
       station report's debit and credit totals (SLL, HBN): one written as a number with a
       decimal comma ("12,50", "-1,00") is shown with the point; any other text of theirs (a
       column heading) and every other value as it is. -->
  <xsl:template name="value">
    <xsl:variable name="v" select="normalize-space(.)"/>
    <xsl:variable name="class"><xsl:call-template name="class-name"/></xsl:variable>
    <xsl:choose>
      <xsl:when test="contains(' 202 amount replacement SLL HBN debit credit ', concat(' ', $class, ' '))
                      and contains($v, ',') and not(contains(substring-after($v, ','), ','))
                      and not(contains($v, '.')) and not(contains($v, ' '))
                      and string(number(translate($v, ',', '.'))) != 'NaN'">
        <xsl:value-of select="translate($v, ',', '.')"/>
      </xsl:when>
      <!-- the report's period: eight digits of a plausible day only -->
      <xsl:when test="($class = 'VON' or $class = 'BIS') and string-length($v) = 8
                      and translate($v, '0123456789', '') = ''
                      and substring($v, 5, 2) &gt;= 1 and substring($v, 5, 2) &lt;= 12
                      and substring($v, 7, 2) &gt;= 1 and substring($v, 7, 2) &lt;= 31">
        <xsl:value-of select="concat(substring($v, 7, 2), '.', substring($v, 5, 2), '.',
                                     substring($v, 1, 4))"/>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$v"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>

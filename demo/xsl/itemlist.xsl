<?xml version="1.0" encoding="UTF-8"?>
<!-- The titles with the spine labels of their items (print form ITEM-LIST) as a page to
     print: each title as a heading (author, title, year), below it a table of its items, one
     row per item and one line per line of its label (call number, enumeration, barcode). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <body>
        <xsl:for-each select="//TEXT[title or id]">
          <div class="title">
            <h2>
              <xsl:if test="normalize-space(author)">
                <span class="author"><xsl:value-of select="normalize-space(author)"/></span>
                <xsl:text>: </xsl:text>
              </xsl:if>
              <span class="title"><xsl:value-of select="normalize-space(title)"/></span>
              <xsl:if test="normalize-space(year)">
                <xsl:text> (</xsl:text>
                <span class="year"><xsl:value-of select="normalize-space(year)"/></span>
                <xsl:text>)</xsl:text>
              </xsl:if>
            </h2>
            <!-- the items: the list that follows the title's values in its entry or record -->
            <xsl:variable name="items" select="../REPLIST/ENTRY/TEXT | ../REPLIST/REPREC/TEXT"/>
            <xsl:if test="$items">
              <table class="items">
                <xsl:for-each select="$items">
                  <tr>
                    <td class="label">
                      <xsl:for-each select="text()[normalize-space()]">
                        <xsl:if test="position() &gt; 1"><br/></xsl:if>
                        <span class="line"><xsl:value-of select="normalize-space(.)"/></span>
                      </xsl:for-each>
                    </td>
                  </tr>
                </xsl:for-each>
              </table>
            </xsl:if>
          </div>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>

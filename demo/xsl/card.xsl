<?xml version="1.0" encoding="UTF-8"?>
<!-- The patron's card (print form CARD of the patrons) as a page to print: one card per
     patron of the printout, the name (surname, forenames) above the barcode, each value in an
     element classed by its name, blanks squeezed. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <body>
        <xsl:for-each select="//TEXT[barcode or name]">
          <div class="card">
            <p class="holder">
              <span class="name"><xsl:value-of select="normalize-space(name)"/></span>
              <xsl:if test="normalize-space(forename)">
                <xsl:text>, </xsl:text>
                <span class="forename"><xsl:value-of select="normalize-space(forename)"/></span>
              </xsl:if>
            </p>
            <p class="barcode"><span class="barcode"><xsl:value-of select="normalize-space(barcode)"/></span></p>
          </div>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>

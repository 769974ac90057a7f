<?xml version="1.0" encoding="UTF-8"?>
<!-- The print forms WEB-LIST and WEB (the web catalogue's "Web page") as an HTML page: one
     line per record with author, title and year. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/PRINTOUT">
    <html>
      <head><title>Titles</title></head>
      <body>
        <ul class="weblist">
          <xsl:for-each select="//TEXT[title]">
            <li>
              <xsl:if test="author"><span class="author"><xsl:value-of select="author"/></span>: </xsl:if>
              <span class="title"><xsl:value-of select="title"/></span>
              <xsl:if test="year"> (<span class="year"><xsl:value-of select="year"/></span>)</xsl:if>
            </li>
          </xsl:for-each>
        </ul>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>

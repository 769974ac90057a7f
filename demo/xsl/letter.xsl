<?xml version="1.0" encoding="UTF-8"?>
<!-- The circulation letters (reminders, due-date notices, final demands): the text of the
     printout, one paragraph per head, loan line and foot. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><body>
      <xsl:for-each select="//REPREC|//ENTRY">
        <p><xsl:value-of select="normalize-space(.)"/></p>
      </xsl:for-each>
    </body></html>
  </xsl:template>
</xsl:stylesheet>

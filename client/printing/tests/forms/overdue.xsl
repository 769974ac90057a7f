<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template match="/printout">
<html>
<head><title>Overdue notice</title></head>
<body>
<p>Dear <xsl:value-of select="section-00/reader"/>,</p>
<table>
<xsl:for-each select="section-01/item">
<tr><td><xsl:value-of select="title"/></td><td><xsl:value-of select="due"/></td></tr>
</xsl:for-each>
</table>
</body>
</html>
</xsl:template>
</xsl:stylesheet>

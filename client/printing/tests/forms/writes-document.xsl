<?xml version="1.0"?>
<xsl:stylesheet version="1.1" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:param name="target"/>
<xsl:template match="/">
<xsl:document href="@TARGET@" method="text">written</xsl:document>
<html><body>no</body></html>
</xsl:template>
</xsl:stylesheet>

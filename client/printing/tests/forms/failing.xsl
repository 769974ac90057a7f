<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/">
<xsl:for-each select="//item"><xsl:message>bad item <xsl:value-of select="title"/></xsl:message></xsl:for-each>
<xsl:message terminate="yes">giving up</xsl:message>
</xsl:template>
</xsl:stylesheet>

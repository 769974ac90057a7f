<?xml version="1.0" encoding="UTF-8"?>
<!-- The answers of the XML record services for a browser: a record as a table of its fields
     with their check messages, an empty template as the list of its fields. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><body>
      <xsl:apply-templates select="document"/>
    </body></html>
  </xsl:template>
  <xsl:template match="document">
    <h1><xsl:value-of select="@base"/><xsl:text> </xsl:text><xsl:value-of select="@idn"/></h1>
    <table>
      <xsl:apply-templates select="*"/>
    </table>
  </xsl:template>
  <xsl:template match="leader|controlfield|datafield">
    <tr>
      <td><xsl:value-of select="@tag"/></td>
      <td>
        <xsl:for-each select="subfield">
          <xsl:text>$</xsl:text><xsl:value-of select="@code"/><xsl:value-of select="."/>
        </xsl:for-each>
        <xsl:if test="not(subfield)"><xsl:value-of select="."/></xsl:if>
      </td>
    </tr>
  </xsl:template>
  <xsl:template match="error|warning">
    <tr class="{name()}"><td><xsl:value-of select="@source"/></td><td><xsl:value-of select="."/></td></tr>
  </xsl:template>
  <xsl:template match="newmain">
    <tr><td>new record</td></tr>
  </xsl:template>
</xsl:stylesheet>

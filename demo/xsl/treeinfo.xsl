<?xml version="1.0" encoding="UTF-8"?>
<!-- The record display of a display format without a style sheet of its own: the column
     headers, then one line per element of the body with its label and its content. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/RECORD">
    <table class="treeinfo">
      <xsl:if test="HEADER">
        <tr>
          <xsl:for-each select="HEADER/COLUMN">
            <th><xsl:value-of select="."/></th>
          </xsl:for-each>
        </tr>
      </xsl:if>
      <xsl:for-each select="BODY/*">
        <tr>
          <td><xsl:value-of select="NAME"/></td>
          <td>
            <xsl:for-each select="CONTENT/node()">
              <xsl:choose>
                <xsl:when test="self::LF"><br/></xsl:when>
                <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
            <xsl:if test="not(CONTENT)"><xsl:value-of select="."/></xsl:if>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>

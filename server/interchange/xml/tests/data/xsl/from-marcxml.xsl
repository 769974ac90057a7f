<?xml version="1.0" encoding="UTF-8"?>
<!-- MARCXML to our XML record form: one document per record, numbered in order. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:marc="http://www.loc.gov/MARC21/slim" exclude-result-prefixes="marc">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:template match="/">
    <collection>
      <xsl:for-each select="//marc:record">
        <document idn="{format-number(position(), '000000000')}">
          <xsl:for-each select="marc:leader">
            <leader><xsl:value-of select="."/></leader>
          </xsl:for-each>
          <xsl:for-each select="marc:controlfield">
            <controlfield tag="{@tag}"><xsl:value-of select="."/></controlfield>
          </xsl:for-each>
          <xsl:for-each select="marc:datafield">
            <datafield tag="{@tag}" ind1="{@ind1}" ind2="{@ind2}">
              <xsl:for-each select="marc:subfield">
                <subfield code="{@code}"><xsl:value-of select="."/></subfield>
              </xsl:for-each>
            </datafield>
          </xsl:for-each>
        </document>
      </xsl:for-each>
    </collection>
  </xsl:template>
</xsl:stylesheet>

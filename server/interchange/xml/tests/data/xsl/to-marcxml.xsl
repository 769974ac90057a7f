<?xml version="1.0" encoding="UTF-8"?>
<!-- Our XML record form to MARCXML: the leader first, then the control fields, then the data
     fields with subfields (a data field without subfields has no MARCXML form). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.loc.gov/MARC21/slim">
  <xsl:output method="xml" indent="yes" encoding="UTF-8"/>

  <xsl:template match="/collection">
    <collection>
      <xsl:apply-templates select="document"/>
    </collection>
  </xsl:template>

  <xsl:template match="document">
    <record>
      <xsl:for-each select="leader">
        <leader><xsl:value-of select="."/></leader>
      </xsl:for-each>
      <xsl:for-each select="controlfield">
        <controlfield tag="{@tag}"><xsl:value-of select="."/></controlfield>
      </xsl:for-each>
      <xsl:for-each select="datafield[subfield]">
        <datafield tag="{@tag}" ind1="{@ind1}" ind2="{@ind2}">
          <xsl:for-each select="subfield">
            <subfield code="{@code}"><xsl:value-of select="."/></subfield>
          </xsl:for-each>
        </datafield>
      </xsl:for-each>
    </record>
  </xsl:template>
</xsl:stylesheet>

<?xml version="1.0" encoding="UTF-8"?>
<!-- The shared templates a designed form calls, each with the parameters the form passes:
     a small HTML rendering that shows every call and parameter. -->
<xsl:stylesheet xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="1.0">
<xsl:output method="html" encoding="UTF-8"/>
<xsl:template name="header-gen"><xsl:param name="title"/><h1><xsl:value-of select="$title"/></h1></xsl:template>
<xsl:template name="sublib-address"><p class="sublib-address"><xsl:value-of select="sub-library-address"/></p></xsl:template>
<xsl:template name="vendor-address"><p class="vendor-address"><xsl:value-of select="vendor-address"/></p></xsl:template>
<xsl:template name="patron-address"><p class="patron-address"><xsl:value-of select="z302-address"/></p></xsl:template>
<xsl:template name="transfer-address"><p class="transfer-address"><xsl:value-of select="transfer-library-address"/></p></xsl:template>
<xsl:template name="table-open"><xsl:text disable-output-escaping="yes">&lt;table&gt;</xsl:text></xsl:template>
<xsl:template name="table-open-full"><xsl:text disable-output-escaping="yes">&lt;table class="full"&gt;</xsl:text></xsl:template>
<xsl:template name="table-close"><xsl:text disable-output-escaping="yes">&lt;/table&gt;</xsl:text></xsl:template>
<xsl:template name="blank-line"><br/></xsl:template>
<xsl:template name="horizontal-line"><hr/></xsl:template>
<xsl:template name="bib-info-hdr"><h2>bib-info</h2></xsl:template>
<xsl:template name="display-gen">
  <xsl:param name="label"/><xsl:param name="value"/><xsl:param name="display"/>
  <xsl:param name="type" select="'left'"/><xsl:param name="style"/>
  <xsl:if test="string($value) != '' or $display = 'always'">
    <tr class="{$type}" title="{$style}"><td><xsl:value-of select="$label"/></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:if>
</xsl:template>
<xsl:template name="generic-line">
  <xsl:param name="line"/><xsl:param name="style"/>
  <p title="{$style}"><xsl:value-of select="translate($line, '#', ' ')"/></p>
</xsl:template>
<xsl:template name="start-grid"><xsl:param name="grid-title"/><h3><xsl:value-of select="$grid-title"/></h3></xsl:template>
<xsl:template name="table-start-row"><xsl:text disable-output-escaping="yes">&lt;tr&gt;</xsl:text></xsl:template>
<xsl:template name="table-end-row"><xsl:text disable-output-escaping="yes">&lt;/tr&gt;</xsl:text></xsl:template>
<xsl:template name="display-grid-gen">
  <xsl:param name="label"/><xsl:param name="value"/><xsl:param name="header"/>
  <xsl:param name="type" select="'left'"/><xsl:param name="style"/>
  <xsl:choose>
    <xsl:when test="$header != ''"><th><xsl:value-of select="$label"/></th></xsl:when>
    <xsl:otherwise><td class="{$type}" title="{$style}"><xsl:value-of select="$value"/></td></xsl:otherwise>
  </xsl:choose>
</xsl:template>
<xsl:template name="table-split-open"><xsl:text disable-output-escaping="yes">&lt;div class="split"&gt;&lt;table class="left"&gt;</xsl:text></xsl:template>
<xsl:template name="table-split-right"><xsl:text disable-output-escaping="yes">&lt;/table&gt;&lt;table class="right"&gt;</xsl:text></xsl:template>
<xsl:template name="table-split-close"><xsl:text disable-output-escaping="yes">&lt;/table&gt;&lt;/div&gt;</xsl:text></xsl:template>
<xsl:template name="display-gen-split">
  <xsl:param name="label"/><xsl:param name="value"/><xsl:param name="type" select="'left'"/>
  <xsl:param name="style"/><xsl:param name="display"/>
  <xsl:if test="string($value) != '' or $display = 'always'">
    <tr class="{$type}" title="{$style}"><td><xsl:value-of select="$label"/></td><td><xsl:value-of select="$value"/></td></tr>
  </xsl:if>
</xsl:template>
</xsl:stylesheet>

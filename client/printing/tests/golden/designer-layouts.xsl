<xsl:stylesheet
   xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="1.0">
<xsl:include href="funcs.xsl"/>
<xsl:template match="/">
       <xsl:call-template name="header"/>

<xsl:for-each select="//section-01">
	<xsl:call-template name="section-01"/>
</xsl:for-each>

    <xsl:for-each select="//section-02">
      <xsl:if test="position() = 1">
          <xsl:call-template name="section-02">
             <xsl:with-param name="header" select="'header'"/>
          </xsl:call-template>
       </xsl:if>
       <xsl:call-template name="section-02"/>
    </xsl:for-each>

<xsl:for-each select="//section-03">
	<xsl:call-template name="section-03"/>
</xsl:for-each>

</xsl:template>

<xsl:template name="header">
    <xsl:call-template name="header-gen">
       <xsl:with-param name="title" select="'Layouts'"/>
    </xsl:call-template>
</xsl:template>


<xsl:template name="section-01">
	<!--Free Section Code -->
    <xsl:call-template name="table-open"/>
        <xsl:call-template name="table-close"/>
</xsl:template>


<xsl:template name="section-02">
<xsl:param name="header"/>
  <xsl:if test="$header!=''">
   <xsl:call-template name="start-grid">
        <xsl:with-param name="grid-title" select="'Loans &amp; renewals'"/>
   </xsl:call-template>
  </xsl:if>
   <xsl:call-template name="table-start-row"/>
    <xsl:call-template name="display-grid-gen">
		<xsl:with-param name="label" select="'Item Barcode:'"/>
		<xsl:with-param name="value" select="./z30-item-barcode"/>
		<xsl:with-param name="header" select="$header"/>
	</xsl:call-template>
    <xsl:call-template name="display-grid-gen">
		<xsl:with-param name="label" select="'Title:'"/>
		<xsl:with-param name="value" select="./z13-title"/>
		<xsl:with-param name="header" select="$header"/>
	</xsl:call-template>
   <xsl:call-template name="table-end-row"/>
</xsl:template>


<xsl:template name="section-03">
<xsl:param name="header"/>
    <xsl:call-template name="table-open"/>
    <xsl:call-template name="table-close"/>
   <xsl:call-template name="table-split-open"/>
    <xsl:call-template name="display-gen-split">
		<xsl:with-param name="label" select="'Fine Total:'"/>
		<xsl:with-param name="value" select="./fine-total"/>
	</xsl:call-template>
   <xsl:call-template name="table-split-right"/>
    <xsl:call-template name="display-gen-split">
		<xsl:with-param name="label" select="'Fine Paid:'"/>
		<xsl:with-param name="value" select="./fine-paid"/>
		<xsl:with-param name="type" select="'right'"/>
	</xsl:call-template>
   <xsl:call-template name="table-split-close"/>
    <xsl:call-template name="table-open"/>
    <xsl:call-template name="display-gen">
		<xsl:with-param name="label" select="'Fine Note:'"/>
		<xsl:with-param name="value" select="./fine-note"/>
	</xsl:call-template>
    <xsl:call-template name="table-close"/>
</xsl:template>

</xsl:stylesheet>

<xsl:stylesheet
   xmlns:xsl="http://www.w3.org/1999/XSL/Transform" version="1.0">
<xsl:include href="funcs.xsl"/>
<xsl:template match="/">
       <xsl:call-template name="header"/>

<xsl:for-each select="//section-01">
	<xsl:call-template name="section-01"/>
</xsl:for-each>

    <xsl:call-template name="signature"/>
</xsl:template>

<xsl:template name="header">
    <xsl:call-template name="header-gen">
       <xsl:with-param name="title" select="'Overdue &quot;notice&quot; &lt;1&gt;'"/>
    </xsl:call-template>
</xsl:template>


<xsl:template name="section-01">
    <xsl:call-template name="sublib-address"/>
	<!--Free Section Code -->
    <xsl:call-template name="table-open"/>
    <xsl:call-template name="display-gen">
		<xsl:with-param name="label" select="'Title &amp; Subtitle:'"/>
		<xsl:with-param name="value" select="./z13-title"/>
		<xsl:with-param name="display" select="'always'"/>
    <xsl:with-param name="style" select="',italic,underline'"/>
	</xsl:call-template>
    <xsl:call-template name="display-gen">
		<xsl:with-param name="label" select="'Item Barcode:'"/>
		<xsl:with-param name="value" select="./z30-item-barcode"/>
		<xsl:with-param name="type" select="'barcode'"/>
    <xsl:with-param name="style" select="'bold'"/>
	</xsl:call-template>
<xsl:call-template name="table-close"/>
<xsl:call-template name="blank-line"/>
<xsl:call-template name="table-open-full"/>
<xsl:call-template name="table-close"/>
<xsl:call-template name="horizontal-line"/>
<xsl:call-template name="table-open-full"/>
    <xsl:call-template name="generic-line">
		<xsl:with-param name="line" select="'Thank you'"/>
		<xsl:with-param name="style" select="'bold'"/>
	</xsl:call-template>
    <xsl:call-template name="display-gen">
		<xsl:with-param name="label" select="'Sub Library Address:'"/>
		<xsl:with-param name="value" select="./sub-library-address"/>
		<xsl:with-param name="type" select="''"/>
	</xsl:call-template>
        <xsl:call-template name="table-close"/>
</xsl:template>

<xsl:template name="signature">
     <xsl:call-template name="generic-line">
          <xsl:with-param name="line" select="'The Library##Quay Street'"/>
       </xsl:call-template>
   </xsl:template>
</xsl:stylesheet>

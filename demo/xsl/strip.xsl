<?xml version="1.0" encoding="UTF-8"?>
<!-- Replies of outside services reduced to what the server reads:
     - the spelling service's reply: the text of every "suggestion" element, separated by
       blanks;
     - the RFID middleware's SOAP reply: an XML declaration line, then the text of its
       ExecuteResult (the answer document, which brings its own declaration);
     - an RFID answer document itself: an XML declaration line, then the document again with
       its own declaration, as the middleware client reads it after a second pass. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:variable name="root" select="local-name(/*)"/>
  <xsl:variable name="declaration">&lt;?xml version="1.0" encoding="utf-8"?&gt;&#10;</xsl:variable>
  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="$root = 'Envelope' and //*[local-name() = 'ExecuteResult']">
        <xsl:value-of select="$declaration"/>
        <xsl:value-of select="(//*[local-name() = 'ExecuteResult'])[1]"/>
      </xsl:when>
      <xsl:when test="$root = 'ReadTagInformationResponse' or $root = 'CheckOutItemsResponse' or
                      $root = 'CheckInItemsResponse' or $root = 'InitializeItemResponse'">
        <xsl:value-of select="$declaration"/>
        <xsl:value-of select="$declaration"/>
        <xsl:apply-templates select="/*" mode="copy"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="//suggestion">
          <xsl:if test="position() &gt; 1"><xsl:text> </xsl:text></xsl:if>
          <xsl:value-of select="normalize-space(.)"/>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An element written out as markup text, its text escaped. -->
  <xsl:template match="*" mode="copy">
    <xsl:text>&lt;</xsl:text><xsl:value-of select="local-name()"/><xsl:text>&gt;</xsl:text>
    <xsl:apply-templates select="node()" mode="copy"/>
    <xsl:text>&lt;/</xsl:text><xsl:value-of select="local-name()"/><xsl:text>&gt;</xsl:text>
  </xsl:template>
  <xsl:template match="text()" mode="copy">
    <xsl:call-template name="escape">
      <xsl:with-param name="text" select="."/>
    </xsl:call-template>
  </xsl:template>
  <xsl:template match="comment() | processing-instruction()" mode="copy"/>

  <xsl:template name="escape">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&amp;')">
        <xsl:call-template name="escapeLt">
          <xsl:with-param name="text" select="substring-before($text, '&amp;')"/>
        </xsl:call-template>
        <xsl:text>&amp;amp;</xsl:text>
        <xsl:call-template name="escape">
          <xsl:with-param name="text" select="substring-after($text, '&amp;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="escapeLt">
          <xsl:with-param name="text" select="$text"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
  <xsl:template name="escapeLt">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;')">
        <xsl:value-of select="substring-before($text, '&lt;')"/>
        <xsl:text>&amp;lt;</xsl:text>
        <xsl:call-template name="escapeLt">
          <xsl:with-param name="text" select="substring-after($text, '&lt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>

<?xml version="1.0" encoding="UTF-8"?>
<!-- The answers of the XML record services for a browser: the record editor's form of a record
     (or of an empty template) with its check messages, an HTML fragment for the page around
     it. Its input names are those the editor reads back: idn and base; per field i1 and i2
     (hidden blanks before a leader or control field, so that a field's markers end at the next
     field), LDR, TAG_ and the tag for a field without subfields, MAIN with the tag and
     SUB_ with a four-digit position and the code for each subfield; DELSUB and INSSUB after a
     subfield, NEWSUB and NEWVAL for a new subfield, DELTAG and INSTAG after a field; NEWMAIN,
     i1, i2, NEWSUB and NEWVAL for a new field. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:apply-templates select="document"/>
  </xsl:template>
  <xsl:template match="document">
    <div class="record">
    <xsl:text>&#10;</xsl:text>
    <h2>
      <xsl:value-of select="@base"/>
      <xsl:text> </xsl:text>
      <xsl:choose>
        <xsl:when test="number(@idn) &gt; 0"><xsl:value-of select="@idn"/></xsl:when>
        <xsl:otherwise>new record</xsl:otherwise>
      </xsl:choose>
    </h2>
    <input type="hidden" name="idn" value="{@idn}"/>
    <input type="hidden" name="base" value="{@base}"/>
    <table summary="Fields">
      <xsl:apply-templates select="*"/>
      <xsl:if test="not(newmain)">
        <xsl:call-template name="newfield"/>
      </xsl:if>
    </table>
    </div>
  </xsl:template>
  <xsl:template name="markers">
    <td>
      <input type="checkbox" name="DELTAG" value="Y"/><xsl:text> delete </xsl:text>
      <input type="checkbox" name="INSTAG" value="Y"/><xsl:text> field after</xsl:text>
    </td>
  </xsl:template>
  <xsl:template match="leader">
    <tr>
      <td><input type="hidden" name="i1" value=" "/><input type="hidden" name="i2" value=" "/>LDR</td>
      <td><input type="text" name="LDR" value="{.}" size="30"/></td>
      <td></td>
    </tr>
  </xsl:template>
  <xsl:template match="controlfield">
    <tr>
      <td><input type="hidden" name="i1" value=" "/><input type="hidden" name="i2" value=" "/><xsl:value-of select="@tag"/></td>
      <td><input type="text" name="TAG_{@tag}" value="{.}" size="40"/></td>
      <xsl:call-template name="markers"/>
    </tr>
  </xsl:template>
  <xsl:template match="datafield">
    <tr>
      <td>
        <xsl:value-of select="@tag"/>
        <input type="text" name="i1" value="{@ind1}" size="1" maxlength="1"/>
        <input type="text" name="i2" value="{@ind2}" size="1" maxlength="1"/>
        <input type="hidden" name="MAIN" value="{@tag}"/>
      </td>
      <td>
        <xsl:for-each select="subfield|newsub">
          <xsl:choose>
            <xsl:when test="self::subfield">
              <xsl:text>$</xsl:text><xsl:value-of select="@code"/><xsl:text> </xsl:text>
              <input type="text" name="SUB_{format-number(position(), '0000')}{@code}" value="{.}" size="40"/>
              <input type="checkbox" name="DELSUB" value="Y"/><xsl:text> delete </xsl:text>
              <input type="checkbox" name="INSSUB" value="Y"/><xsl:text> subfield after</xsl:text>
            </xsl:when>
            <xsl:otherwise>
              <xsl:call-template name="newsub"/>
            </xsl:otherwise>
          </xsl:choose>
          <br/>
        </xsl:for-each>
        <xsl:if test="not(newsub)">
          <xsl:call-template name="newsub"/>
        </xsl:if>
      </td>
      <xsl:call-template name="markers"/>
    </tr>
  </xsl:template>
  <xsl:template name="newsub">
    <xsl:text>new $</xsl:text>
    <input type="text" name="NEWSUB" value="" size="1" maxlength="1"/>
    <xsl:text> </xsl:text>
    <input type="text" name="NEWVAL" value="" size="40"/>
  </xsl:template>
  <xsl:template name="newfield">
    <tr>
      <td>
        <xsl:text>new field </xsl:text>
        <input type="text" name="NEWMAIN" value="" size="3" maxlength="3"/>
        <input type="text" name="i1" value="" size="1" maxlength="1"/>
        <input type="text" name="i2" value="" size="1" maxlength="1"/>
      </td>
      <td><xsl:call-template name="newsub"/></td>
      <td></td>
    </tr>
  </xsl:template>
  <xsl:template match="newmain">
    <xsl:call-template name="newfield"/>
  </xsl:template>
  <xsl:template match="error|warning">
    <tr class="{name()}"><td><xsl:value-of select="@source"/></td><td colspan="2"><xsl:value-of select="."/></td></tr>
  </xsl:template>
</xsl:stylesheet>

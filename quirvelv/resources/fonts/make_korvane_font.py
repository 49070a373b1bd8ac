#!/usr/bin/python3
# Generates Korvane.ttf, the small icon font of the editor: a down-pointing
# arrow (a filled chevron) at the code point U+EA4A, used by the value fields
# that draw their arrow glyph, and the drop-down triangle of the comboboxes at
# U+E908. Run it from this folder with
# Debian's python3-fonttools; the generated file is checked in, the build does
# not run this script.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS = 1000
ASCENT, DESCENT = 800, -200


def empty_glyph():
    return TTGlyphPen(None).glyph()


def arrow_glyph():
    # A down arrow: a bar and a triangle, counter-clockwise outlines.
    pen = TTGlyphPen(None)
    pen.moveTo((400, 700))
    pen.lineTo((400, 300))
    pen.lineTo((200, 300))
    pen.lineTo((500, 0))
    pen.lineTo((800, 300))
    pen.lineTo((600, 300))
    pen.lineTo((600, 700))
    pen.closePath()
    return pen.glyph()


def dropdown_glyph():
    # A down-pointing triangle, centred on the advance, a little below the
    # middle of the em box.
    pen = TTGlyphPen(None)
    pen.moveTo((250, 520))
    pen.lineTo((500, 220))
    pen.lineTo((750, 520))
    pen.closePath()
    return pen.glyph()


def main():
    order = [".notdef", "space", "arrow", "dropdown"]
    fb = FontBuilder(UNITS, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", 0xEA4A: "arrow", 0xE908: "dropdown"})
    fb.setupGlyf({".notdef": empty_glyph(), "space": empty_glyph(), "arrow": arrow_glyph(),
                  "dropdown": dropdown_glyph()})
    fb.setupHorizontalMetrics({".notdef": (1000, 0), "space": (500, 0), "arrow": (1000, 200),
                              "dropdown": (1000, 250)})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "Korvane", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save("Korvane.ttf")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
# Generates Korvane.ttf, the small icon font of the editor: a down-pointing
# arrow (a filled chevron) at U+EA4A, used by the value fields that draw their
# arrow glyph; the drop-down triangle of the comboboxes at U+E908; the close
# cross U+E905 of windows; the information mark U+E90E of the info, warning
# and error popups; the bin U+EA0A of delete popups and the floppy disk U+EA1C
# of save popups; the pencil U+E9FE and the cross-hair U+E9F1 of the envelope
# editors' drawing and selection cursors; the sample logo U+E900 of factory
# rows and the open and closed folders U+EA46 and U+EA48 of the sample
# browsers' folder rows; the filled heart U+EAAD of a liked preset's row and
# the outlined heart U+EAAC shown on a hovered row that is not liked. Run it
# from this folder with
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


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def rectangle(pen, x0, y0, x1, y1, clockwise=False):
    points = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    polygon(pen, points[::-1] if clockwise else points)


def close_glyph():
    # A cross: two bars at right angles, drawn as one outline.
    pen = TTGlyphPen(None)
    polygon(pen, [(200, 0), (500, 300), (800, 0), (900, 100), (600, 400), (900, 700), (800, 800), (500, 500),
                  (200, 800), (100, 700), (400, 400), (100, 100)])
    return pen.glyph()


def info_glyph():
    # A square ring with an "i" in it: the dot and the stem are counters of
    # their own, wound against the ring's outer edge.
    pen = TTGlyphPen(None)
    rectangle(pen, 100, -100, 900, 700)
    rectangle(pen, 200, 0, 800, 600, clockwise=True)
    rectangle(pen, 440, 60, 560, 380)
    rectangle(pen, 440, 440, 560, 540)
    return pen.glyph()


def delete_glyph():
    # A bin: a lid with its handle and a body.
    pen = TTGlyphPen(None)
    rectangle(pen, 150, 580, 850, 660)
    rectangle(pen, 400, 660, 600, 740)
    polygon(pen, [(230, -100), (770, -100), (810, 540), (190, 540)])
    return pen.glyph()


def save_glyph():
    # A floppy disk: the body with a cut corner, the label window as a hole.
    pen = TTGlyphPen(None)
    polygon(pen, [(100, -100), (900, -100), (900, 600), (800, 700), (100, 700)])
    rectangle(pen, 250, 400, 700, 620, clockwise=True)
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


def pencil_glyph():
    # A pencil leaning right, its tip on the baseline at the left: the cursor's
    # hot spot is the tip.
    pen = TTGlyphPen(None)
    polygon(pen, [(60, 0), (250, 70), (830, 650), (700, 780), (120, 200)])
    return pen.glyph()


def crosshair_glyph():
    # A thin cross centred in the em box.
    pen = TTGlyphPen(None)
    polygon(pen, [(460, 0), (540, 0), (540, 360), (900, 360), (900, 440), (540, 440), (540, 800), (460, 800),
                  (460, 440), (100, 440), (100, 360), (460, 360)])
    return pen.glyph()


def sample_logo_glyph():
    # A waveform in a ring: the ring's hole wound against its outer edge, and
    # three bars of rising and falling height inside it.
    pen = TTGlyphPen(None)
    rectangle(pen, 100, -100, 900, 700)
    rectangle(pen, 180, -20, 820, 620, clockwise=True)
    rectangle(pen, 280, 200, 380, 400)
    rectangle(pen, 450, 60, 550, 540)
    rectangle(pen, 620, 160, 720, 440)
    return pen.glyph()


def folder_closed_glyph():
    # A folder seen from the front: the tab at the top left and the body.
    pen = TTGlyphPen(None)
    polygon(pen, [(80, -60), (920, -60), (920, 560), (480, 560), (400, 660), (80, 660)])
    return pen.glyph()


def folder_open_glyph():
    # An open folder: the back with its tab, and the front flap tilted
    # forwards, leaving a gap between them.
    pen = TTGlyphPen(None)
    polygon(pen, [(80, 80), (80, 660), (400, 660), (480, 560), (840, 560), (840, 420), (160, 420), (140, 80)])
    polygon(pen, [(80, -60), (820, -60), (960, 360), (220, 360)])
    return pen.glyph()


# A heart as quadratic segments from its bottom tip, counter-clockwise:
# (control point, end point) pairs, the last one ending at the tip.
HEART_OUTER = ((500, -40), [((850, 200), (870, 430)), ((880, 690), (690, 690)), ((560, 690), (500, 540)),
                            ((440, 690), (310, 690)), ((120, 690), (130, 430)), ((150, 200), (500, -40))])
# The same heart 90 units inside the outer one, for the outlined heart's hole.
HEART_INNER = ((500, 90), [((760, 230), (780, 430)), ((785, 600), (690, 600)), ((580, 600), (500, 450)),
                           ((420, 600), (310, 600)), ((215, 600), (220, 430)), ((240, 230), (500, 90))])


def heart_contour(pen, heart, clockwise=False):
    start, segments = heart
    if clockwise:
        # The same segments walked backwards: each keeps its control point.
        points = [start] + [end for _, end in segments]
        segments = [(segments[i][0], points[i]) for i in range(len(segments) - 1, -1, -1)]
    pen.moveTo(start)
    for control, end in segments[:-1]:
        pen.qCurveTo(control, end)
    pen.qCurveTo(segments[-1][0], start)
    pen.closePath()


def heart_glyph():
    pen = TTGlyphPen(None)
    heart_contour(pen, HEART_OUTER)
    return pen.glyph()


def heart_outline_glyph():
    # The filled heart with the inner heart as a hole, wound against it.
    pen = TTGlyphPen(None)
    heart_contour(pen, HEART_OUTER)
    heart_contour(pen, HEART_INNER, clockwise=True)
    return pen.glyph()


def main():
    glyphs = {
        ".notdef": (empty_glyph(), (1000, 0)),
        "space": (empty_glyph(), (500, 0)),
        "arrow": (arrow_glyph(), (1000, 200)),
        "dropdown": (dropdown_glyph(), (1000, 250)),
        "close": (close_glyph(), (1000, 100)),
        "info": (info_glyph(), (1000, 100)),
        "delete": (delete_glyph(), (1000, 150)),
        "save": (save_glyph(), (1000, 100)),
        "pencil": (pencil_glyph(), (1000, 60)),
        "crosshair": (crosshair_glyph(), (1000, 100)),
        "samplelogo": (sample_logo_glyph(), (1000, 100)),
        "folderclosed": (folder_closed_glyph(), (1000, 80)),
        "folderopen": (folder_open_glyph(), (1000, 80)),
        "heart": (heart_glyph(), (1000, 120)),
        "heartoutline": (heart_outline_glyph(), (1000, 120)),
    }
    fb = FontBuilder(UNITS, isTTF=True)
    fb.setupGlyphOrder(list(glyphs))
    fb.setupCharacterMap({0x20: "space", 0xEA4A: "arrow", 0xE908: "dropdown", 0xE905: "close", 0xE90E: "info",
                          0xEA0A: "delete", 0xEA1C: "save", 0xE9FE: "pencil", 0xE9F1: "crosshair",
                          0xE900: "samplelogo", 0xEA46: "folderopen", 0xEA48: "folderclosed",
                          0xEAAD: "heart", 0xEAAC: "heartoutline"})
    fb.setupGlyf({name: glyph for name, (glyph, _) in glyphs.items()})
    fb.setupHorizontalMetrics({name: metrics for name, (_, metrics) in glyphs.items()})
    fb.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    fb.setupNameTable({"familyName": "Korvane", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, usWinAscent=ASCENT, usWinDescent=-DESCENT)
    fb.setupPost()
    fb.save("Korvane.ttf")


if __name__ == "__main__":
    main()

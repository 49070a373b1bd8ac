#!/usr/bin/env python3
"""Writes the pages of Quirvel V's editor ("quirvelv/resources/gui_xml/page-*.xml").

Each page is a list of sections; a section lays its controls out in rows,
left to right, from the instrument description: a parameter with an item list
of two items becomes a switch, one with a longer item list a menu (or a
stepped knob where its section says so, as for a count of steps), any other
one a knob with its name above and its value below. Run it again after the
description or the sections change; the main file, the templates, the styles
and the skins are written by hand. "--out DIR" writes the pages into DIR
instead; "--unbound" lists the visible parameters no page binds.
"""
import argparse
import os
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "quirvelv", "resources")
OUT = os.path.join(ROOT, "gui_xml")

PAGE_W, PAGE_H = 1200, 478


SWITCHING_UNITS = ("ms-s", "s-ms", "Hz-kHz", "kHz-Hz")


def switching(unit):
    """Whether a unit switches to the larger or smaller one by magnitude."""
    return unit.startswith(SWITCHING_UNITS)


def load_params():
    root = ET.parse(os.path.join(ROOT, "Quirvel V.xml")).getroot()
    lists = {il.get("name"): [i.get("text") for i in il] for il in root.iter("item_list") if len(il)}
    params = {}

    def add(p, prefix="", visible=False):
        name = prefix + p.get("name")
        il = p.find("item_list")
        rng = p.find("item")
        info = {"display": (p.get("display_name") or name).replace("IDX", ""), "visible": visible,
                "table": p.get("mapping-table") is not None, "min": p.get("mapping-min"), "max": p.get("mapping-max"),
                "curve": p.get("mapping"), "unit": p.get("unit") or "",
                "precision": p.get("mapping-precision")}
        if il is not None and il.get("name") in lists:
            info["items"] = lists[il.get("name")]
        elif rng is not None:
            info["stepped"] = True
        params[name] = info

    def walk(section, visible):
        for e in section:
            if e.tag == "param":
                add(e, visible=visible)
            elif e.tag == "xmlfile_parameters":
                sub = ET.parse(os.path.join(ROOT, e.get("filename"))).getroot()
                walk(sub, visible)
            elif e.tag == "block":
                for n in range(1, int(e.get("nbblock")) + 1):
                    for p in e.iter("param"):
                        add(p, "%s%d_" % (e.get("name"), n), visible)

    walk(root.find("vst"), True)
    walk(root.find("internal"), False)
    return params


def load_retyped():
    """The parameters whose mapping and unit the instrument's actions change
    with another parameter (an oscillator's first parameter with its type)."""
    root = ET.parse(os.path.join(ROOT, "Quirvel V_actions.xml")).getroot()
    return {m.get("dest") for m in root.iter("param_info_modifier")}


PARAMS = load_params()
RETYPED = load_retyped()

# The parameters the matrix's assignable columns can modulate, by the item
# of the column destinations that names each.
MX_DEST_ITEMS = {}
for _item in PARAMS["GUI_Mx_ColId_0"]["items"][1:]:
    for _name, _info in PARAMS.items():
        if _name.replace("_", " ") == _item or _info["display"] == _item:
            MX_DEST_ITEMS.setdefault(_name, _item)
            break
DEST_TAKEN = set()
# Where a destination chooser's list of destination buttons goes, once every
# page has placed its own.
DEST_MARK = "<!--dests-->"

KNOB_W, KNOB_H = 66, 84
CHOICE_W, CHOICE_H = 132, 40
TOGGLE_W, TOGGLE_H = 70, 40
DOT = 24


def value_unit(unit):
    """The attributes that give a value line its unit: a switching unit
    through the parameter's own text (milliseconds up to a second, then
    seconds), any other written after the number."""
    if not unit:
        return {}
    if switching(unit):
        return {"display_param_text": 1}
    return {"display_unit": 1, "unit": unit}


def kind(name):
    info = PARAMS[name]
    items = info.get("items")
    if items is not None:
        return "toggle" if len(items) == 2 else "choice"
    return "knob"


# The name each menu's popup opens under: the control's name as a musician
# reads it apart from its page, where the label leans on its section.
MENU_HEADERS = {
    "Vcf_Type": "Filter Type", "CycEnv_Mode": "Cycling Env Mode", "CycEnv_StageOrder": "Cycling Env Stage Order",
    "CycEnv_RetrigSrc": "Cycling Env Retrigger", "Mx_VeloAt": "Velocity / Aftertouch",
    "Osc_GlideMode": "Glide Mode", "Osc_Glide_Sync": "Glide Sync", "Kbd_Src": "Keyboard Source",
    "Seq_Mode": "Sequencer Mode", "Seq_TimeDiv": "Sequencer Division", "Arp_Mode": "Arpeggiator Mode",
    "Kbd_Scale": "Scale", "Kbd_Root": "Root",
    "Gen_NoteMode": "Note Mode", "Gen_UnisonMode": "Unison Mode", "Gen_PolyAlloc": "Voice Allocation",
    "Gen_PolySteal": "Voice Stealing", "Midi_Chan_In": "MIDI Channel In", "Midi_Chan_Out": "MIDI Channel Out",
    "Midi_Src": "MIDI Source", "Midi_Dest": "MIDI Destination", "Clock_Source": "Clock Source",
    "Clock_In_Type": "Clock In Type", "Clock_Out_Type": "Clock Out Type", "Global_Tempo": "Tempo",
    "Metronome_Level": "Metronome Level", "VelocityCurve": "Velocity Curve", "AftCurve": "Aftertouch Curve",
    "AftertouchStartSens": "Aftertouch Start", "AftertouchEndSens": "Aftertouch End", "PotMode": "Pot Mode",
    "TouchButton_Sensitivity": "Touch Sensitivity", "HW_UI": "Unit UI", "Kbd_Global_Scale": "Global Scale",
    "Kbd_Global_Root": "Global Root", "GUI Size": "Editor Size",
}
for _n in (1, 2):
    MENU_HEADERS.update({"Osc%d_Type" % _n: "Osc %d Type" % _n,
                         "Osc%d_TuneModQuantize" % _n: "Osc %d Tune Mod Quantize" % _n})
    for _p, _h in (("Wave", "Wave"), ("Retrig", "Retrigger"), ("RateSync", "Sync Rate"), ("RateType", "Rate Type"),
                   ("SyncFilter", "Sync Filter")):
        MENU_HEADERS["LFO%d_%s" % (_n, _p)] = "LFO %d %s" % (_n, _h)
for _n in (1, 2, 3):
    MENU_HEADERS["FX%d_Type" % _n] = "FX %d Type" % _n


def a(**kw):
    return " ".join("%s=%s" % (k.replace("_", "-"), quoteattr(str(v))) for k, v in kw.items())


def zoomable(title, x, y, w, h, attached):
    """The attributes of a zoomable view that scrolls `attached` (its attribute
    keeps its underscore)."""
    return "%s attached_comp=%s zooming=\"0\"" % (a(title=title, x=x, y=y, w=w, h=h), quoteattr(attached))


# Width of the vertical bar of a result list's view.
RESULT_BAR_W = 6


def result_frame(frame, x, y, w, h, element, **list_attributes):
    """A result list in the view that scrolls it: the list grows with its rows
    and keeps the chosen row in sight; the bar takes the right edge, beside
    the rows. Dragging in the view drags rows, it does not scroll."""
    title = list_attributes.pop("title")
    return ('<zoomablecomponent %s show-scrollbar="vertical" scroll-x-on-drag="0" scrollbar-width="%d">'
            '<%s %s/></zoomablecomponent>' % (
                zoomable(frame, x, y, w, h, title), RESULT_BAR_W, element,
                a(title=title, x=0, y=0, w=w - RESULT_BAR_W, h=22, **list_attributes)))


def pieces(x, y, w, h, holes):
    """The rectangles of (x, y, w, h) that no hole covers, band by band."""
    holes = [hl for hl in holes if hl[0] < x + w and hl[0] + hl[2] > x and hl[1] < y + h and hl[1] + hl[3] > y]
    edges = sorted({y, y + h} | {min(max(e, y), y + h) for hl in holes for e in (hl[1], hl[1] + hl[3])})
    out = []
    for top, bottom in zip(edges, edges[1:]):
        if bottom <= top:
            continue
        cuts = sorted((hl[0], hl[0] + hl[2]) for hl in holes if hl[1] < bottom and hl[1] + hl[3] > top)
        cx = x
        for left, right in cuts:
            if left > cx:
                out.append((cx, top, left - cx, bottom - top))
            cx = max(cx, right)
        if cx < x + w:
            out.append((cx, top, x + w - cx, bottom - top))
    return out


class Page:
    def __init__(self, title, file):
        self.title = title
        self.file = file
        self.lines = []
        self.actions = []
        self.bound = []
        # Where OpenGL widgets draw: every painted layer under them leaves
        # these rectangles open, as painted layers are drawn over OpenGL.
        self.holes = []
        # The matrix destinations this page's controls stand for:
        # (item, button title, rectangle over the control).
        self.dests = []
        # Each control's top left corner, by its parameter.
        self.where = {}
        # The controls that take a matrix source dropped on them, with their
        # destination index among the matrix cells.
        self.drops = {}
        # Decimals of a value line where the parameter's own are too few.
        self.precision = {}
        # The parameters that keep a place and a binding on the page but show
        # no control, as nothing in the instrument uses them.
        self.hidden = set()

    def dest(self, name, x, y, w, h):
        """A hidden button over the control of `name` when the matrix can modulate it."""
        item = MX_DEST_ITEMS.get(name)
        if item is None or item in DEST_TAKEN:
            return
        DEST_TAKEN.add(item)
        self.dests.append((item, "Dest " + name, (x, y, w, h)))

    def add(self, text):
        self.lines.append(text)

    def control(self, name, x, y, label, width=None):
        if name not in PARAMS:
            raise SystemExit("no parameter " + name)
        self.bound.append(name)
        self.where[name] = (x, y)
        if name in self.hidden:
            self.add('<softknob %s/>' % a(title=name + " Knob", param=name, x=x + 11, y=y + 16, w=44, h=44,
                                          predefined_style="knob", hide=1))
            return KNOB_W, KNOB_H
        w, h = self.place(name, x, y, label, width)
        if width == "button":
            self.dest(name, x, y + 16, w - 2, 22)
        elif kind(name) == "knob":
            self.dest(name, x + 7, y + 12, 52, 52)
        else:
            self.dest(name, x, y + 14, w - 2, 26)
        return w, h

    def place(self, name, x, y, label, width):
        drop = self.drops.get(name)
        if drop is not None:
            # A destination of the matrix's sources: dropping a source on the
            # control modulates it; the control itself keeps its place.
            self.add('<modulation_drag_dest %s>' % a(title="Drop " + name, x=x, y=y, w=KNOB_W, h=KNOB_H,
                                                      dest_index=drop, source_editor_name=QUICK_EDIT))
            size = self.place_control(name, 0, 0, label, width)
            self.add('</modulation_drag_dest>')
            return size
        return self.place_control(name, x, y, label, width)

    def place_control(self, name, x, y, label, width):
        k = kind(name)
        if width == "knob":
            # A list of many numbered items as a stepped knob over its item.
            self.add('<template:knob %s/>' % a(QP=name, QL=label, QX=x, QY=y))
            return KNOB_W, KNOB_H
        if width == "button":
            self.add('<template:button %s/>' % a(QP=name, QL=label, QX=x, QY=y))
            return TOGGLE_W, TOGGLE_H
        if k == "knob":
            info = PARAMS[name]
            if info.get("stepped"):
                # The value text of the parameter itself: its item.
                self.add('<template:knob %s/>' % a(QP=name, QL=label, QX=x, QY=y))
            elif info["table"]:
                # The value the parameter's own table maps to, as a line that
                # can be dragged and typed into.
                self.add('<template:knob-dial %s/>' % a(QP=name, QL=label, QX=x, QY=y))
                extra = value_unit(info["unit"])
                self.add('<textslider %s/>' % a(
                    title=name + " Value", param=name, x=x, y=y + 63, w=KNOB_W, h=16, predefined_style="value-line",
                    precision_displayed=info["precision"] or 1, display_mapping=1, **extra))
            else:
                # The knob's own display of the mapped value, as a line that
                # can be dragged and typed into.
                bipolar = info["min"] is not None and float(info["min"]) < 0 < float(info["max"] or 1)
                self.add('<template:%s %s/>' % ("knob-dial-bipolar" if bipolar else "knob-dial",
                                                 a(QP=name, QL=label, QX=x, QY=y)))
                precision = self.precision.get(name) or info["precision"] or (2 if info["max"] is None else 0)
                if name in RETYPED:
                    # The mapping and the unit the parameter has at the
                    # moment, which another parameter changes: the line
                    # fixes neither.
                    self.add('<textslider %s/>' % a(
                        title=name + " Value", param=name, x=x, y=y + 63, w=KNOB_W, h=16,
                        predefined_style="value-line", precision_displayed=precision, display_mapping=1,
                        display_unit=1))
                    return KNOB_W, KNOB_H
                extra = {"mapping": info["curve"]} if info["curve"] else {}
                extra.update(value_unit(info["unit"]))
                self.add('<textslider %s/>' % a(
                    title=name + " Value", param=name, x=x, y=y + 63, w=KNOB_W, h=16, predefined_style="value-line",
                    mapping_min=info["min"] or 0, mapping_max=info["max"] or 1, precision_displayed=precision,
                    display_mapping=1, **extra))
            return KNOB_W, KNOB_H
        if k == "toggle":
            self.add('<template:toggle %s/>' % a(QP=name, QL=label, QX=x, QY=y))
            return TOGGLE_W, TOGGLE_H
        w = width or CHOICE_W
        if name not in MENU_HEADERS:
            raise SystemExit("no menu header for " + name)
        self.add('<template:choice %s/>' % a(QP=name, QL=label, QH=MENU_HEADERS[name], QX=x, QY=y, QW=w))
        return w, CHOICE_H

    def section(self, title, x, y, w, h, controls):
        """A framed section; controls are (param, label) pairs or None for a row break; a third
        element is a menu's width, "button" for a lit button or "knob" for a stepped knob."""
        inside = [hl for hl in self.holes if hl[0] < x + w and hl[0] + hl[2] > x and hl[1] < y + h and hl[1] + hl[3] > y]
        if inside:
            # The panel's colour around the OpenGL widgets, then its frame alone.
            for i, (px, py, pw, ph) in enumerate(pieces(x + 1, y + 1, w - 2, h - 2, inside)):
                self.add('<label %s/>' % a(title="%s Section %s Panel %d" % (self.title, title, i), x=px, y=py, w=pw,
                                            h=ph, bg_color="C_PANEL", intercept_mouse=0))
            self.add('<label %s/>' % a(title="%s Section %s" % (self.title, title), x=x, y=y, w=w, h=h,
                                        predefined_style="section", bg_color="00000000"))
        else:
            self.add('<label %s/>' % a(title="%s Section %s" % (self.title, title), x=x, y=y, w=w, h=h,
                                        predefined_style="section"))
        self.add('<label %s/>' % a(title="%s Heading %s" % (self.title, title), x=x + 8, y=y + 2, w=w - 16, h=18,
                                    text=title.upper(), predefined_style="heading"))
        cx, cy, row_h = x + 6, y + 24, 0
        for c in controls:
            if c is None:
                cx, cy, row_h = x + 6, cy + row_h + 4, 0
                continue
            name, label = c[0], c[1]
            width = c[2] if len(c) > 2 else None
            k = "toggle" if width == "button" else "knob" if width == "knob" else kind(name)
            cw = {"knob": KNOB_W, "toggle": TOGGLE_W}.get(k, width or CHOICE_W)
            if cx + cw > x + w - 4:
                cx, cy, row_h = x + 6, cy + row_h + 4, 0
            cw, ch = self.control(name, cx, cy, label, width)
            cx += cw + 2
            row_h = max(row_h, ch)
        if cy + row_h > y + h:
            sys.stderr.write("section %s/%s overflows by %d\n" % (self.title, title, cy + row_h - y - h))

    def write(self, dests):
        background = ['<label %s/>' % a(title="%s Background %d" % (self.title, i), x=px, y=py, w=pw, h=ph,
                                         bg_color="C_BG", intercept_mouse=0)
                      for i, (px, py, pw, ph) in enumerate(pieces(0, 0, PAGE_W, PAGE_H, self.holes))]
        # Above every control: the buttons the matrix's destination choosers
        # show while they assign.
        buttons = ['<button %s/>' % a(title=t, x=bx, y=by, w=bw, h=bh, hide=1, predefined_style="dest-button")
                   for _, t, (bx, by, bw, bh) in self.dests]
        lines = [line.replace(DEST_MARK, dests) for line in self.lines]
        body = "\n    ".join(background + lines + buttons)
        actions = ""
        if self.actions:
            actions = "  <actions>\n    %s\n  </actions>\n" % "\n    ".join(self.actions)
        text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<!-- Written by scripts/make-quirvel-gui.py from the instrument description. -->\n'
                '<rootnode syntax_version="2">\n'
                '  <components %s>\n    %s\n  </components>\n%s</rootnode>\n'
                % (a(x=0, y=0, w=PAGE_W, h=PAGE_H), body, actions))
        with open(os.path.join(OUT, self.file), "w") as f:
            f.write(text)



# The names of an oscillator's three type parameters, per type (from the
# oscillator modes); "Param n" where a mode gives its control no name.
P = ("Param 1", "Param 2", "Param 3")
MODE_LABELS = {
    "Basic Waves": ("Morph", "Phase", "Sub"), "Super Wave": ("Shape", "Spread", "Mix"),
    "Harmo": ("Centre", "Spread", "Depth"), "Karplus": ("Bright", "Burst", "Decay"),
    "Virtual Analog": ("Interval", "Pulse", "Saw"), "Waveshaper": ("Curve", "Fold", "Symmetry"),
    "2-Op FM": ("Ratio", "FM Amount", "Feedback"), "Formants": ("Interval", "Formant", "Shape"),
    "Chords": ("Chord", "Inversion", "Timbre"), "Speech": ("Synth", "Register", "Vowel"),
    "Modal": ("Structure", "Bright", "Damping"), "Noise": ("Variant", "Rate", "Tone"),
    "Bass": P, "Saw X": P, "Harm": P, "Audio In": ("Drive", "Decimate", "Bits"),
    "FM / RM": ("Shape", "PM Index", "Ring Mod"), "Multi Filter": ("Cutoff", "Resonance", "Filter"),
    "Surgeon Filter": ("Frequency", "Width", "Response"), "Comb Filter": ("Frequency", "Feedback", "Damping"),
    "Phaser Filter": ("Frequency", "Feedback", "Stages"), "Destroy": ("Drive", "Decimate", "Bits"),
    "Wavetable": ("Position", "Warp", "Tilt"), "Sample": ("Start", "Length", "Param 3"),
    "Grain Cloud": ("Start", "Period", "Size"), "Grain Hit": ("Start", "Period", "Size"),
    "Grain Frozen": ("Start", "Size", "Spread"), "Grain Skan": ("Start", "Scan", "Chaos"),
    "Grain Particle": ("Start", "Period", "Size"), "Grain Lick": ("Start", "Size", "Chaos"),
    "Grain Raster": ("Start", "Rate", "Chaos"),
}


def type_labels(pg, n):
    """Converters that name oscillator n's three type parameters after its type."""
    types = PARAMS["Osc%d_Type" % n]["items"]
    for i in (1, 2, 3):
        children = "".join('<child %s/>' % a(string=MODE_LABELS[t][i - 1]) for t in types)
        pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
            a(title="Osc%d Param%d Label Converter" % (n, i), type="string", param="Osc%d_Type" % n,
              dest="Osc%d_Param%d Label" % (n, i), slot="SetText"), children))

# The names of an effect slot's Param1 to Param3 and Opt1, per effect type
# (from the effects' macro maps); Opt1 picks a variant of the effect, never
# named as the slot's Type menu is.
FX_LABELS = {
    "Chorus": ("Rate", "Depth", "Mix", "Variant"), "Phaser": ("Rate", "Feedback", "Mix", "Variant"),
    "Flanger": ("Rate", "Feedback", "Mix", "Variant"), "Reverb": ("Decay", "Damping", "Mix", "Variant"),
    "Delay": ("Time", "Feedback", "Mix", "Variant"), "Distortion": ("Drive", "Tone", "Mix", "Preset"),
    "Bit Crusher": ("Downsample", "Bits", "Mix", "Option 1"), "3 Band EQ": ("Low", "Mid", "High", "Preset"),
    "Peak EQ": ("Frequency", "Gain", "Q", "Option 1"), "Multi Comp": ("Time", "Tilt", "Amount", "Preset"),
    "Super Unison": ("Amount", "Tone", "Depth", "Variant"), "Vocoder Self": ("Param 1", "Param 2", "Param 3", "Preset"),
    "Vocoder Ext": ("Param 1", "Param 2", "Param 3", "Preset"),
}


# How many types (or presets) an effect's Opt1 chooses among, by effect type;
# the effect splits Opt1's range evenly among them. None: the effect does not
# take Opt1.
FX_OPT1_TYPES = {
    "Chorus": 5, "Phaser": 6, "Flanger": 4, "Reverb": 6, "Delay": 12, "Distortion": 6, "Bit Crusher": None,
    "3 Band EQ": 3, "Peak EQ": None, "Multi Comp": 5, "Super Unison": 8, "Vocoder Self": 4, "Vocoder Ext": 4,
}


def fx_type_values(pg, n):
    """Effect slot n's Opt1 value: the number of the type it chooses (1 to the
    effect's count) for the effects that take it as a type, the percentage for
    the others; one value line per count, shown while its effect is chosen."""
    name = "FX%d_Opt1" % n
    x, y = pg.where[name]
    types = PARAMS["FX%d_Type" % n]["items"]
    counts = sorted({c for c in FX_OPT1_TYPES.values() if c})
    for count in counts:
        title = "%s Type Value %d" % (name, count)
        # Rounded to the nearest integer, 0.5 + count x gives the type the
        # effect takes, floor(count x) + 1 (count at the top).
        pg.add('<textslider %s/>' % a(
            title=title, param=name, x=x, y=y + 63, w=KNOB_W, h=16, predefined_style="value-line",
            mapping_min=0.5001, mapping_max=count + 0.4999, precision_displayed=0, display_mapping=1, hide=1))
        pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
            a(title=title + " Converter", type="int", param="FX%d_Type" % n, dest=title, slot="OpenOrClose"),
            "".join('<child %s/>' % a(int=1 if FX_OPT1_TYPES[t] == count else 0) for t in types)))
    pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
        a(title=name + " Value Converter", type="int", param="FX%d_Type" % n, dest=name + " Value",
          slot="OpenOrClose"),
        "".join('<child %s/>' % a(int=0 if FX_OPT1_TYPES[t] else 1) for t in types)))


# The picture of what each effect type does, beside the slot's controls: the
# screen's element and its roles bound to the slot's parameters (by index of
# Param1 .. Param3, or by name); a parameter serves one picture role only, as
# the screens read a parameter for the first role it has. The types without
# a screen show the section's panel there: the equalisers' bands, the
# compressor's and the vocoder's controls and the unison, whose picture needs
# a voice count no slot parameter gives, have none among the effect screens.
# The peak EQ's screen draws a band-pass whose width is a ratio to its centre
# (1 a broad band, smaller ones narrower): the slot's Q is a percentage, whose
# 0 would draw no band at all, so the screen keeps its own width and the Q
# is only edited by the screen's vertical drag.
FX_SCREENS = {
    "Chorus": ("marel6chorusscreen", (("RateHzView", 1), ("RateHzControl", 1), ("DepthView", 2),
                                      ("DepthControl", 2))),
    "Phaser": ("flangerscreen", (("DelayView", 1), ("DelayControl", 1), ("FeedbackView", 2),
                                 ("FeedbackControl", 2))),
    "Flanger": ("flangerscreen", (("DelayView", 1), ("DelayControl", 1), ("FeedbackView", 2),
                                  ("FeedbackControl", 2))),
    "Reverb": ("reverbscreen", (("Size", "Opt1"), ("DecayView", 1), ("DecayControl", 1), ("Damping", 2))),
    "Delay": ("delayscreen", (("TimeView", 1), ("TimeControl", 1), ("FeedbackView", 2), ("FeedbackControl", 2))),
    "Distortion": ("drivescreen", (("View", 1), ("Control", 1))),
    "Bit Crusher": ("bitcrusherscreen", (("BitDepthView", 2), ("BitDepthControl", 2), ("DownSampleView", 1),
                                         ("DownSampleControl", 1))),
    "Peak EQ": ("corroderscreen", (("FrequencyView", 1), ("FrequencyControl", 1), ("BandWidthControl", 3))),
}


def fx_screens(pg, n, view):
    """Effect slot n's type screen: one screen per effect type that has one,
    each shown only while its type is chosen, over a backdrop of the panel's
    colour shown while the type has none."""
    types = PARAMS["FX%d_Type" % n]["items"]
    x, y, w, h = view
    pg.add('<label %s/>' % a(title="FX%d Screen Backdrop" % n, x=x, y=y, w=w, h=h, bg_color="C_PANEL",
                              intercept_mouse=0))
    pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
        a(title="FX%d Screen Backdrop Converter" % n, type="int", param="FX%d_Type" % n,
          dest="FX%d Screen Backdrop" % n, slot="OpenOrClose"),
        "".join('<child %s/>' % a(int=0 if t in FX_SCREENS else 1) for t in types)))
    for t in types:
        if t not in FX_SCREENS:
            continue
        element, roles = FX_SCREENS[t]
        title = "FX%d %s Screen" % (n, t)
        pg.add('<%s %s>%s</%s>' % (
            element, a(title=title, x=x, y=y, w=w, h=h, bg_color="C_PANEL", fg_color="C_ACCENT",
                       padding_x_ratio=0.06, padding_y_ratio=0.1, hide=0 if t == types[0] else 1),
            "".join('<multiple_params %s/>' % a(param="FX%d_%s" % (n, i if isinstance(i, str) else "Param%d" % i),
                                                title=r) for r, i in roles), element))
        pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
            a(title=title + " Converter", type="int", param="FX%d_Type" % n, dest=title, slot="OpenOrClose"),
            "".join('<child %s/>' % a(int=1 if u == t else 0) for u in types)))


def fx_labels(pg, n):
    """Converters that name effect slot n's controls after its type."""
    types = PARAMS["FX%d_Type" % n]["items"]
    for i, name in enumerate(("Param1", "Param2", "Param3", "Opt1")):
        children = "".join('<child %s/>' % a(string=FX_LABELS[t][i]) for t in types)
        pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
            a(title="FX%d %s Label Converter" % (n, name), type="string", param="FX%d_Type" % n,
              dest="FX%d_%s Label" % (n, name), slot="SetText"), children))


def osc(n, types):
    p = "Osc%d_" % n
    return [(p + "Type", "Type", 150), (p + "TuneModQuantize", "Tune Mod Quantize", 150), ("Pitch%d_Mod_On" % n, "Pitch Mod"),
            (p + "CoarseTune", "Coarse"), (p + "FineTune", "Fine"), None, (p + "Volume", "Volume"),
            (p + "Param1", "Param 1"), (p + "Param2", "Param 2"), (p + "Param3", "Param 3"),
            (p + "Opt1", "Option 1"), (p + "Opt2", "Option 2"), (p + "Opt3", "Option 3")]


# The user's own samples and wavetables for oscillator 1, beside its view:
# a file chosen is converted into the unit's format in the samples folder's
# imported folder and becomes the oscillator's sample or wavetable (sent to
# the unit when the link is up); "Send to unit" copies the oscillator's
# present one into the unit. Each pair shows while its type is chosen.
OSC1_CONTENT = (
    ("Sample", "sample-converter", "Osc1SamplePath", "User/Samples/Imported",
     ("Sample", "Grain Cloud", "Grain Hit", "Grain Frozen", "Grain Skan", "Grain Particle", "Grain Lick",
      "Grain Raster")),
    ("Wavetable", "wavetable-converter", "Osc1WavetablePath", "User/WT/Imported", ("Wavetable",)),
)
SOUND_FILES = "*.wav;*.aif;*.aiff;*.flac;*.ogg"


def osc1_content(pg, types):
    for kind, converter, param, folder, shown in OSC1_CONTENT:
        picker = "Osc1 %s Picker" % kind
        convert = "Osc1 %s Converter" % kind
        sender = "Osc1 %s Sender" % kind
        # The actions first: a connection names what is already built.
        pg.actions.append('<file-picker %s/>' % a(title=picker, win_title="Import a %s" % kind.lower(),
                                                   filter=SOUND_FILES, mode="open"))
        pg.actions.append('<%s %s/>' % (converter, a(title=convert, output_folder=folder, paramid=param)))
        pg.actions.append('<connect %s/>' % a(src=picker, signal="FilePicked", dest=convert, slot="Input"))
        pg.actions.append('<sendtohw %s/>' % a(title=sender, paramid=param))
        buttons = (("Osc1 Import %s" % kind, "Import...", 40, picker, "Open"),
                   ("Osc1 Send %s" % kind, "Send to unit", 74, sender, "SendCurrent"))
        for title, text, y, dest, slot in buttons:
            pg.add('<button %s/>' % a(title=title, x=524, y=y, w=66, h=26, text=text, fontsize=11,
                                      predefined_style="push"))
            pg.actions.append('<connect %s/>' % a(src=title, signal="MouseUpVoid", dest=dest, slot=slot))
            pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
                a(title=title + " Converter", type="int", param="Osc1_Type", dest=title, slot="OpenOrClose"),
                "".join('<child %s/>' % a(int=1 if t in shown else 0) for t in types)))


def page_oscillators():
    pg = Page("Oscillators", "page-oscillators.xml")
    # Where oscillator 1's wavetable view draws through OpenGL.
    view = (490, 118, 102, 100)
    pg.holes.append(view)
    pg.section("Oscillator 1", 4, 4, 594, 220, osc(1, 24))
    pg.section("Oscillator 2", 602, 4, 594, 220, osc(2, 30))
    type_labels(pg, 1)
    type_labels(pg, 2)
    # Oscillator 1's wavetable or sample, drawn from the sample memory beside
    # its options; each view is shown only while its type is chosen. Its
    # first option is the wavetable's position or the sample's start: the
    # view shows it, and a drag on the view (up and down over the wavetable,
    # sideways over the sample) moves it.
    views = (("Osc1 Wavetable View", "wt-frame-visualizer", 0,
              (("Osc1_Param1", "wt-pos"), ("Osc1_Param1", "wt-pos-cont")), ("Wavetable",)),
             ("Osc1 Sample View", "sample-granular-visualizer", 1,
              (("Osc1_Param1", "start-pos"), ("Osc1_Param1", "start-pos-cont")),
              ("Sample", "Grain Cloud", "Grain Hit", "Grain Frozen", "Grain Skan", "Grain Particle", "Grain Lick",
               "Grain Raster")))
    types = PARAMS["Osc1_Type"]["items"]
    # The section's panel where the views draw, shown while both are closed:
    # a painted layer covers the OpenGL views under it.
    x, y, w, h = view
    drawn = {t for _, _, _, _, shown in views for t in shown}
    pg.add('<label %s/>' % a(title="Osc1 View Backdrop", x=x, y=y, w=w, h=h, bg_color="C_PANEL", intercept_mouse=0))
    pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
        a(title="Osc1 View Backdrop Converter", type="int", param="Osc1_Type", dest="Osc1 View Backdrop",
          slot="OpenOrClose"),
        "".join('<child %s/>' % a(int=0 if t in drawn else 1) for t in types)))
    for title, element, slot, roles, shown in views:
        extra = {"curve_color": "C_ACCENT", "fill_color": "C_ACCENT_DARK"} if element == "wt-frame-visualizer" else {}
        x, y, w, h = view
        pg.add('<%s %s>%s</%s>' % (element, a(title=title, x=x, y=y, w=w, h=h, memory_index=0, listen_slot=slot,
                                               **extra),
                                    "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in roles), element))
        pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
            a(title=title + " Converter", type="int", param="Osc1_Type", dest=title, slot="OpenOrClose"),
            "".join('<child %s/>' % a(int=1 if t in shown else 0) for t in types)))
    osc1_content(pg, types)
    pg.section("Mixer and Glide", 4, 228, 594, 246, [
        ("Osc_Mixer_NonLinearity", "Non-Linearity"), ("Osc_Glide", "Glide"), ("Osc_BendRange", "Bend Range"),
        ("Osc_Freerun", "Free Run"), None, ("Osc_GlideMode", "Glide Mode", 170), ("Osc_Glide_Sync", "Glide Sync")])
    pg.section("Vibrato and Keyboard", 602, 228, 594, 246, [
        ("Vibrato_On", "Vibrato"), ("Vibrato_Depth", "Depth"), ("Vibrato_Rate", "Rate"),
        ("Vibrato_Amount_Global", "Amount"), None, ("Kbd_Src", "Kbd Source"), ("Voice_Pan", "Voice Pan")])
    return pg


def page_filter():
    pg = Page("Filter", "page-filter.xml")
    pg.holes.append((360, 28, 232, 130))
    pg.section("Filter and Amplifier", 4, 4, 594, 160, [
        ("Vcf_Type", "Type", 150), None, ("Vcf_Cutoff", "Cutoff"), ("Vcf_Resonance", "Resonance"),
        ("Vcf_EnvAmount", "Env Amount"), ("Vcf_FmAmount", "FM Amount"), ("Vca_Mod", "VCA Mod")])
    pg.section("Envelope", 4, 168, 594, 306, [
        ("Env_Attack", "Attack"), ("Env_Decay", "Decay"), ("Env_Sustain", "Sustain"), ("Env_Release", "Release"),
        None,
        ("Env_AttackCurve", "Attack Curve"), ("Env_DecayCurve", "Decay Curve"), ("Env_ReleaseCurve", "Release Curve"),
        None,
        ("VeloMod_VCA", "Velo > VCA"), ("VeloMod_Env", "Velo > Env"), ("VeloMod_Time", "Velo > Time"),
        ("VeloMod_EnvAmount", "Velo > Amount")])
    # The filter's response beside its knobs: cutoff and resonance move the
    # curve, the type switches its shape.
    pg.add('<filterscreen_multimode %s>%s</filterscreen_multimode>' % (
        a(title="Filter Response", x=360, y=28, w=232, h=130, mode="eLP24", slotModeOnly=1, fg_color="C_ACCENT"),
        "".join('<multiple_params %s/>' % a(param=p, title=t) for p, t in
                (("Vcf_Cutoff", "Cutoff"), ("Vcf_Resonance", "Resonance")))))
    modes = {"Low Pass": "eLP24", "Band Pass": "eBP24", "High Pass": "eHP24"}
    pg.actions.append('<discrete_param_converter %s>%s</discrete_param_converter>' % (
        a(title="Filter Response Mode Converter", type="string", param="Vcf_Type", dest="Filter Response",
          slot="SetMode"),
        "".join('<child %s/>' % a(string=modes[t]) for t in PARAMS["Vcf_Type"]["items"])))
    # The engine's own filter type follows the type chosen.
    pg.actions.append('<filter_type_param_converter %s>%s</filter_type_param_converter>' % (
        a(title="filter_type_param_converter"),
        "".join('<multiple_params %s/>' % a(param=p, title=t) for p, t in
                (("Vcf_Type", "VcfType"), ("Filter Type", "FilterType")))))
    # The envelope's shape, its points dragged to set the four stages. The
    # stage times run up to 20 s (attack) and 57 s (decay, release): placed by
    # their knob positions, not their times, an envelope of a few hundred
    # milliseconds per stage fills the graph instead of a spike at its left
    # edge; the sustain is held over a stretch of its own.
    roles = [("Env_Attack", "attack"), ("Env_Decay", "decay"), ("Env_Sustain", "sustain"), ("Env_Release", "release")]
    pg.section("Envelope Shape", 602, 168, 594, 306, [])
    pg.add('<adsrenvelope %s>%s</adsrenvelope>' % (
        a(title="Envelope Editor", x=612, y=194, w=574, h=270, point_size=12, bg_color="C_BG",
          fg_color="C_ACCENT", rounded_corners_size=4, linear_time=0, sustain_style="line", sustain_size=1),
        "".join('<multiple_params %s/>' % a(param=p, title=t) for p, t in roles)))
    pg.section("Cycling Envelope", 602, 4, 594, 160, [
        ("CycEnv_Mode", "Mode", 120), ("CycEnv_StageOrder", "Stage Order", 130), ("CycEnv_RetrigSrc", "Retrigger", 120),
        ("CycEnv_TempoSync", "Tempo Sync"), None,
        ("CycEnv_Rise", "Rise"), ("CycEnv_Fall", "Fall"), ("CycEnv_Hold", "Hold"), ("CycEnv_RiseCurve", "Rise Curve"),
        ("CycEnv_FallCurve", "Fall Curve")])
    # The cycling envelope's shape right of its knobs: the rise and the fall
    # with their curves, each point dragged to set its time.
    roles = [("CycEnv_Rise", "attack"), ("CycEnv_Fall", "decay"), ("CycEnv_RiseCurve", "att_curve"),
             ("CycEnv_FallCurve", "dec_curve")]
    pg.add('<adsrenvelope %s>%s</adsrenvelope>' % (
        a(title="Cycling Envelope Editor", x=952, y=72, w=236, h=84, point_size=10, bg_color="C_BG",
          fg_color="C_ACCENT", rounded_corners_size=4, line_thickness=2),
        "".join('<multiple_params %s/>' % a(param=p, title=t) for p, t in roles)))
    return pg


# The matrix's source rows in the engine's order: the cycling envelope, the
# envelope, the two LFOs, velocity or aftertouch, the controller (the mod
# wheel) and the keyboard.
MX_SOURCES = ["Cyc Env", "Envelope", "LFO 1", "LFO 2", "Velo/AT", "Wheel", "Keyboard"]
# The fixed columns: the oscillators' pitch, oscillator 1's first two type
# parameters and the filter's cutoff.
MX_FIXED = ["Pitch", "Osc1 P1", "Osc1 P2", "Cutoff"]
# The matrix as cells of one amount per source and destination: destination
# 0 is the pitch column, destination d > 0 item d of the columns'
# destinations; the other fixed columns stand for their items.
MX_CELL_DESTS = ["Pitch"] + PARAMS["GUI_Mx_ColId_0"]["items"][1:]
MX_FIXED_DESTS = [0] + [MX_CELL_DESTS.index(MX_DEST_ITEMS[n]) for n in ("Osc1_Param1", "Osc1_Param2", "Vcf_Cutoff")]
QUICK_EDIT = "Matrix Quick Edit"
# The sources' colours in the quick edit, one per row.
MX_SOURCE_COLOURS = ["FFE8A33D", "FFB58CFF", "FF3DC8E8", "FF4FD67A", "FFE86A6A", "FFE8D24F", "FF8FA3B8"]


def page_modulation():
    pg = Page("Modulation", "page-modulation.xml")
    pg.holes += [(12, 206, 280, 44), (312, 206, 280, 44)]
    # The matrix's cells, kept equal to its amounts, before anything that
    # reads them.
    pg.add('<qrv_matrix_cells %s>%s</qrv_matrix_cells>' % (
        a(title="Matrix Cells", x=0, y=0, w=1, h=1, nb_src=len(MX_SOURCES), nb_dest=len(MX_CELL_DESTS), nb_columns=9,
          fixed_dests=",".join(str(d) for d in MX_FIXED_DESTS)),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in (
            ("Mx_Cell_0", "first-cell"), ("Mx_Dot_0", "first-fixed-amount"), ("Mx_AssignDot_0", "first-assign-amount"),
            ("GUI_Mx_ColId_0", "first-column")))))
    # The LFO rates start below one hertz.
    pg.precision.update({"LFO1_Rate": 2, "LFO2_Rate": 2})
    # The knobs of this page that a matrix source can be dropped on.
    for name in ("LFO1_Rate", "LFO2_Rate", "MxDst_LFO1_Amp", "MxDst_LFO2_Amp", "MxDst_CycEnv_Amp", "Macro1_Value",
                 "Macro2_Value"):
        pg.drops[name] = MX_CELL_DESTS.index(MX_DEST_ITEMS[name])
    for n in (1, 2):
        p = "LFO%d_" % n
        pg.section("LFO %d" % n, 4 + (n - 1) * 300, 4, 296, 250, [
            (p + "Wave", "Wave", 136), (p + "Retrig", "Retrigger", 136), None,
            (p + "Rate", "Rate"), (p + "RateSync", "Sync Rate", 88), (p + "SyncEn", "Sync"), None,
            (p + "RateType", "Rate Type", 120), (p + "SyncFilter", "Sync Filter", 88), (p + "Loop", "Loop")])
        # The LFO's shape under its controls, with the phase and value the
        # engine reports, drawn at the LFO's amplitude: the matrix
        # destination that scales what the LFO gives the matrix, which a
        # vertical drag on the screen changes.
        pg.add('<quirvel_lfoscreen %s>%s</quirvel_lfoscreen>' % (
            a(title="LFO %d Shape" % n, x=12 + (n - 1) * 300, y=206, w=280, h=44, line_thickness=2,
              fg_color="C_ACCENT", border_color="C_DIM"),
            "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in
                    ((p + "Wave", "Shape"), ("LFO%dPhase" % n, "PhaseFeedback"), ("LFO%dValue" % n, "ValueFeedback"),
                     ("MxDst_LFO%d_Amp" % n, "AmplitudeControl")))))
        # The rate type, and the sync switch and sync filter beside it, kept
        # in step both ways; the synced rate follows the filter's shorter
        # list. The engine reports no synced rate, so the two feedback
        # roles are left out.
        pg.actions.append('<lfo_sync_converter %s>%s</lfo_sync_converter>' % (
            a(title="LFO %d Sync Converter" % n),
            "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in (
                (p + "RateType", "RateType"), (p + "RateSync", "RateSyncedAll"),
                (p + "RateSyncedSpecific", "RateSyncedSpecific"), (p + "SyncEn", "FreeSync"),
                (p + "SyncFilter", "SyncFilter")))))
    pg.section("Shapers", 604, 328, 592, 146, [
        ("Shp1_Rate", "Shp1 Rate"), ("Shp1_Length", "Shp1 Length", "knob"), ("Shp2_Rate", "Shp2 Rate"),
        ("Shp2_Length", "Shp2 Length", "knob"), ("MxDst_LFO1_Amp", "LFO1 Amp"), ("MxDst_LFO2_Amp", "LFO2 Amp"),
        ("MxDst_CycEnv_Amp", "CycEnv Amp")])
    # Each shaper's steps, drawn on its grid of "Length" columns: a drag
    # draws a step in the wave shape and tension chosen.
    for n in (1, 2):
        p = "Shp%d_" % n
        roles = ((p + "Step_En_0", "Step0Enable"), (p + "Step_Slope_0", "Step0Slope"),
                 (p + "Step_Amp_0", "Step0Amplitude"), (p + "Step_Curve_0", "Step0Curve"),
                 (p + "Length", "NbGridSteps"), (p + "WaveShape", "WaveShape"), (p + "WaveTension", "WaveTension"),
                 (p + "HoveredStep", "HoveredStep"))
        params = "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in roles)
        # A thin bar above the steps: a press erases the step under it, a
        # drag leftwards every step passed, and a drag from a step's right
        # edge ties or frees the columns passed.
        pg.add('<lfo-shaper %s>%s</lfo-shaper>' % (
            a(title="Shaper %d Steps Bar" % n, x=612 + (n - 1) * 290, y=434, w=282, h=8, mode_top_bar=1,
              steps_line_color="C_DIM", bg_dark="C_BG", bg_light="C_TRACK", bg_hovered="C_PANEL"), params))
        pg.add('<lfo-shaper %s>%s</lfo-shaper>' % (
            a(title="Shaper %d Steps" % n, x=612 + (n - 1) * 290, y=444, w=282, h=28, segments_color="C_ACCENT",
              segments_inactive_color="C_DIM", steps_line_color="C_DIM", bg_dark="C_BG", bg_light="C_TRACK",
              bg_hovered="C_PANEL", segments_glow=0), params))
    pg.section("Matrix Macros and Controllers", 4, 258, 596, 216, [
        ("Macro1_Value", "Macro 1"), ("Macro1_Amount_0", "M1 > 1"), ("Macro1_Amount_1", "M1 > 2"),
        ("Macro1_Amount_2", "M1 > 3"), ("Macro1_Amount_Last", "M1 > 4"),
        ("MxCtrl_Amount_0", "Ctrl 1"), ("MxCtrl_Amount_1", "Ctrl 2"), ("MxCtrl_Amount_2", "Ctrl 3"), None,
        ("Macro2_Value", "Macro 2"), ("Macro2_Amount_0", "M2 > 1"), ("Macro2_Amount_1", "M2 > 2"),
        ("Macro2_Amount_2", "M2 > 3"), ("Macro2_Amount_Last", "M2 > 4"),
        ("MxCtrl_Amount_3", "Ctrl 4"), ("MxCtrl_Amount_Last", "Ctrl 5"), ("Mx_VeloAt", "Velo / AT", 68)])
    # The matrix: seven source rows, four fixed columns and nine assignable ones.
    x0, y0 = 604, 4
    pg.add('<label %s/>' % a(title="Modulation Section Matrix", x=x0, y=y0, w=592, h=320, predefined_style="section"))
    pg.add('<label %s/>' % a(title="Modulation Heading Matrix", x=x0 + 8, y=y0 + 2, w=400, h=18, text="MATRIX",
                              predefined_style="heading"))
    gx, gy = x0 + 80, y0 + 64
    step = DOT + 8
    for c, col in enumerate(MX_FIXED):
        pg.add('<label %s/>' % a(title="Matrix Column %s" % col, x=gx + c * step - 4, y=gy - 34, w=step, h=30,
                                  text=col, predefined_style="matrix-column"))
    for c in range(9):
        cx = gx + (4 + c) * step + 10
        # The column's destination, picked from its menu (right click) or,
        # after a left click, from the buttons shown over the controls of
        # every page; the other columns' destinations follow it, so that none
        # is taken twice. Its menu opens under the column's name.
        own = "GUI_Mx_ColId_%d" % c
        others = ["GUI_Mx_ColId_%d" % k for k in range(9) if k != c]
        pg.add('<qrv_dest_chooser %s>%s%s</qrv_dest_chooser>' % (
            a(title="Matrix Assign Column %d" % (c + 1), header_name="Assign Column %d" % (c + 1), x=cx - 4,
              y=gy - 34, w=step, h=30, allow_doubles=0, text_color="C_TEXT", text_color_active="C_ACCENT", fontsize=9),
            "".join('<multiple_params %s/>' % a(param=q) for q in [own] + others), DEST_MARK))
        pg.bound.append(own)
    # The rows' sources: a click shows a source's routes in the panel right
    # of the matrix, a drag onto a knob of this page modulates that knob.
    pg.add('<draggable_modulation_container %s>%s</draggable_modulation_container>' % (
        a(title="Matrix Sources", x=x0 + 4, y=gy, w=74, h=7 * step),
        "".join('<modulation_drag_source %s/>' % a(
            title="Matrix Row %s" % src, source_index=r, x=4, y=r * step, w=70, h=DOT, text=src,
            predefined_style="matrix-source") for r, src in enumerate(MX_SOURCES))))
    # The routes of the first source once the cells hold the matrix; a
    # click on a source, or the start of its drag, shows its routes under
    # its name.
    pg.actions.append('<connect %s/>' % a(src="Matrix Cells", signal="Synced", dest="Matrix Routes",
                                           slot="SetSourceIndex(0)"))
    for r, src in enumerate(MX_SOURCES):
        for signal in ("MouseUpVoid", "StartDragging"):
            pg.actions.append('<connect %s/>' % a(src="Matrix Row %s" % src, signal=signal, dest="Matrix Routes",
                                                   slot="SetSourceIndex(%d)" % r))
            pg.actions.append('<connect %s/>' % a(src="Matrix Row %s" % src, signal=signal,
                                                   dest="Matrix Routes Heading", slot="SetText('%s')" % src))
    for r, src in enumerate(MX_SOURCES):
        ry = gy + r * step
        for c in range(4):
            i = r * 4 + c
            name = "Mx_Dot_%s" % ("Last" if i == 27 else i)
            pg.bound.append(name)
            pg.add('<template:dot %s/>' % a(QP=name, QX=gx + c * step, QY=ry))
            pg.dest(name, gx + c * step, ry, DOT, DOT)
        for c in range(9):
            i = r * 9 + c
            name = "Mx_AssignDot_%s" % ("Last" if i == 62 else i)
            pg.bound.append(name)
            pg.add('<template:dot %s/>' % a(QP=name, QX=gx + (4 + c) * step + 10, QY=ry))
            pg.dest(name, gx + (4 + c) * step + 10, ry, DOT, DOT)
    pg.add('<label %s/>' % a(title="Matrix Hint", x=x0 + 8, y=gy + 7 * step + 8, w=576, h=18,
                              text="Drag a dot to set an amount; drag a source onto a knob to modulate it.",
                              predefined_style="hint"))
    # The routes of the source last clicked, one row per destination it
    # modulates: its name, its amount and a button that clears it.
    px, py, pw = gx + 13 * step + 14, gy - 34, 1196 - 6 - (gx + 13 * step + 14)
    # Headed as the matrix is, beside it: what the shown source modulates.
    pg.add('<label %s/>' % a(title="Modulation Heading Routes", x=px, y=y0 + 2, w=pw, h=18, text="ROUTES",
                              predefined_style="heading"))
    pg.add('<label %s/>' % a(title="Matrix Routes Heading", x=px, y=py, w=pw, h=14, text=MX_SOURCES[0],
                              predefined_style="control-label-left", text_color="C_ACCENT"))
    # A flex container measures its rows in units of the largest size (150 %):
    # a row 38 high at 100 % is 57 high here, and its parts' heights follow.
    u = 1.5
    row = ('<smartcomponent %s><ibutton %s/><label %s/>'
           '<softknob %s/><button %s/></smartcomponent>') % (
        a(title="Matrix Routes Dest Container", x=0, y=0, w=pw, h=38 * u),
        # The matrix has no switch per cell: the panel's on/off part is a
        # point that shows nothing.
        a(title="Matrix Routes Dest OnOff", x=0, y=0, w=1, h=1 * u, intercept_mouse=0),
        a(title="Matrix Routes Dest Name", x=0, y=0, w=pw, h=14 * u, text_color="C_TEXT", fontsize=12, text_justify=33,
          intercept_mouse=0),
        a(title="Matrix Routes Dest Amount", param="Mx_Cell_0", x=0, y=14 * u, w=24, h=24 * u, predefined_style="dot"),
        a(title="Matrix Routes Dest Clear", x=pw - 22, y=18 * u, w=20, h=18 * u, text="x", predefined_style="push",
          fontsize=14))
    pg.add('<source-panel %s>%s%s</source-panel>' % (
        # Its height is the room for its rows; it takes that of its rows.
        a(title="Matrix Routes", x=px, y=py + 16, w=pw, h=gy + 7 * step - py - 16, source_index=0, nb_dest=len(MX_CELL_DESTS),
          nb_src=len(MX_SOURCES), source_editor_name=QUICK_EDIT),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in (
            ("Mx_Cell_0", "first-amount"), ("Mx_Cell_Dests", "dest-names"), ("PresetLoading", "preset-loading"),
            ("Mx_Cell_0", "__internal-param-getter__"))), row))
    # The quick edit beside a knob a source is dragged onto or that the
    # pointer rests on: one amount per source that modulates it. Its sizes
    # are in units of the largest size (150 %): knobs 36 high at 100 %.
    knobs = "".join('<softknob %s/>' % a(title="%s Amount %d" % (QUICK_EDIT, n), param="Mx_Cell_0", x=0, y=0, w=36,
                                          h=36, predefined_style="dot") for n in range(1, len(MX_SOURCES) + 1))
    pg.add('<source-editor-with-matrix %s><multiple_params %s/><smartcomponent %s>%s</smartcomponent>'
           '</source-editor-with-matrix>' % (
               a(title=QUICK_EDIT, x=0, y=0, w=200, h=60, nb_src=len(MX_SOURCES), nb_dest=len(MX_CELL_DESTS),
                 src_colors=",".join(MX_SOURCE_COLOURS), src_tooltips=",".join(MX_SOURCES), knob_size=54,
                 space_between_knobs=9, margin=9, bg_margin=9, max_knob_per_row=4, fade_in_ms=80, fade_out_ms=120),
               a(param="Mx_Cell_0", title="first-amount"),
               a(title=QUICK_EDIT + " Background", x=0, y=0, w=200, h=60, bg_color="C_PANEL", border_color="C_EDGE",
                 border_thickness=1, rounded_corners_size=6),
               knobs))
    return pg


def page_sequencer():
    pg = Page("Sequencer", "page-sequencer.xml")
    pg.section("Sequencer", 4, 4, 594, 200, [
        ("Seq_Mode", "Mode", 120), ("Seq_TimeDiv", "Division", 100), None,
        ("Tempo", "Tempo"), ("Seq_Gate", "Gate"), ("Seq_Swing", "Swing"), ("Seq_Length", "Length", "knob"),
        ("Spice", "Spice")])
    pg.section("Arpeggiator", 602, 4, 594, 200, [
        ("Arp_Mode", "Mode", 120), ("Arp_Repeat", "Repeat"), ("Arp_Ratchet", "Ratchet"), ("Arp_Rand_Oct", "Rand Oct"),
        ("Arp_Mutate", "Mutate"), None, ("Arp_Oct", "Octaves"), ("Arp_Patt_Length", "Pattern Length", "knob")])
    # The sequencer's four modulation lanes, one slider per step and lane,
    # with the playing position.
    rx, ry, rw, rh = 744, 88, 448, 112
    pg.add('<label %s/>' % a(title="Modulation Lanes Label", x=rx, y=ry - 16, w=rw, h=14, text="Modulation Lanes",
                              predefined_style="control-label-left"))
    fixed = (("Seq_IsRunning", "IsRunning"), ("Seq_CurentStep", "PositionPointerCurrentStep"),
             ("Seq_CurentPositionInStep", "PositionPointerInStep"), ("Seq_Length", "TrackLength"),
             ("Seq_Mode", "OnOff"))
    sliders = []
    column, lane_h = rw // 64, rh // 4
    for step in range(64):
        for lane in range(4):
            q = "Mod_S%d_I%d" % (step, lane)
            sliders.append('<softbar %s/>' % a(title="Modulation Lanes_Slider_S%d_I%d" % (step, lane), param=q,
                                                x=step * column, y=lane * lane_h, w=column, h=lane_h - 2,
                                                fg_color="C_ACCENT"))
    pg.add('<quirvel_modulationroll %s>%s%s</quirvel_modulationroll>' % (
        a(title="Modulation Lanes", x=rx, y=ry, w=rw, h=rh),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in fixed), "".join(sliders)))
    # The lower half shows one of two views, picked with the buttons under
    # the sequencer's knobs: the transport and the chord (first), or the
    # steps' notes.
    pg.add('<label %s/>' % a(title="Sequencer View Label", x=358, y=158, w=232, h=14, text="Lower View",
                              predefined_style="control-label-left"))
    for i, (tab, text) in enumerate((("Sequencer Tab Chord", "Chord & Transport"), ("Sequencer Tab Steps", "Steps"))):
        pg.add('<button %s/>' % a(title=tab, x=358 + i * 118, y=174, w=114, h=24, text=text, predefined_style="tab"))
    pg.add('<label %s>' % a(title="Sequencer Chord View", x=0, y=0, w=PAGE_W, h=PAGE_H, intercept_mouse=0,
                             allow_click_on_children=1))
    pg.section("Transport and Lanes", 4, 208, 400, 266, [
        ("Seq_Record", "Record", "button"), ("Seq_Record_Overdub", "Overdub", "button"),
        ("Seq_KeyPlayback", "Key Play", "button"), ("Seq_AutoPlay", "Auto Play", "button"),
        ("Seq_LaunchDice", "Dice", "button"), None,
        ("Seq_Autom_Smooth_0", "Smooth 1"), ("Seq_Autom_Smooth_1", "Smooth 2"), ("Seq_Autom_Smooth_2", "Smooth 3"),
        ("Seq_Autom_Smooth_Last", "Smooth 4"), None, ("Seq_Transpose", "Transpose"), ("Dice_Seed", "Dice Seed")])
    pg.section("Keyboard and Chord", 408, 208, 788, 266, [
        ("Kbd_Scale", "Scale", 120), ("Kbd_Root", "Root", 64), ("Kbd_Chord_En", "Chord"), ("Kbd_Chord_Length", "Notes"),
        ("Kbd_Chord_Strum", "Strum"), ("Kbd_Chord_VelNotes", "Velo Notes")]
        + [("Kbd_Chord_Offset_%s" % ("Last" if i == 7 else i), "Note %d" % (i + 1), "knob") for i in range(8)])
    # The chord played from each key: its notes on a one-octave keyboard.
    chord = [("Kbd_Chord_Offset_%d" % i, "ChordOffset_%d" % i) for i in range(7)]
    chord += [("Chord_Octave_Selected", "Chord_Octave_Selected"), ("Kbd_Chord_Length", "Chord_Length")]
    pg.add('<quirvelchord %s>%s</quirvelchord>' % (
        a(title="Chord Editor", x=712, y=322, w=300, h=84, keys_color="C_TEXT", root_key_color="C_ACCENT",
          octaves_active_color="C_ACCENT", octaves_inactive_color="C_DIM"),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in chord)))
    # The octave the chord editor shows, one button per octave; the chord
    # editor colours the buttons of the other octaves that hold its notes.
    pg.add('<label %s/>' % a(title="Chord Octave Label", x=904, y=410, w=286, h=14, text="Chord Octave",
                              predefined_style="control-label-left"))
    for i, k in enumerate(range(-5, 6)):
        pg.add('<buttoncontrolled %s/>' % a(
            title="Octave_%d" % k, param="Chord_Octave_Selected", x=904 + i * 26, y=430, w=24, h=22,
            text="%+d" % k if k else "0", state_on_discrete_value=k + 5, state_off_discrete_value=k + 5,
            predefined_style="push", fontsize=10))
    # The user scale: one switch per note of the octave.
    notes = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
    pg.add('<label %s/>' % a(title="User Scale Label", x=414, y=410, w=200, h=14, text="User Scale",
                              predefined_style="control-label-left"))
    for i, note in enumerate(notes):
        name = "Kbd_User_Scale_Note_%s" % ("Last" if i == 11 else i)
        pg.bound.append(name)
        pg.add('<template:button %s/>' % a(QP=name, QL=note, QX=414 + i * 40, QY=414, QW=38))
    pg.add('</label>')
    sequencer_steps(pg)
    pg.actions.append('<tabbed_group title="Sequencer Views"><controller control="Sequencer Tab Chord" '
                      'component="Sequencer Chord View"/><controller control="Sequencer Tab Steps" '
                      'component="Sequencer Steps View"/><default idx="0"/></tabbed_group>')
    return pg


# The steps' notes: 64 steps of six notes each, every note a pitch, a length
# in half steps and a velocity, and each step on while it holds a note.
STEPS, NOTES = 64, 6
STEP_W, ROW_H = 16, 8


def step_roles(roll):
    """The parameters a roll of the steps binds, by the role each plays."""
    roles = [("Seq_IsRunning", "IsRunning"), ("Seq_CurentStep", "PositionPointerCurrentStep"),
             ("Seq_CurentPositionInStep", "PositionPointerInStep")]
    for engine, role in (("Pitch", "Pitch"), ("Length", "Length"), ("Velo", "Velocity")):
        roles += [("%s_S%d_I%d" % (engine, s, n), "%s_S%d_I%d" % (role, s, n))
                  for s in range(STEPS) for n in range(NOTES)]
    roles += [("StepState_S%d" % s, "StepState_S%d" % s) for s in range(STEPS)]
    roles += [("Seq_Length", "TrackLength"), ("Seq_Mode", "OnOff")]
    for q, _ in roles:
        if q not in PARAMS:
            raise SystemExit("no parameter " + q)
        roll.bound.append(q)
    return "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in roles)


def sequencer_steps(pg):
    """The rezir roll of the steps, a keyboard beside it, both scrolled
    together over the 128 pitches, and the notes' velocities under it."""
    x0, y0, w0, h0 = 4, 208, 1192, 266
    roll_w, roll_h = STEPS * STEP_W, 128 * ROW_H
    ruler_w = 40
    view_h = 170
    pg.add('<label %s>' % a(title="Sequencer Steps View", x=0, y=0, w=PAGE_W, h=PAGE_H, intercept_mouse=0,
                             allow_click_on_children=1))
    pg.add('<label %s/>' % a(title="Sequencer Section Steps", x=x0, y=y0, w=w0, h=h0, predefined_style="section"))
    pg.add('<label %s/>' % a(title="Sequencer Heading Steps", x=x0 + 8, y=y0 + 2, w=600, h=18,
                              text="STEPS", predefined_style="heading"))
    pg.add('<label %s/>' % a(title="Steps Hint", x=x0 + 8 + ruler_w + 380, y=y0 + 2, w=roll_w - 380, h=18,
                              text="Click to add a note, right click to remove it, drag its edges to resize it.",
                              predefined_style="hint"))
    roles = step_roles(pg)
    # The middle octaves in view at first: the rows from G4 down.
    top = (127 - 79) * ROW_H
    roll = '<pianoroll %s>%s</pianoroll>' % (a(
        title="Steps Roll", param_type="float", x=ruler_w, y=0, w=roll_w, h=roll_h, rows_count=128,
        steps_count=STEPS, max_steps_per_column=NOTES, length_in_half_steps=1, new_step_length=1,
        show_param2_as_velocity=1, param2_default_val=0.8, enable_del_key=1, color_key_rows=1,
        color_key_rows_offset=4, bg_dark="C_BG", bg_light="C_PANEL", lines_color="C_EDGE", steps_color="C_ACCENT",
        edited_note_color="C_TEXT_BRIGHT", track_length_color="C_TEXT", playback_line_color="C_VALUE",
        col_inactive_color="90101014"), roles)
    ruler = '<pianoruler %s/>' % a(title="Steps Keyboard", x=0, y=0, w=ruler_w, h=roll_h, zoomable_comp="Steps View",
                                   nb_notes=128, max_zoom=1, white_keys_color="C_TEXT", black_keys_color="C_BG",
                                   text_color="C_DIM", border_color="C_EDGE", fontsize=9)
    pg.add('<zoomablecomponent %s attached_comp="Steps Content"><label %s>%s%s</label></zoomablecomponent>' % (
        a(title="Steps View", x=x0 + 8, y=y0 + 22, w=ruler_w + roll_w + 10, h=view_h, zooming=0, scroll_x_on_drag=0, show_scrollbar="vertical", v_scrollbar_autohide=0, scrollbar_width=10,
          scrollbar_color="C_DIM", scrollbar_bg_color="C_TRACK", default_scroll_y=top, use_keyboard=0),
        a(title="Steps Content", x=0, y=0, w=ruler_w + roll_w, h=roll_h, check_bounds=0), ruler, roll))
    # The velocity lane: one fader per note, as wide as the note is long,
    # shown while its note is.
    lane_y, lane_h = y0 + 22 + view_h + 6, h0 - 22 - view_h - 12
    pg.add('<label %s/>' % a(title="Steps Velocity Label", x=x0 + 8, y=lane_y, w=ruler_w - 2, h=lane_h,
                              text="Velo", predefined_style="control-label"))
    faders = "".join('<slider %s/>' % a(
        title="Steps Velocity_Slider_S%d_I%d" % (s, n), param="Velo_S%d_I%d" % (s, n), type="fader",
        x=s * STEP_W, y=0, w=STEP_W, h=lane_h, fader_size=4, fader_color="C_ACCENT", bg_color="00000000")
        for s in range(STEPS) for n in range(NOTES))
    pg.add('<velocityroll %s>%s%s</velocityroll>' % (a(
        title="Steps Velocity", x=x0 + 8 + ruler_w, y=lane_y, w=roll_w, h=lane_h, steps_count=STEPS,
        max_steps_per_column=NOTES, length_in_half_steps=1, bg_dark="C_BG", bg_light="C_PANEL",
        lines_color="00000000", steps_color="C_ACCENT", edited_note_color="C_TEXT_BRIGHT",
        track_length_color="C_TEXT", playback_line_color="C_VALUE", col_inactive_color="90101014"),
        step_roles(pg), faders))
    # The sequence, dragged out of the editor as a MIDI file while held.
    ex = x0 + 8 + ruler_w + roll_w + 14
    pg.add('<label %s/>' % a(title="Sequence Export Label", x=ex, y=y0 + 22, w=x0 + w0 - 8 - ex, h=14,
                              text="Sequence", predefined_style="control-label-left"))
    pg.add('<sequence-exporter %s export-file-prefix="QuirvelSequence">%s</sequence-exporter>' % (
        a(title="Sequence Export", x=ex, y=y0 + 38, w=x0 + w0 - 8 - ex, h=40, text="Drag MIDI",
          predefined_style="push", text_color_hover="C_TEXT_BRIGHT"),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in
                (("SeqExportRequest", "export-sequence"), ("SeqExportData", "exported-sequence-param-data")))))
    pg.add('<label %s/>' % a(title="Sequence Export Hint", x=ex, y=y0 + 82, w=x0 + w0 - 8 - ex, h=44,
                              text="Hold and drag into a track.", predefined_style="hint", text_multiline=1))
    pg.add('</label>')


def page_effects():
    pg = Page("Effects", "page-effects.xml")
    # Where each slot's type screen draws through OpenGL, right of its knobs.
    screens = [(4 + (n - 1) * 398 + 232, 30, 156, 216) for n in (1, 2, 3)]
    pg.holes += screens
    for n in (1, 2, 3):
        p = "FX%d_" % n
        # No effect type takes a slot's Opt2 or Opt3: the engine keeps them
        # with the preset and nothing more.
        pg.hidden |= {p + "Opt2", p + "Opt3"}
        pg.section("Effect %d" % n, 4 + (n - 1) * 398, 4, 394, 250, [
            (p + "Enable", "On"), (p + "Type", "Type", 150), None,
            (p + "Param1", "Param 1"), (p + "Param2", "Param 2"), (p + "Param3", "Param 3"), None,
            (p + "Opt1", "Option 1"), (p + "Opt2", "Option 2"), (p + "Opt3", "Option 3")])
        fx_labels(pg, n)
        fx_type_values(pg, n)
        fx_screens(pg, n, screens[n - 1])
    # Delay, Reverb and Multi Comp run in one slot at a time: the type a slot
    # holds is greyed in the other slots' menus.
    pg.actions.append('<qrv_fx_type_forcer %s>%s</qrv_fx_type_forcer>' % (
        a(title="FX Type Exclusivity"),
        "".join('<multiple_params %s/>' % a(param="FX%d_Type" % n, title="Fx%dType" % n) for n in (1, 2, 3))))
    for n in (1, 2, 3):
        pg.actions.append('<connect %s/>' % a(src="FX Type Exclusivity", signal="Fx%dSetDisabled" % n,
                                              dest="FX%d_Type Menu" % n, slot="SetItemDisabled"))
    pg.section("Routing and Output", 4, 258, 594, 130, [
        ("Delay_Routing", "Delay"), ("Reverb_Routing", "Reverb"), ("Stereo_Distrib", "Stereo Dist"),
        ("Preset_Volume", "Preset Vol"), ("Voice_Spread", "Voice Spread")])
    # The output's level, left and right, each meter on its track, and beside
    # them one period of oscillator 1 (the engine's oscilloscope signal, at
    # oscillator 1's frequency) under a heading of its own.
    scope = (700, 282, 488, 184)
    pg.holes.append(scope)
    pg.section("Output", 602, 258, 88, 216, [])
    pg.section("Oscillator 1", 692, 258, 504, 216, [])
    x, y, w, h = scope
    pg.add('<QuirvelOscilloscope %s>%s</QuirvelOscilloscope>' % (
        a(title="Oscillator 1 Oscilloscope", x=x, y=y, w=w, h=h, line_color="C_ACCENT", thickness=2),
        "".join('<multiple_params %s/>' % a(param=q, title=t) for q, t in
                (("OscopeFreqOSC1", "Frequencies"), ("Oscope_Stream", "Stream")))))
    for i, side in enumerate(("Left", "Right")):
        pg.add('<label %s/>' % a(title="Output Meter %s Label" % side, x=612 + i * 40, y=282, w=36, h=14,
                                  text=side[0], predefined_style="control-label"))
        pg.add('<label %s/>' % a(title="Output Meter %s Track" % side, x=620 + i * 40, y=298, w=20, h=166,
                                  bg_color="C_TRACK", rounded_corners_size=3, intercept_mouse=0))
        pg.add('<vumeter %s/>' % a(title="Output Meter %s" % side, param="VU_Level%s" % side, x=620 + i * 40, y=298,
                                    w=20, h=166, fg_color="C_ACCENT", bg_color="C_TRACK"))
    return pg


def page_settings():
    pg = Page("Settings", "page-settings.xml")
    pg.section("Voice", 4, 4, 400, 240, [
        ("Gen_NoteMode", "Note Mode", 120), ("Gen_UnisonMode", "Unison Mode", 120), ("Gen_UnisonOn", "Unison"), None,
        ("Gen_RetrigMode", "Retrig"), ("Gen_LegatoMode", "Legato"), ("Gen_UnisonCount", "Count"),
        ("Gen_UnisonSpread", "Spread"), ("Gen_PolyAlloc", "Alloc", 120), ("Gen_PolySteal", "Steal", 120),
        ("Kbd_Octave", "Octave")])
    pg.section("MIDI", 408, 4, 394, 240, [
        ("Midi_Chan_In", "Chan In", 64), ("Midi_Chan_Out", "Chan Out", 64), ("Midi_Src", "Source", 88),
        ("Midi_Dest", "Dest", 88), ("ArpSeq_Out", "Arp/Seq Out"), None, ("Local_Control", "Local"), ("Knob_Sends_CC", "Knobs CC"),
        ("MidiDinThru", "DIN Thru"), ("Program_Change", "Prog Chg"), ("Transport_Send", "Trans Send")])
    pg.section("Clock", 806, 4, 390, 240, [
        ("Clock_Source", "Source", 88), ("Clock_In_Type", "In Type", 80), ("Clock_Out_Type", "Out Type", 80),
        ("Global_Tempo", "Tempo", 80), None, ("Master_Tune", "Tune"), ("Clocks_Send", "Clk Send"),
        ("Transport_Receive", "Trans Rcv"), ("Metro_PreCount", "Pre-Count"), ("Metronome_Level", "Metro Lvl", 80)])
    pg.section("Keyboard and Unit", 4, 248, 1192, 226, [
        ("VelocityCurve", "Velo Curve", 80),
        ("AftCurve", "AT Curve", 80), ("AftertouchStartSens", "AT Start", 80), ("AftertouchEndSens", "AT End", 80),
        ("Sustain_Polarity", "Sus Polarity"), ("Stereo_To_Mono", "Mono Out"), ("AudioInput_Type", "Input Type"),
        ("AudioInput_Gain", "Input Gain"), ("PotMode", "Pot Mode", 80), ("Panel_Mode", "Panel Mode"),
        ("Led_Intensity", "LEDs"), ("TouchButton_Sensitivity", "Touch Sens", 80), ("Click_To_Load", "Click Load"),
        ("SDNamePreserve", "Keep Names"), ("HW_UI", "Unit UI", 80), None,
        ("Kbd_Global_Scale", "Scale", 120), ("Kbd_Global_Root", "Root", 64), ("Sync Mode", "Sync Mode", 120),
        ("GUI Size", "Editor Size", 100)])
    # MIDI learn: the controller whose configuration applies, and the list of
    # the current configuration's assignments (channel, CC, parameter and
    # range, edited in place); "Learn" switches MIDI learn on, the parameter
    # button picks the parameter the next controller moved is given to. The
    # toolbar's MIDI menu hides the list while the unit itself is the
    # controller (the connection is in the editor's main file).
    pg.add('<label %s/>' % a(title="Settings MIDI Controller Label", x=414, y=122, w=64, h=22, text="Controller",
                              predefined_style="control-label-left"))
    pg.add('<combobox %s/>' % a(title="Midi_Settings_Select_MidiController", param="MIDI Controller", x=480, y=122,
                                 w=316, h=22, predefined_style="menu"))
    pg.add('<label %s>%s</label>' % (
        a(title="Settings MIDI Assignments", x=412, y=148, w=386, h=94, intercept_mouse=0),
        "".join([
            '<button %s/>' % a(title="Settings MIDI Learn Button", param="MIDI Assign", x=2, y=0, w=90, h=22,
                               text="Learn", predefined_style="push"),
            '<button %s/>' % a(title="Midi Assign From List", x=96, y=0, w=120, h=22, text="Pick parameter...",
                               predefined_style="push", monostable=1),
            '<midiassignmentresultlistheader %s/>' % a(title="Settings MIDI Assign Header", x=2, y=26, w=382, h=20,
                                                       **MIDI_LIST_LOOK),
            result_frame("Settings MIDI Assign Frame", 2, 46, 382, 46, "midiassignmentresultlist",
                         title="Settings MIDI Assign List", slider_margin=4, slider_empty_color="C_TRACK",
                         slider_fill_color="C_ACCENT_DARK", slider_border_color="C_EDGE", slider_border_thickness=1,
                         slider_text_color="C_VALUE", slider_background_transparency=0.5, **MIDI_LIST_LOOK),
        ])))
    # The unit's firmware: the update panel, in the popup that its button
    # opens (and that comes up by itself when the unit needs an update or an
    # update runs), shows the installed and the latest version, offers the
    # update from the update service or from a file, and shows the steps of
    # an update; in a plug-in host it says where updates run.
    pg.add('<label %s/>' % a(title="Settings Heading Firmware", x=420, y=384, w=300, h=18, text="FIRMWARE",
                              predefined_style="heading"))
    pg.add('<button %s/>' % a(title="Firmware Update Open Button", x=420, y=406, w=210, h=26,
                              text="Firmware update...", predefined_style="push", monostable=1))
    firmware = [
        '<label %s/>' % a(title="Upgrade FW Window Title", x=0, y=0, w=150, h=22, text="FIRMWARE UPDATE",
                          predefined_style="control-label-left"),
        '<label %s/>' % a(title="Firmware Version Textbox", x=150, y=0, w=140, h=22, predefined_style="value-line"),
        '<label %s/>' % a(title="Firmware Latest Textbox", x=290, y=0, w=140, h=22, predefined_style="value-line"),
        '<button %s/>' % a(title="Firmware Upgrade Latest", x=436, y=0, w=210, h=22,
                           text="Download & Install latest", predefined_style="push"),
        '<button %s/>' % a(title="Firmware Upgrade Button", x=652, y=0, w=120, h=22, text="From file...",
                           predefined_style="push"),
        # The product's own bar: its track, fill and percentage in the panel's
        # colours and font, whatever look the host's toolkit has.
        '<progressbar %s/>' % a(title="Upgrade Status Bar", x=0, y=26, w=772, h=14, bg_color="C_TRACK",
                                text_color="C_ACCENT", fontsize=10, text_justify=36),
        '<label %s/>' % a(title="Info Message", x=0, y=40, w=772, h=24, text_color="C_TEXT", fontsize=12,
                          text_justify=33),
        '<label %s/>' % a(title="FW Update Disable in DAWs Error Message", x=0, y=40, w=772, h=24, hide=1,
                          text="Firmware updates run in the Quirvel V stand-alone application.",
                          predefined_style="hint"),
    ]
    pg.add('<toplevel %s><qrv-firmware-updater %s>%s</qrv-firmware-updater></toplevel>' % (
        a(title="Firmware Update Popup", x=200, y=180, w=800, h=94, predefined_style="section", close_on_click=1,
          close_on_escape=1, hide=1),
        a(title="Firmware Update Panel", x=14, y=14, w=772, h=66), "".join(firmware)))
    pg.actions += [
        '<connect src="Firmware Update Open Button" signal="MouseUpVoid" dest="Firmware Update Popup" '
        'slot="OpenComponentVoid"/>',
    ]
    return pg


RESULT_LIST_LOOK = dict(
    title_color="C_ACCENT", header_color="C_DIM", bar_color="C_ACCENT_DARK", font="<Sans-Serif>",
    fontsize_title=13, fontsize=12, scrollbar_width=6, row_height=22, padding_x=0.01, bg_hover_color="C_BUTTON",
    bg_active_color="C_ACCENT_DARK", text_hover_color="C_TEXT_BRIGHT", text_active_color="C_TEXT_BRIGHT",
    text_color_grey="C_DIM", bg_color="C_PANEL", text_color="C_TEXT")

# The assignment list of the Settings page: the result lists' look in the
# page's type, the labels' DejaVu Sans of the bundle at 11. A label's size is
# a height at the editor's 150 % size (11 / 1.5 pixels at 100 %), a result
# list's a point size at its own declared width (100 %): 0.797 of the height
# in DejaVu Sans.
MIDI_LIST_TYPE = round(11 / 1.5 * 0.797, 1)
MIDI_LIST_LOOK = dict(RESULT_LIST_LOOK, font="DejaVuSans.ttf", fontsize_title=MIDI_LIST_TYPE, fontsize=MIDI_LIST_TYPE)

FILTER_LIST_LOOK = dict(item_h=24, padding=4, text_color="C_TEXT", text_color_active="C_TEXT_BRIGHT",
                        item_bg_color="C_BUTTON", item_active_color="C_ACCENT_DARK", item_hover_color="C_TRACK",
                        fontsize=12)


def pack_tiles(title, x, y, w, h, per_row, cart=False, **extra):
    """A list of the store's packs as tiles, `per_row` to a row: the drawables
    every tile draws for its pack (name, preset count, baseline, icon, the mark
    of a new pack and the play mark shown under the pointer), and the hidden
    templates of each tile's action button, busy spinner, download toggle,
    downloaded mark and progress ring; in the cart also its delete button.
    The places in a tile are those of the page; its height, like every
    filled list's item height, is in the units of the largest editor size
    (150 there for 100 on the page)."""
    def at(**kw):
        return kw
    drawables = "".join([
        '<drawable %s/>' % a(title="Sound Bank Name", **at(x=8, y=6, w=130, h=20, fontsize=14, text_justify=33,
                                                            text_color="C_TEXT_BRIGHT")),
        '<drawable %s/>' % a(title="Sound Bank Count", **at(x=8, y=28, w=130, h=16, fontsize=11, text_justify=33,
                                                             text_color="C_TEXT")),
        '<drawable %s/>' % a(title="Sound Bank Baseline", **at(x=8, y=46, w=130, h=16, fontsize=11,
                                                                text_justify=33, text_color="C_DIM")),
        '<drawable-image %s/>' % a(title="Sound Bank Icon", **at(x=144, y=6, w=28, h=28)),
        '<drawable %s/>' % a(title="Sound Bank New Icon", **at(x=2, y=2, w=6, h=6, corner_size=3)),
        '<drawable %s/>' % a(title="Sound Bank Play", **at(x=148, y=40, w=20, h=20, corner_size=10,
                                                            border_thickness=1)),
    ])
    templates = [
        '<button %s/>' % a(title=title + " Action Template", **at(x=8, y=70, w=100, h=22, text="", fontsize=12,
                                                                  predefined_style="push", disable_color="00000000",
                                                                  bg_disable_color="C_EDGE",
                                                                  text_disable_color="C_VALUE")),
        '<spinner %s/>' % a(title=title + " Busy Template", **at(x=8, y=70, w=22, h=22, period=1,
                                                                 bg_color="C_DIM")),
    ]
    if cart:
        templates.append('<button %s/>' % a(title=title + " Delete Template", **at(x=112, y=70, w=30, h=22, text="X",
                                                                                   fontsize=12,
                                                                                   predefined_style="push")))
    templates += [
        '<button %s/>' % a(title=title + " Download Template", **at(x=150, y=70, w=22, h=22, text="v", fontsize=20,
                                                                    text_justify=36, text_color="C_TEXT_BRIGHT",
                                                                    bg_color="C_TRACK")),
        '<label %s/>' % a(title=title + " Downloaded Template", **at(x=150, y=70, w=22, h=22, text="ok",
                                                                     fontsize=14, text_justify=36,
                                                                     text_color="C_ACCENT", bg_color="00000000",
                                                                     intercept_mouse=0)),
        '<circularstatusbar %s/>' % a(title=title + " Status Bar Template", **at(x=150, y=70, w=22, h=22, radius=9,
                                                                              thickness=3, bg_color="C_TRACK",
                                                                              fg_color="C_ACCENT")),
    ]
    return '<purchasablepacksfilter %s><graphics>%s</graphics>%s</purchasablepacksfilter>' % (
        a(title=title, x=x, y=y, w=w, h=h, item_h=150, elem_by_row=per_row, padding=8, text_color="C_TEXT",
          text_color_active="C_TEXT_BRIGHT", item_bg_color="C_BUTTON", item_active_color="C_ACCENT_DARK",
          item_hover_color="C_TRACK", fontsize=12, notification_color="C_ACCENT", **extra),
        drawables, "".join(templates))


INFO_FIELD_LOOK = dict(editable=1, bg_color="C_BUTTON", text_color="C_TEXT_BRIGHT", text_fontsize=13)


def info_selector(title, kind, y):
    """A browser combobox of the information panel: its text field and its menu button."""
    return '<browsercombobox %s><textbox %s/><ibutton %s/></browsercombobox>' % (
        a(title=title, x=80, y=y, w=232, h=24, item_type=kind),
        a(title=title + " text", x=0, y=0, w=208, h=24, **INFO_FIELD_LOOK),
        a(title=title + " button", x=208, y=0, w=24, h=24, text="\u25be", bg_color="C_BUTTON",
          text_color="C_TEXT_BRIGHT", text_fontsize=13))


def info_viewer():
    """The information panel beside the result list: the fields of the current
    or selected presets, their characteristics and the three sets offered."""
    rows = []
    y = 4
    for label, child in (("Name", "Preset Name Editor"), ("Designer", "Preset Sound Designer Editor"),
                         ("Artist", "Preset Artist Editor"), ("Type", "Preset Type Selector"),
                         ("Bank", "Preset Pack Selector"), ("Comment", "Preset Comments Editor")):
        rows.append('<label %s/>' % a(title="Info Label " + label, x=8, y=y, w=70, h=24, text=label,
                                      predefined_style="control-label-left"))
        if child.endswith("Selector"):
            rows.append(info_selector(child, "Types" if "Type" in child else "Packs", y))
        else:
            rows.append('<textbox %s/>' % a(title=child, x=80, y=y, w=232, h=24, **INFO_FIELD_LOOK))
        y += 28
    # The preset's characteristics under its comment; a factory preset's are
    # shown disabled (not edited), without the grey wash of a disabled
    # control: as legible as the enabled ones.
    rows.append('<smartfilledcomponent %s/>' % a(title="preset_viewer_characteristics", x=8, y=y + 2, w=304, h=24,
                                                 item_disable_color="00000000", item_bg_disable_color="C_BUTTON",
                                                 **FILTER_LIST_LOOK))
    y += 34
    for group in ("Styles", "Genres", "Characteristics"):
        rows.append('<label %s/>' % a(title="Info Label " + group, x=8, y=y, w=304, h=16, text=group.upper(),
                                      predefined_style="heading"))
        rows.append('<editablesmartfilledcomponent %s/>' % a(
            title="Characteristics Set " + group, x=8, y=y + 18, w=304, h=52, elem_by_row=3, max_rows=2,
            **FILTER_LIST_LOOK))
        y += 72
    # The playlist's current song and item while that item is the preset shown.
    rows.append('<label %s/>' % a(title="Preset Playlist Title", x=8, y=y, w=196, h=24,
                                  predefined_style="control-label-left"))
    rows.append('<button %s/>' % a(title="Info Delete Button", x=212, y=y, w=100, h=24, text="Delete",
                                   predefined_style="push"))
    return '<preset-viewer %s>%s</preset-viewer>' % (a(title="Preset Info Viewer", x=668, y=24, w=324, h=448),
                                                      "".join(rows))


PLAYLIST_LOOK = dict(text_color="C_TEXT", text_color_active="C_TEXT_BRIGHT", text_color_hover="C_TEXT_BRIGHT",
                     text_color_grey="C_DIM", item_active_color="C_ACCENT_DARK", item_hover_color="C_TRACK",
                     separator_color="C_EDGE", dragging_line_color="C_ACCENT", text_x=8, text_justify=33,
                     fontsize=12)

# The result area of the browser, where the playlist editor takes the place
# of the result list while a playlist is open.
RESULT_PARTS = ("Active Filters", "PRL Header", "PRL Frame")


def page_browser():
    """The preset browser: search with its suggestions, pages, the bank lists, the
    type filter and the colour tags, the active filters and the result list with
    its header, which the browser finds by name; beside them the information
    panel of the presets shown. On the
    right the playlists, with the new-playlist button and the stage view's
    button; a playlist opened there shows in the playlist editor, in the place of
    the result list, until "All Sounds"."""
    pg = Page("Browser", "page-browser.xml")
    pg.section("Banks", 4, 4, 232, 170, [])
    pg.section("Types", 4, 178, 232, 150, [])
    pg.section("Tags", 4, 332, 232, 142, [])
    pg.section("Presets", 240, 4, 424, 470, [])
    pg.section("Information", 668, 4, 324, 470, [])
    pg.section("Playlists", 996, 4, 200, 470, [])
    children = [
        '<smartsearchbarpresetbrowser %s/>' % a(title="searchbar", x=248, y=28, w=200, h=26, editable=1,
                                                predefined_style="menu"),
        '<button %s/>' % a(title="All Sounds Button", x=452, y=28, w=100, h=26, text="All Sounds",
                           predefined_style="tab"),
        '<button %s/>' % a(title="Liked Sounds Button", x=556, y=28, w=100, h=26, text="Liked",
                           predefined_style="tab"),
        # The banks as names and as pictures; both offer the bank menu.
        '<smartfilledbanklist %s/>' % a(title="List Packs Filter", x=12, y=30, w=216, h=24, **FILTER_LIST_LOOK),
        '<smartfilledbankimage %s/>' % a(title="Grid Packs Filter", x=12, y=104, w=216, h=64, elem_by_row=3,
                                         max_rows=2, **FILTER_LIST_LOOK),
        '<smartfilledcomponent %s/>' % a(title="List Types Filter", x=12, y=202, w=216, h=24, **FILTER_LIST_LOOK),
        # The menu's colour tags (all seven while edited), under the Liked button.
        '<tagslistcomponent %s/>' % a(title="Tags List", x=12, y=356, w=216, h=112, item_h=16, item_spacing=2,
                                       tag_icon_x=4, switch_color="C_ACCENT", text_color="C_TEXT",
                                       font="<Sans-Serif>", fontsize=12, item_hover_color="C_TRACK"),
        '<activefilterscomponent %s/>' % a(title="Active Filters", x=248, y=60, w=408, h=24, last_element=1,
                                           last_element_name="Clear all", cross=1, **FILTER_LIST_LOOK),
        '<presetbrowserresultlistheader %s><button %s/><button %s/></presetbrowserresultlistheader>' % (
            a(title="PRL Header", x=248, y=88, w=408, h=26, display_only_two_columns=1, **RESULT_LIST_LOOK),
            a(title="PRL Header Favorites Button", x=8, y=3, w=20, h=20, text="\u2665", predefined_style="push"),
            a(title="PRL Header Featured Button", x=280, y=3, w=20, h=20, text="\u2605", predefined_style="push")),
        # The rows grow with the results; their view scrolls them. Two columns,
        # the name and the type: the name's column then holds the whole name
        # of every factory preset at the default size.
        result_frame("PRL Frame", 248, 116, 408, 352, "presetbrowserresultlist", title="PRL Body",
                     display_only_two_columns=1, **RESULT_LIST_LOOK),
    ]
    # The types with their subtypes, in a panel over the banks, the results
    # and the information; the Types heading's button opens it. Each type is a
    # row: its name above, its subtypes below in a view of their own that
    # scrolls when they need more room. The name is the title the list keeps
    # for each row (the list's text size times the title ratio); the row's own
    # text is too small to show, so the name is written once. Escape in the
    # panel closes it.
    children.append('<button %s/>' % a(title="Types Filter Button", x=150, y=179, w=78, h=20, text="Subtypes",
                                        predefined_style="push"))
    types_panel = '<label %s>%s</label>' % (
        a(title="Animated Filter Panel", x=4, y=4, w=988, h=470, hide=1, bg_color="C_PANEL", intercept_mouse=1),
        "".join([
            '<label %s/>' % a(title="Types Panel Heading", x=8, y=2, w=400, h=18, text="TYPES AND SUBTYPES",
                               predefined_style="heading"),
            '<button %s/>' % a(title="Types Panel Close Button", x=904, y=2, w=76, h=20, text="Close",
                                predefined_style="push", monostable=1),
            '<zoomablecomponent %s show-scrollbar="vertical"><smartfilledtypes %s/></zoomablecomponent>' % (
                zoomable("Types Panel View", 8, 26, 972, 436, "Grid Types Filter"),
                a(title="Grid Types Filter", x=0, y=0, w=960, h=120, elem_by_row=1, item_h=120, padding=6,
                  display_title_out_of_element=1, title_bounds="12,6,600,26", title_fontsize_ratio=200,
                  title_justification=33, text_color="C_TEXT", text_color_active="C_TEXT_BRIGHT",
                  item_bg_color="C_BUTTON", item_active_color="C_ACCENT_DARK", item_hover_color="C_TRACK",
                  fontsize=0.1)),
        ]))
    # The tags' edit button sits in the browser, under the types panel.
    children.append('<button %s/>' % a(title="Tags Edit Button", x=176, y=333, w=52, h=20, text="Edit",
                                        predefined_style="push"))
    pg.add('<presetbrowser %s>%s</presetbrowser>' % (a(title="Preset Browser", x=0, y=0, w=PAGE_W, h=PAGE_H),
                                                     "".join(children) + info_viewer() + types_panel))
    # The search field's suggestions, one zone per category; the field
    # places the drop-down under itself, over the whole editor. Its text
    # colour, lightened, is the background of the suggestion the arrows
    # select.
    zones = "".join(
        '<smartcomponent %s><smartcomponent %s/></smartcomponent>' % (
            a(title="%s Filter Zone" % n, x=0, y=0, w=360, h=34, visible=0),
            a(title="%s Filter Result" % n, x=6, y=3, w=348, h=28))
        for n in ("Instrument", "Type", "Subtype", "Style", "Banks", "SoundStore", "Designer", "Artist"))
    pg.add('<search-result-dialog %s>%s</search-result-dialog>' % (
        a(title="SearchResultDialog", x=248, y=54, w=360, h=272, visible=0, bg_color="C_PANEL",
          text_color="C_ACCENT_DARK", item_bg_color="C_BUTTON", item_text_color="C_TEXT",
          item_text_color_active="C_ACCENT"), zones))
    # The playlists: a row opens its playlist, presets dropped on a row join it,
    # a preset held over a row opens it.
    pg.add('<newplaylistbutton %s/>' % a(title="New Playlist Button", x=1004, y=28, w=184, h=26,
                                          text="+ New Playlist", predefined_style="push"))
    pg.add('<label %s><playlistsmenu %s/></label>' % (
        a(title="Playlists Frame", x=1004, y=60, w=184, h=236, intercept_mouse=1),
        a(title="Playlist Titles", x=0, y=0, w=184, h=28, item_h=28, item_spacing=2, item_rounded_corners_size=4,
          bg_color="C_PANEL", **PLAYLIST_LOOK)))
    # The newest packs of the store; a click opens the pack in the store. The
    # badge counts the packs the store has not shown yet.
    pg.add('<label %s/>' % a(title="Home Store Preview Heading", x=1004, y=302, w=150, h=18,
                             text="NEW IN THE STORE", predefined_style="heading"))
    pg.add('<label %s><label %s/></label>' % (
        a(title="Left_Panel_SoundStore_New_Packs", x=1166, y=303, w=22, h=16, bg_color="C_ACCENT",
          intercept_mouse=0, hide=1),
        a(title="Left_Panel_SoundStore_New_Packs_Count", x=0, y=0, w=22, h=16, text="", fontsize=10,
          text_justify=36, text_color="C_TEXT_BRIGHT", bg_color="00000000", intercept_mouse=0)))
    pg.add(pack_tiles("Home Store Preview Banks List", 996, 322, 200, 112, 1))
    pg.add('<button %s/>' % a(title="Stage View Button", x=1004, y=438, w=184, h=30, text="Stage View",
                               predefined_style="tab"))
    # The playlist editor, hidden until a playlist opens.
    pg.add('<label %s>%s</label>' % (
        a(title="Playlist Editor Area", x=248, y=60, w=408, h=408, hide=1, intercept_mouse=0),
        "".join([
            '<label %s/>' % a(title="Playlist Editor Current Playlist Name", x=0, y=0, w=196, h=24,
                               text_color="C_TEXT_BRIGHT", fontsize=16, text_justify=33, intercept_mouse=0),
            '<label %s/>' % a(title="Playlist Editor Current Playlist Info", x=0, y=24, w=196, h=16,
                               predefined_style="hint"),
            '<button %s/>' % a(title="Playlist Editor Menu Button", x=200, y=4, w=100, h=26, text="Playlist \u25BE",
                                predefined_style="push", monostable=1),
            '<button %s/>' % a(title="Playlist Editor New Song Button", x=304, y=4, w=100, h=26, text="+ Song",
                                predefined_style="push", monostable=1),
            '<zoomablecomponent %s><playlistcomponent %s/></zoomablecomponent>' % (
                zoomable("Playlist Editor Zoomable", 0, 44, 408, 364, "Playlist Editor"),
                a(title="Playlist Editor", x=0, y=0, w=408, h=10, item_h=26, bg_color="C_PANEL",
                  minimum_height_component="Playlist Editor Zoomable", **PLAYLIST_LOOK)),
        ])))
    show_editor = ['<connect src="Playlist Titles" signal="OpenPlaylistsView" dest="Playlist Editor Area" '
                   'slot="OpenComponentVoid"/>'] + [
        '<connect src="Playlist Titles" signal="OpenPlaylistsView" dest="%s" slot="CloseComponentVoid"/>' % part
        for part in RESULT_PARTS]
    show_results = []
    for src, signal in (("All Sounds Button", "MouseUpVoid"), ("Playlist Titles", "OpenAllSoundsView"),
                        ("Tags List", "OpenTagsView")):
        show_results.append('<connect src="%s" signal="%s" dest="Playlist Editor Area" slot="CloseComponentVoid"/>'
                            % (src, signal))
        show_results += ['<connect src="%s" signal="%s" dest="%s" slot="OpenComponentVoid"/>' % (src, signal, part)
                         for part in RESULT_PARTS]
    pg.actions += [
        '<connect src="searchbar" signal="SearchChanged" dest="Preset Browser" slot="UpdateSearchBar"/>',
        # The types panel opens and closes with its button; the browser's
        # closing of its panels, and the panel's own button, switch it off.
        '<connect src="Types Filter Button" signal="ToggleStateChanged" dest="Animated Filter Panel" '
        'slot="OpenOrClose"/>',
        '<connect src="Types Filter Button" signal="ToggleStateChanged" dest="Preset Browser" '
        'slot="SetTypesFilterVisible"/>',
        '<connect src="Types Panel Close Button" signal="MouseUpVoid" dest="Types Filter Button" slot="SwitchOff"/>',
        '<connect src="Preset Browser" signal="CloseFilterPanels" dest="Types Filter Button" slot="SwitchOff"/>',
        '<connect src="Liked Sounds Button" signal="MouseUpVoid" dest="Preset Browser" slot="SetLikedMode"/>',
        '<connect src="All Sounds Button" signal="MouseUpVoid" dest="Preset Browser" slot="SetHomeMode"/>',
        '<connect src="Active Filters" signal="LastAdditionalElementClicked" dest="Preset Browser" '
        'slot="ClearAllFilters"/>',
        '<connect src="All Sounds Button" signal="MouseUpVoid" dest="Playlist Titles" slot="ExitPlaylists"/>',
        '<connect src="Playlist Editor Menu Button" signal="MouseUpVoid" dest="Playlist Editor" '
        'slot="PlaylistMenuClicked"/>',
        '<connect src="Playlist Editor New Song Button" signal="MouseUpVoid" dest="Playlist Editor" '
        'slot="CreateNewSong"/>',
        '<connect src="Playlist Editor" signal="RenamePlaylist" dest="Playlist Titles" slot="RenameCurrentPlaylist"/>',
        '<connect src="Playlist Editor" signal="DeletePlaylist" dest="Playlist Titles" slot="DeleteCurrentPlaylist"/>',
        '<connect src="Playlist Editor" signal="ExportPlaylist" dest="Playlist Titles" slot="ExportCurrentPlaylist"/>',
        '<connect src="Stage View Button" signal="MouseUpVoid" dest="Preset Browser" slot="ShowStageView"/>',
        # The panel follows the result list's selection and edits what it shows.
        '<connect src="Preset Browser" signal="NewPresetToDisplay" dest="Preset Info Viewer" slot="component-event"/>',
        '<connect src="Info Delete Button" signal="MouseUpVoid" dest="Preset Info Viewer" slot="delete-preset"/>',
        '<connect src="preset_viewer_characteristics" signal="AddOrRemoveNames" dest="Preset Info Viewer" '
        'slot="AddOrRemoveCharacteristicsView"/>',
        '<connect src="Tags List" signal="OpenFavoritesView" dest="Preset Browser" slot="SetLikedMode"/>',
        '<connect src="Tags List" signal="OpenAllSoundsView" dest="Preset Browser" slot="SetHomeMode"/>',
        '<connect src="Tags Edit Button" signal="MouseUpVoid" dest="Tags List" slot="ToggleEditMode"/>',
        '<connect src="Tags List" signal="SetEditButtonText" dest="Tags Edit Button" slot="SetText"/>',
        '<connect src="All Sounds Button" signal="MouseUpVoid" dest="Tags List" slot="ExitTagsMode"/>',
        '<connect src="Playlist Titles" signal="OpenPlaylistsView" dest="Tags List" slot="ExitTagsMode"/>',
        '<connect src="Tags List" signal="OpenTagsView" dest="Playlist Titles" slot="ExitPlaylists"/>',
        # "+ New Playlist" of the result list's menu: a playlist of the selected rows.
        '<connect src="PRL Body" signal="CreateNewPlaylist" dest="New Playlist Button" '
        'slot="NewPlaylistFromToolbar"/>',
        # The end of a drag of result rows ends the drop look of its targets.
        '<connect src="PRL Body" signal="PresetDropped" dest="Playlist Titles" slot="DragEnded"/>',
        '<connect src="PRL Body" signal="PresetDropped" dest="New Playlist Button" slot="DragEnded"/>',
    ] + show_editor + show_results + ['<connect src="Characteristics Set %s" signal="AddOrRemoveNames" dest="Preset Info Viewer" '
         'slot="AddOrRemoveCharacteristicsSet"/>' % g for g in ("Styles", "Genres", "Characteristics")]
    return pg


LIVE_LOOK = dict(item_text_color_active="C_BG", item_text_color_inactive="C_TEXT_BRIGHT",
                 item_bg_color_active="C_ACCENT", item_hover_color="C_TRACK", item_text_x_pos=14,
                 bg_color="C_PANEL")


def page_stage():
    """The stage view: the songs of the current playlist on the left, the presets of
    the song shown in the middle, and on the right what plays now in large type with
    the buttons that step through presets and songs. The browser shows and hides it
    (its "StageViewShown" signal); the host state keeps whether it is shown."""
    pg = Page("Stage", "page-stage.xml")
    pg.section("Songs", 4, 4, 300, 470, [])
    pg.section("Presets of the Song", 308, 4, 420, 470, [])
    pg.section("Now Playing", 732, 4, 464, 470, [])
    pg.add('<button %s/>' % a(title="Stage Choose Playlist Menu Button", x=12, y=28, w=284, h=30,
                               text="Choose Playlist \u25BE", predefined_style="menu", text_justify=36, monostable=1))
    pg.add('<zoomablecomponent %s><liveplaylistpanel %s/></zoomablecomponent>' % (
        zoomable("Playlist Live Viewport", 12, 66, 284, 400, "Live Songs"),
        a(title="Live Songs", x=0, y=0, w=284, h=10, item_height=44, fontsize=16, **LIVE_LOOK)))
    pg.add('<zoomablecomponent %s><liveplaylistcomponent %s/></zoomablecomponent>' % (
        zoomable("Playlist Content Viewport", 316, 28, 404, 438, "Live Playlist Component"),
        a(title="Live Playlist Component", x=0, y=0, w=404, h=10, item_height=54, fontsize=20, **LIVE_LOOK)))
    pg.add('<label %s/>' % a(title="Stage Song Name", x=740, y=40, w=448, h=30, text_color="C_ACCENT", fontsize=20,
                              text_justify=33, intercept_mouse=0))
    pg.add('<label %s/>' % a(title="Stage Preset Name", x=740, y=74, w=448, h=70, text_color="C_TEXT_BRIGHT",
                              fontsize=40, text_justify=33, intercept_mouse=0))
    pg.add('<label %s/>' % a(title="Stage Preset Comments", x=740, y=150, w=448, h=130, text_color="C_TEXT",
                              fontsize=13, text_justify=9, text_multiline=1, intercept_mouse=0))
    buttons = (("Stage Previous Preset", 740, 290, 70, "\u25C0  Preset", "previous-preset"),
               ("Stage Next Preset", 968, 290, 70, "Preset  \u25B6", "next-preset"),
               ("Stage Previous Song", 740, 368, 44, "\u25C0  Song", "previous-song"),
               ("Stage Next Song", 968, 368, 44, "Song  \u25B6", "next-song"))
    for title, x, y, h, text, slot in buttons:
        pg.add('<button %s/>' % a(title=title, x=x, y=y, w=220, h=h, text=text, predefined_style="push",
                                   fontsize=18 if h > 50 else 14, monostable=1))
        pg.actions.append('<connect src="%s" signal="MouseUpVoid" dest="Live Songs" slot="%s"/>' % (title, slot))
    pg.add('<button %s/>' % a(title="Stage Close Button", x=968, y=428, w=220, h=36, text="Close Stage View",
                               predefined_style="tab", monostable=1))
    pg.actions += [
        '<connect src="Live Songs" signal="song-name-changed" dest="Stage Song Name" slot="SetText"/>',
        '<connect src="Live Songs" signal="preset-name-changed" dest="Stage Preset Name" slot="SetText"/>',
        '<connect src="Live Songs" signal="preset-comments-changed" dest="Stage Preset Comments" slot="SetText"/>',
        '<connect src="Stage Close Button" signal="MouseUpVoid" dest="Preset Browser" slot="HideStageView"/>',
    ]
    return pg


SLOT_COLUMNS = (("#", 75), ("Name", None), ("Type", None), ("Designer", None))


def page_hardware():
    """The unit's presets: the button of the unit and the banks kept on the
    computer on the left, the 512 slots of the one shown in the middle, the
    unit's storage on the right; the views find their parts by name."""
    pg = Page("Hardware", "page-hardware.xml")
    pg.section("Banks", 4, 4, 300, 470, [])
    pg.section("Slots", 308, 4, 588, 470, [])
    pg.section("Unit Storage", 900, 4, 296, 470, [])
    pg.add('<quirvel-button %s/>' % a(title="Hardware Unit Button", x=12, y=28, w=284, h=30, text="QUIRVEL",
                                      predefined_style="tab"))
    pg.add('<label %s/>' % a(title="Hardware Backups Heading", x=12, y=64, w=284, h=18, text="Backups",
                             predefined_style="hint"))
    pg.add('<zoomablecomponent %s><hardwarebanksmenu %s/></zoomablecomponent>' % (
        a(title="Hardware Backups Zoomable", x=12, y=84, w=284, h=300, zooming=0, show_scrollbar="vertical") +
        ' attached_comp="Hardware Backups"',
        # The rows' look is the list's style: the shown bank's row in the
        # accent, a separator under each row; the list is at least as tall as
        # its scrolling frame.
        a(title="Hardware Backups", x=0, y=0, w=278, h=300, item_h=26, text_color="C_TEXT", fontsize=12,
          text_justify=33, bg_color="C_PANEL", item_active_color="C_ACCENT_DARK", text_color_active="C_TEXT_BRIGHT",
          item_hover_color="C_TRACK", text_color_hover="C_TEXT_BRIGHT", separator_color="C_EDGE",
          minimum_height_component="Hardware Backups Zoomable")))
    pg.add('<button %s/>' % a(title="Hardware New Backup Button", x=12, y=392, w=284, h=30, text="New backup",
                              predefined_style="push"))
    pg.add('<button %s/>' % a(title="Hardware Backup Button", x=12, y=432, w=284, h=30, text="Back up the unit",
                              predefined_style="push"))
    pg.add('<label %s/>' % a(title="Hardware Bank Name", x=560, y=6, w=328, h=18, text="Quirvel",
                             predefined_style="strip-value"))
    x = 316
    width = (572 - 6 - 75) // 3
    for text, w in SLOT_COLUMNS:
        w = w or width
        pg.add('<label %s/>' % a(title="Hardware Slots Column " + text, x=x, y=28, w=w, h=18, text=text,
                                 predefined_style="control-label"))
        x += w
    # The slot list follows the slots the unit reports: the one it loaded, the
    # one its browser shows and the one it saved into.
    pg.add('<zoomablecomponent %s><hardwarepresetscomponent %s>%s</hardwarepresetscomponent></zoomablecomponent>' % (
        a(title="Hardware Presets Zoomable", x=316, y=48, w=572, h=418, zooming=0, show_scrollbar="vertical") +
        ' attached_comp="HW Presets"',
        a(title="HW Presets", x=0, y=0, w=566, h=418, item_h=22, quirvel_text_color="C_ACCENT",
          backups_text_color="C_VALUE", text_color="C_TEXT", fontsize=12),
        "".join('<multiple_params %s/>' % a(param=p, title=t) for p, t in (
            ("NotifyPresetLoadIndex", "load-preset-index"), ("NotifyPresetBrowseIndex", "highlight-preset-index"),
            ("NotifyPresetSaveIndex", "notify-preset-save-index")))))
    storage = []
    for n, (kind, text) in enumerate((("Samples", "Samples (Loading...)"), ("Wavetables", "Wavetables (Loading...)"),
                                             ("Temporary", ""))):
        storage.append('<label %s/>' % a(title="Hardware Storage %s Label" % kind, x=0, y=n * 40, w=280, h=18,
                                         text=text, predefined_style="control-label-left"))
        storage.append('<label %s/>' % a(title="Hardware Storage %s Bar" % kind, x=0, y=n * 40 + 22, w=280, h=1,
                                         bg_color="C_ACCENT"))
    pg.add('<qv_hw_storage_view %s>%s</qv_hw_storage_view>' % (
        a(title="Hardware Storage", x=908, y=28, w=280, h=110), "".join(storage)))
    # Erases the unit's samples and wavetables and sends the factory ones
    # again, after the user's yes.
    pg.add('<button %s/>' % a(title="Hardware Reload Factory Button", x=908, y=146, w=280, h=30,
                              text="Reload factory content", predefined_style="push"))
    # The unit's samples and wavetables, each beside the computer's: a folder
    # list pairs with the browser named as the list without " HW List",
    # declared before it. Both computer lists show the samples folder as it is
    # (the editor makes no folders in it): the samples as sound files and in
    # the unit's format, the wavetables in the unit's format. They are the
    # page's lists, not pop-ups: no click or key closes them.
    stay = dict(close_on_click=0, close_on_double_click=0, close_on_return=0, close_on_escape=0)
    pairs = (("Samples", "samples", "fsp", dict(uses_factory_user_path=0, root_folder=".",
                                                extensions=".wav;.raw12b", **stay)),
             ("Wavetables", "wavetables", "fwt", dict(uses_factory_user_path=0, root_folder=".",
                                                      extensions=".raw", **stay)))
    # A file of a computer list dragged onto the unit's list beside it goes to
    # the unit. The lists lie inside the two drag containers (one per
    # computer list, selected while the page's tab is on), which carry the
    # drag and find the drop zone around each unit list; the zones hand the
    # file to the sender. Inside, places are relative to the containers.
    left, top = 908, 184
    lists = []
    for n, (kind, word, folder, local) in enumerate(pairs):
        y = 184 + n * 144 - top
        lists.append('<label %s/>' % a(title="Hardware Local %s Heading" % kind, x=1052 - left, y=y, w=136, h=18,
                                       text="Computer " + word, predefined_style="hint"))
        # One list shows at a time: the strip of lists scrolls to the list
        # of the entry chosen (a folder's files beside it), and back with
        # its scroll bar.
        lists.append('<MCBFileBrowser %s>%s</MCBFileBrowser>' % (
            a(title=kind, x=1052 - left, y=y + 20, w=136, h=118, list_container=kind + " Strip",
              zoomable_component=kind + " Strip View", list_template=kind + " List", item_template=kind + " Item",
              uses_sample_folder=1, animation_duration_ms=0, **local),
            "".join([
                '<zoomablecomponent %s %s><smartcomponent %s/></zoomablecomponent>' % (
                    zoomable(kind + " Strip View", 0, 0, 136, 118, kind + " Strip"),
                    a(scroll_x_on_drag=0, use_keyboard=0, button_combos=0, show_scrollbar="horizontal"),
                    a(title=kind + " Strip", x=0, y=0, w=136, h=118)),
                '<MCBBrowserlistcontainer %s/>' % a(title=kind + " List", x=0, y=0, w=136, h=118),
                '<MCBBrowsertextitem %s/>' % a(title=kind + " Item", x=0, y=0, w=136, h=20, bg_color="C_PANEL",
                                               bg_active_color="C_ACCENT_DARK", text_color="C_TEXT", fontsize=11),
            ])))
        lists.append('<label %s/>' % a(title="Hardware Unit %s Heading" % kind, x=908 - left, y=y, w=136, h=18,
                                       text="Unit " + word, predefined_style="hint"))
        lists.append('<qv-hw-dnd-target %s><qv_hw_folder_list %s><label %s/></qv_hw_folder_list></qv-hw-dnd-target>' % (
            a(title=kind + " HW Drop", x=908 - left, y=y + 20, w=136, h=118),
            a(title=kind + " HW List", x=0, y=0, w=136, h=118, folder=folder, bg_color="C_PANEL"),
            a(title=kind + " HW List Row", x=0, y=0, w=136, h=20, text_color="C_TEXT", fontsize=11,
              text_justify=33, bg_color="C_PANEL")))
    drag = dict(w=280, h=282, intercept_mouse=0, allow_click_on_children=1)
    pg.add('<drag-drop-container %s><drag-drop-container %s>%s</drag-drop-container></drag-drop-container>' % (
        a(title="Samples Drag", x=left, y=top, mcb="Samples", **drag),
        a(title="Wavetables Drag", x=0, y=0, mcb="Wavetables", **drag), "".join(lists)))
    pg.actions += [
        '<connect src="Hardware New Backup Button" signal="MouseUpVoid" dest="HW Presets" '
        'slot="InitHardwareBackup"/>',
        '<connect src="Hardware Backup Button" signal="MouseUpVoid" dest="HW Presets" slot="BackupHardware"/>',
        # A backup's menu entry "Import Presets from files" shows the backup
        # and imports the chosen files into its free slots; the unit's button
        # is lit while the slots shown are the unit's.
        '<connect src="Hardware Backups" signal="ImportPresetsFromMenu" dest="HW Presets" slot="ImportPresets"/>',
        '<connect src="HW Presets" signal="ToggleQVButton" dest="Hardware Unit Button" slot="ChangeToggleState"/>',
        '<connect src="Hardware Unit Button" signal="MouseUpVoid" dest="Hardware Storage" slot="RecomputeData"/>',
        '<hardware-actions title="Hardware Actions"/>',
        '<connect src="Hardware Reload Factory Button" signal="MouseUpVoid" dest="Hardware Actions" '
        'slot="ReloadFactory"/>',
        '<sendtohw title="Hardware Content Sender" paramid="Osc1SamplePath"/>',
    ] + ['<connect src="%s HW Drop" signal="SendToHardware" dest="Hardware Content Sender" slot="SendPath"/>' % kind
         for kind, _, _, _ in pairs] + [
        # A file dragged from a computer list is previewed on the storage
        # view's third gauge until the drag ends.
        '<connect src="%s Drag" signal="%s" dest="Hardware Storage" slot="%s"/>' % (kind, signal, slot)
        for kind, _, _, _ in pairs
        for signal, slot in (("TransferRequested", "SetTemporarySource"), ("ResetTransfer", "ResetTemporarySource"))]
    return pg


def page_store():
    """The sound store: the packs as tiles with a search, genre and sub-genre
    filters and a cart popup, the owned packs, the promotions beside them while
    no pack is shown, the shown pack's page with its action button and
    download bar, and the pack's presets to audition; the store view finds them
    by name."""
    pg = Page("Store", "page-store.xml")
    pg.section("Packs", 4, 4, 588, 470, [])
    pg.section("Pack", 596, 4, 600, 470, [])
    text = dict(text_color="C_TEXT", bg_color="00000000", intercept_mouse=0)
    chips = dict(FILTER_LIST_LOOK, elem_by_row=6)
    # The icon font's spinner glyph, turning once a second.
    turning_mark = dict(period=1, text="\uf110", font="fontawesome-webfont.ttf", fontsize=16, text_justify=36,
                        text_color="C_DIM", bg_color="00000000", intercept_mouse=0)
    # A page that groups its parts: it draws nothing and leaves the clicks to
    # them.
    group = dict(bg_color="00000000", intercept_mouse=0, allow_click_on_children=1)
    children = [
        '<smartsearchbar %s/>' % a(title="SearchBar SoundStore", x=12, y=28, w=300, h=26, editable=1,
                                   predefined_style="menu"),
        '<button %s/>' % a(title="Store Cart Button", x=476, y=28, w=108, h=26, text="CART", predefined_style="push",
                                   monostable=1),
        # Every pack or the free ones; the free tab carries the count of
        # new free packs until it is opened.
        '<button %s/>' % a(title="Store Tab All", x=318, y=28, w=74, h=26, text="ALL", predefined_style="tab"),
        '<button %s/>' % a(title="Store Tab Free", x=396, y=28, w=74, h=26, text="FREE", predefined_style="tab"),
        '<label %s><label %s/></label>' % (
            a(title="Store_New_Free_Packs", x=450, y=24, w=22, h=14, bg_color="C_ACCENT", intercept_mouse=0, hide=1),
            a(title="Store_New_Free_Packs_Count", x=0, y=0, w=22, h=14, text="", fontsize=10, text_justify=36,
              text_color="C_TEXT_BRIGHT", bg_color="00000000", intercept_mouse=0)),
        # The store's pages: the packs to browse with their filters, and the
        # owned packs; each list's kind comes from its controller.
        '<label %s>%s</label>' % (
            a(title="Store Browse Page", x=8, y=58, w=580, h=280, bg_color="00000000"), "".join([
                '<smartfilledcomponent %s/>' % a(title="Store Genres Filter", x=0, y=0, w=580, h=24, **chips),
                '<smartfilledcomponent %s/>' % a(title="Store Subgenres Filter", x=0, y=28, w=580, h=24, **chips),
                # The store's packs in the area that scrolls them.
                '<zoomablecomponent %s show-scrollbar="vertical" scroll-x-on-drag="0" scrollbar-width="%d">%s'
                '</zoomablecomponent>' % (zoomable("Sound Banks Viewport", 0, 56, 580, 224, "Sound Banks List"),
                                          RESULT_BAR_W, pack_tiles("Sound Banks List", 0, 0, 580, 224, 3)),
                pack_tiles("Free Banks List", 0, 56, 580, 224, 3, hide=1),
            ])),
        # The title of the packs listed (the latest ones or a search's
        # results), shown while there are any; the waiting mark while the
        # store's packs are read; the search's message when it finds none.
        '<label %s><label %s/></label>' % (
            a(title="Store Collection", x=300, y=6, w=284, h=18, bg_color="00000000", intercept_mouse=0),
            a(title="Store Collection Title", x=0, y=0, w=284, h=18, text="LATEST BANKS", fontsize=11,
              text_justify=34, text_color="C_DIM", bg_color="00000000", intercept_mouse=0)),
        '<spinner %s/>' % a(title="Store Waiting", x=287, y=215, w=22, h=22, hide=1, **turning_mark),
        '<label %s/>' % a(title="Store No Results", x=8, y=154, w=580, h=24, text="", text_justify=36, hide=1,
                          **text),
        '<label %s>%s</label>' % (
            a(title="Store Library Page", x=8, y=342, w=580, h=128, bg_color="00000000"), "".join([
                '<label %s/>' % a(title="Store Library Heading", x=4, y=0, w=300, h=18, text="MY LIBRARY",
                                  predefined_style="heading"),
                pack_tiles("My Library List", 0, 18, 580, 110, 3),
            ])),
        # The store's home page: the promotions, while no pack is shown over
        # them.
        '<label %s><label %s>%s</label></label>' % (
            a(title="Store Home Page", x=604, y=26, w=584, h=176, **group),
            a(title="Store Promos Area", x=0, y=0, w=584, h=176, bg_color="C_PANEL", hide=1), "".join([
                '<label %s/>' % a(title="Store Promos Heading", x=8, y=4, w=300, h=18, text="PROMOTIONS",
                                  predefined_style="heading"),
                pack_tiles("Sound Banks Promos List", 0, 24, 584, 152, 3),
            ])),
        # The pack page: the shown pack's information, its presets to audition
        # and the comment of the preset under the pointer.
        '<label %s>%s</label>' % (a(title="Store Pack Page", x=604, y=26, w=584, h=442, **group), "".join([
            '<pack-info-viewer %s>%s</pack-info-viewer>' % (
                a(title="Pack Info Viewer", x=0, y=0, w=584, h=176, bg_color="C_PANEL"), "".join([
                    # The pack's icon beside its name; the short description
                    # takes the long one's place where the page has no room.
                    '<label %s/>' % a(title="Pack Info Icon", x=8, y=4, w=44, h=44, bg_color="00000000",
                                      intercept_mouse=0),
                    '<label %s/>' % a(title="Pack Info Name", x=60, y=4, w=516, h=26, fontsize=18, text_justify=33,
                                      **text),
                    '<label %s/>' % a(title="Pack Info Baseline", x=60, y=30, w=516, h=18, text_justify=33, **text),
                    '<label %s/>' % a(title="Pack Info Description", x=8, y=50, w=568, h=28, text_justify=9, **text),
                    '<label %s/>' % a(title="Pack Info Description Short", x=8, y=50, w=568, h=18, text_justify=33,
                                      **text, hide=1),
                    '<label %s/>' % a(title="Pack Info Price", x=8, y=78, w=4, h=18, text_justify=33, **text),
                    '<label %s/>' % a(title="Pack Info Count", x=16, y=78, w=200, h=18, text_justify=33, **text),
                    '<label %s/>' % a(title="Pack Info Instruments", x=232, y=78, w=344, h=18, text_justify=34, **text),
                    '<button %s/>' % a(title="Pack Action Button", x=8, y=132, w=160, h=28, text="Install",
                                       predefined_style="tab", disable_color="00000000", bg_disable_color="C_EDGE",
                                       text_disable_color="C_VALUE"),
                    # The icons of the pack's instruments, above the busy mark.
                    '<smartfilledicon %s/>' % a(title="Pack Info Inst Icons", x=400, y=94, w=176, h=24, item_h=24,
                                                padding=4, elem_by_row=6),
                    '<label %s/>' % a(title="Pack Action Busy", x=8, y=132, w=28, h=28, text="...", **text),
                    '<statusbar %s/>' % a(title="Pack Status Bar", x=180, y=144, w=396, h=6, bg_color="C_TRACK",
                                          fg_color="C_ACCENT"),
                ])),
            # Beside the pack's page while its content is fetched or listened to.
            '<spinner %s/>' % a(title="Store Pack Downloading", x=556, y=4, w=22, h=22, hide=1, **turning_mark),
            '<storeresultlistheader %s/>' % a(title="Store PRL Header", x=0, y=182, w=584, h=26, **RESULT_LIST_LOOK),
            result_frame("Store PRL Frame", 0, 210, 584, 196, "storeresultlist", title="Store PRL Body",
                         **RESULT_LIST_LOOK),
            # The comment of the preset under the pointer (or of the chosen one),
            # shown only when it has one.
            '<label %s><label %s/></label>' % (
                a(title="Sound Store Comments Container", x=0, y=410, w=584, h=32, bg_color="C_EDGE", hide=1,
                  intercept_mouse=0),
                a(title="Sound Store Preset Comments", x=8, y=0, w=568, h=32, text="", text_justify=33,
                  text_color="C_TEXT", bg_color="00000000", intercept_mouse=0)),
        ])),
        # The cart: its packs as tiles (a click on a tile's delete button takes
        # the pack out), their number and their total; the Cart button opens it
        # over the packs, its Close button shuts it.
        '<label %s>%s</label>' % (
            a(title="Store Cart Popup", x=388, y=58, w=200, h=300, bg_color="C_EDGE", hide=1), "".join([
                '<label %s/>' % a(title="Store Cart Heading", x=8, y=4, w=184, h=18, text="CART",
                                  predefined_style="heading"),
                pack_tiles("Store Cart List", 0, 24, 200, 224, 1, cart=True),
                '<label %s/>' % a(title="Store Cart Nb Banks", x=8, y=252, w=90, h=18, text="0 bank",
                                  text_justify=33, **text),
                '<label %s/>' % a(title="Store Cart Total", x=100, y=252, w=92, h=18, text="----", text_justify=34,
                                  **text),
                '<button %s/>' % a(title="Store Cart Close", x=8, y=274, w=184, h=22, text="Close",
                                   predefined_style="push", monostable=1),
            ])),
    ]
    pg.add('<soundstore %s>%s</soundstore>' % (a(title="Sound Store", x=0, y=0, w=PAGE_W, h=PAGE_H),
                                               "".join(children)))
    pg.actions += [
        '<connect src="SearchBar SoundStore" signal="SearchChangedString" dest="Sound Store" slot="FilterBanks"/>',
        '<connect src="Sound Store" signal="ShowPromos" dest="Store Promos Area" slot="OpenOrClose"/>',
        '<connect src="Store Cart Button" signal="MouseUpVoid" dest="Store Cart Popup" slot="OpenComponentVoid"/>',
        '<connect src="Store Cart Close" signal="MouseUpVoid" dest="Store Cart Popup" slot="CloseComponentVoid"/>',
        '<connect src="Store Tab Free" signal="MouseUpVoid" dest="Sound Store" slot="SoundStoreFreeTabOpened"/>',
        '<connect src="Sound Store" signal="ShowPackPage" dest="Pack Info Viewer" slot="OpenComponentVoid"/>',
        '<connect src="Sound Store" signal="ClosePackPage" dest="Pack Info Viewer" slot="CloseComponentVoid"/>',
        '<connect src="Sound Store" signal="ShowCollection" dest="Store Collection" slot="OpenOrClose"/>',
        '<connect src="Sound Store" signal="CollectionTitle" dest="Store Collection Title" slot="SetText"/>',
        '<connect src="Sound Store" signal="StoreInitializing" dest="Store Waiting" slot="OpenOrClose"/>',
        '<connect src="Sound Store" signal="ShowNoResults" dest="Store No Results" slot="OpenOrClose"/>',
        '<connect src="Sound Store" signal="NoResultsMessage" dest="Store No Results" slot="SetText"/>',
        '<connect src="Sound Store" signal="PackDownloading" dest="Store Pack Downloading" slot="OpenOrClose"/>',
        '<tabbed_group title="Store Pack Tabs"><controller control="Store Tab All" component="Sound Banks List"/>'
        '<controller control="Store Tab Free" component="Free Banks List"/><default idx="0"/></tabbed_group>',
    ]
    return pg


def main():
    global OUT
    parser = argparse.ArgumentParser(description="Writes the pages of Quirvel V's editor.")
    parser.add_argument("--out", default=OUT, help="the folder the pages are written into")
    parser.add_argument("--unbound", action="store_true", help="list the visible parameters no page binds")
    args = parser.parse_args()
    OUT = args.out
    pages = [page_oscillators(), page_filter(), page_modulation(), page_sequencer(), page_effects(), page_settings(),
             page_browser(), page_hardware(), page_store(), page_stage()]
    dests = "".join('<dest %s/>' % a(item=item, comp=title) for pg in pages for item, title, _ in pg.dests)
    bound = set()
    for pg in pages:
        pg.write(dests)
        bound.update(pg.bound)
    visible = sorted(n for n, i in PARAMS.items() if i["visible"] and n not in bound)
    if args.unbound:
        print("\n".join(visible))


if __name__ == "__main__":
    main()

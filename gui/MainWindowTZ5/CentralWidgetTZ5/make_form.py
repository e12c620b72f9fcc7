#!/usr/bin/env python3
"""Writes CentralWidgetTZ5.ui, the designer form of the TZ5 central widget.

The form is long and regular (rows of buttons, value rows of label button,
slider and box), so it is kept here as tables and written out as the XML
that uic reads. Edit the tables, then run from this folder:
    python3 make_form.py
and check in both files. The build reads only the .ui file.
"""
import xml.etree.ElementTree as ET

MAX = 16777215

# ---------------------------------------------------------------------------
# Property values


class T(str):
    """A text that passes through translation."""


class F(str):
    """A fixed text: set as it stands, never translated."""


class E(str):
    """An enumeration value."""


class S(str):
    """A set of flags."""


class Size:
    def __init__(self, w, h):
        self.w, self.h = w, h


class Font:
    def __init__(self, family, bold=False):
        self.family, self.bold = family, bold


class Policy:
    def __init__(self, h, v):
        self.h, self.v = h, v


class Pixmap(str):
    pass


def value_element(v):
    if isinstance(v, bool):
        e = ET.Element("bool")
        e.text = "true" if v else "false"
    elif isinstance(v, int):
        e = ET.Element("number")
        e.text = str(v)
    elif isinstance(v, float):
        e = ET.Element("double")
        e.text = repr(v)
    elif isinstance(v, E):
        e = ET.Element("enum")
        e.text = str(v)
    elif isinstance(v, S):
        e = ET.Element("set")
        e.text = str(v)
    elif isinstance(v, Pixmap):
        e = ET.Element("pixmap")
        e.text = str(v)
    elif isinstance(v, T):
        e = ET.Element("string")
        if v:
            e.text = str(v)
    elif isinstance(v, str):  # F and style sheets: never translated
        e = ET.Element("string", notr="true")
        if v:
            e.text = str(v)
    elif isinstance(v, Size):
        e = ET.Element("size")
        ET.SubElement(e, "width").text = str(v.w)
        ET.SubElement(e, "height").text = str(v.h)
    elif isinstance(v, Font):
        e = ET.Element("font")
        ET.SubElement(e, "family").text = v.family
        if v.bold:
            ET.SubElement(e, "weight").text = "75"
            ET.SubElement(e, "bold").text = "true"
    elif isinstance(v, Policy):
        e = ET.Element("sizepolicy", hsizetype=v.h, vsizetype=v.v)
        ET.SubElement(e, "horstretch").text = "0"
        ET.SubElement(e, "verstretch").text = "0"
    elif isinstance(v, tuple) and len(v) == 4:
        e = ET.Element("rect")
        for tag, n in zip(("x", "y", "width", "height"), v):
            ET.SubElement(e, tag).text = str(n)
    else:
        raise TypeError(repr(v))
    return e


def add_props(node, props, tag="property"):
    for name, v in props:
        p = ET.SubElement(node, tag, name=name)
        if name == "sizeHint":
            p.set("stdset", "0")
        p.append(value_element(v))


# ---------------------------------------------------------------------------
# Tree builders. A layout item is (element, cell), cell None or
# (row, column[, rowspan, colspan]).

_spacers = [0]


def widget(cls, name, props=(), layout=None, items=None, children=()):
    e = ET.Element("widget", {"class": cls, "name": name})
    add_props(e, props)
    for item_text in (items or []):
        it = ET.SubElement(e, "item")
        add_props(it, [("text", item_text)])
    if layout is not None:
        e.append(layout)
    for c in children:
        e.append(c)
    return e


def layout(cls, name, props=(), items=()):
    e = ET.Element("layout", {"class": cls, "name": name})
    add_props(e, props)
    for child, cell in items:
        it = ET.SubElement(e, "item")
        if cell is not None:
            r, c = cell[0], cell[1]
            it.set("row", str(r))
            it.set("column", str(c))
            if len(cell) == 4:
                if cell[2] != 1:
                    it.set("rowspan", str(cell[2]))
                if cell[3] != 1:
                    it.set("colspan", str(cell[3]))
        it.append(child)
    return e


def spacer(horizontal=True, w=None, h=None):
    _spacers[0] += 1
    name = ("horizontalSpacer_%d" if horizontal else "verticalSpacer_%d") % _spacers[0]
    if w is None:
        w, h = (40, 20) if horizontal else (20, 40)
    e = ET.Element("spacer", name=name)
    add_props(e, [("orientation", E("Qt::Horizontal" if horizontal else "Qt::Vertical")),
                  ("sizeHint", Size(w, h))])
    return e


def margins(left=None, top=None, right=None, bottom=None):
    out = []
    for n, v in (("leftMargin", left), ("topMargin", top), ("rightMargin", right), ("bottomMargin", bottom)):
        if v is not None:
            out.append((n, v))
    return out


def m0():
    return margins(0, 0, 0, 0)


def hbox(name, props, items):
    return layout("QHBoxLayout", name, props, [(i, None) for i in items])


def vbox(name, props, items):
    return layout("QVBoxLayout", name, props, [(i, None) for i in items])


def grid(name, props, items):
    return layout("QGridLayout", name, props, items)


# ---------------------------------------------------------------------------
# Style sheets of single widgets

ROBOTO = 'font-family: "Roboto";'


def rules(*blocks):
    """blocks: (selector, [declarations]) -> style sheet text."""
    out = []
    for sel, decls in blocks:
        out.append(sel + "\n" + "".join("\t%s\n" % d for d in decls) + "}")
    return "\n".join(out)


def panel_look(border_rgb="rgb(100, 100, 100)", color_rgb="rgb(100, 100, 100)"):
    return ["border: 3px solid;", "border-radius: 6px;", "background-color: rgb(0, 0, 0);",
            "border-color: %s;" % border_rgb, "color: %s;" % color_rgb,
            "font-size: 24px;", "font-weight: bold;", ROBOTO]


def accent_decls(a):
    return ["border: 3px solid;", "border-radius: 6px;", "background-color: %s;" % a,
            "border-color: %s;" % a, "color: rgb(0, 0, 0);"]


def panel_style(a):
    """Panel button style with its accent colour."""
    return rules(("QPushButton{", panel_look()),
                 ("QPushButton::pressed{", accent_decls(a)),
                 ("QPushButton::checked{", accent_decls(a)))


def action_style(a):
    """Action button style: the panel button style with a disabled look."""
    return rules(("QPushButton {", panel_look()),
                 ("QPushButton::pressed{", accent_decls(a)),
                 ("QPushButton::checked{", accent_decls(a)),
                 ("QPushButton:disabled{", panel_look("rgb(40, 40, 40)", "rgb(40, 40, 40)")))


def antenna_style(a, keep_on_disabled):
    """Antenna button style; keep_on_disabled names the disabled states in
    the pressed and checked selectors as well."""
    pressed = "QPushButton::pressed, QPushButton::pressed:disabled{" if keep_on_disabled else "QPushButton::pressed{"
    checked = "QPushButton::checked, QPushButton::checked:disabled{" if keep_on_disabled else "QPushButton::checked{"
    return rules(("QPushButton{", panel_look()),
                 ("QPushButton:disabled{", panel_look("rgb(50, 50, 50)", "rgb(50, 50, 50)")),
                 (pressed, accent_decls(a)),
                 (checked, accent_decls(a)))


CLOSE_STYLE = rules(("QPushButton{", [
    "border: 0px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);",
    "border-color: rgba(100, 100, 100, 0);", "color: rgba(100, 100, 100, 0);", "font-size: 24px;",
    "font-weight: bold;", ROBOTO, "image: url(:/resource/mainWindowTZ5/dock_close.png);",
    "height: 30px;", "width: 40px;"]))

TITLE_STYLE = 'font-family: "Roboto";\nfont-size: 23px;'

PAGE_AREA_STYLE = rules(("QWidget{", ["background-color: rgb(0, 0, 0);"]),
                        ("QLabel{", ["border: 0px solid;", "background-color: rgba(0, 0, 0, 0);",
                                     "color: rgb(225, 225, 225);", "font-size: 18px;"]))

CLOCK_STYLE = rules(("QLabel{", ["background-color: rgba(0, 0, 0, 0);", "color: rgb(200, 200, 200);",
                                 "font-size: 23px;", "font-weight: bold;", ROBOTO]))


def plain_label_style(color, size=19):
    return rules(("QLabel{", ["border: 0px solid;", "background-color: rgba(0, 0, 0, 0);",
                              "color: %s;" % color, "font-size: %dpx;" % size, ROBOTO]))


def value_button_style(color):
    """Mixer value button style, and the band marker buttons in their colour."""
    on = ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);", "color: %s;" % color]
    return rules(("QPushButton{", ["border: 2px solid;", "border-radius: 0px;",
                                   "background-color: rgba(0, 0, 0, 0);", "border-color: rgba(255, 255, 255, 0);",
                                   "min-width: 50px;", "min-height: 20px;", "color: %s;" % color,
                                   "font-size: 19px;", ROBOTO]),
                 ("QPushButton::pressed{", on), ("QPushButton::checked{", on))


HANDLE_GRADIENT = ("background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                   "stop:0 rgba(109, 109, 109, 255), stop:1 rgba(194, 194, 194, 255));")

MIXER_SLIDER_STYLE = rules(
    ("QSlider::groove:vertical {", ["background: rgb(103, 103, 103);", "position: absolute;",
                                    "left: 44px;", "right: 44px;"]),
    ("QSlider::handle:vertical {", ["height: 30px;", "width: 30px;", "border: 0px solid;", HANDLE_GRADIENT,
                                    "margin: 0 -8px;"]),
    ("QSlider::add-page:vertical {", ["background: rgb(34, 185, 255);"]),
    ("QSlider::sub-page:vertical {", ["background: rgb(90, 90, 90);"]))


def label_button_style(color, extra_base=(), min_width=None, size=19):
    """Label buttons of the value rows: text only, right-aligned."""
    base = ["background-color: rgba(0, 0, 0, 0);", "border: 2px solid rgba(255, 255, 255, 0);",
            "border-radius: 0px;"] + list(extra_base) + ["color: %s;" % color, "font-size: %dpx;" % size,
                                                        ROBOTO, "text-align: right;"]
    if min_width is not None:
        base.append("min-width: %dpx;" % min_width)
    on = ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);", "color: %s;" % color]
    return rules(("QPushButton{", base), ("QPushButton::pressed{", on), ("QPushButton::checked{", on))


BLUE_LABEL_STYLE = label_button_style("rgb(95, 205, 255)", ["min-width: 50px;", "min-height: 20px;"])
YELLOW_LABEL_STYLE = label_button_style("rgb(255, 235, 59)", min_width=60)
CW_LABEL_STYLE = label_button_style("rgb(255, 213, 79)", ["min-width: 100px;", "max-width: 100px;"])


def coloured_label_style(c, p, w, compress=False):
    extra = ["min-width: 100px;", "max-width: 100px;"] if compress else []
    base = ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);",
            "border-color: rgba(255, 255, 255, 0);"] + extra + [
        "color: %s;" % c, "font-size: 19px;", ROBOTO, "text-align: right;", "min-width: %dpx;" % w]
    on = ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);", "color: %s;" % p]
    return rules(("QPushButton{", base), ("QPushButton::pressed{", on), ("QPushButton::checked{", on))


def horizontal_slider_style(fill, inset, handle_height):
    return rules(
        ("QSlider::groove:horizontal {", ["background: rgb(103, 103, 103);", "position: absolute;",
                                          "top: %dpx;" % inset, "bottom: %dpx;" % inset]),
        ("QSlider::handle:horizontal {", ["width: 30px;", "height: %dpx;" % handle_height, "border: 0px solid;",
                                          "margin: -4px;", HANDLE_GRADIENT]),
        ("QSlider::sub-page:horizontal {", ["background: %s;" % fill]),
        ("QSlider::add-page:horizontal {", ["background: rgb(90, 90, 90);"]))


BLUE_SLIDER_STYLE = horizontal_slider_style("rgb(34, 185, 255)", 19, 40)


def threshold_slider_style(fill):
    return horizontal_slider_style(fill, 18, 15)


def cw_slider_style(fill):
    return horizontal_slider_style(fill, 19, 15)


def value_box_style(cls, color, selection, width=None):
    base = ["background-color: rgb(30, 30, 30);", "selection-background-color: %s;" % selection,
            "color: %s;" % color, "font-size: 19px;", ROBOTO, "text-align: left;",
            "border: 3px solid rgb(100, 100, 100);", "border-radius: 6px;"]
    if width is not None:
        base += ["min-width: %dpx;" % width, "max-width: %dpx;" % width]
    button = ["background-color: rgba(0, 0, 0, 0);", "subcontrol-origin: border;"]
    return rules((cls + "{", base),
                 (cls + "::up-button{", button + ["subcontrol-position: top right;", "width: 16px;",
                                                  "height: 16px;", "border-width: 3px;"]),
                 (cls + "::down-button{", button + ["subcontrol-position: bottom right;", "width: 16px;",
                                                    "height: 16px;", "border-width: 3px;",
                                                    "border-top-width: 0px;"]))


BLUE_BOX_STYLE = value_box_style("QSpinBox", "rgb(95, 205, 255)", "rgb(63, 138, 170)")
YELLOW_BOX_STYLE = value_box_style("QDoubleSpinBox", "rgb(255, 235, 59)", "rgb(170, 141, 52)", 100)


def row_frame_style(border):
    return rules(("QFrame{", ["background-color: rgba(0, 0, 0, 0);", "border: 2px solid;",
                              "border-radius: 0px;", "border-color: %s;" % border]))


ROW_FRAME_STYLE = row_frame_style("rgba(34, 185, 255, 0)")


def text_label_style(color):
    """Value labels beside a slider: no border, left-aligned text."""
    return rules(("QLabel{", ["border: 0px solid;", "background-color: rgba(0, 0, 0, 0);",
                              "color: %s;" % color, "font-size: 19px;", ROBOTO, "text-align: left;"]))


CW_VALUE_STYLE = text_label_style("rgb(255, 213, 79)")
BLUE_VALUE_STYLE = text_label_style("rgb(95, 205, 255)")

CAPTION_STYLE = rules(("QLabel{", ["border: 2px solid;", "border-radius: 0px;",
                                   "background-color: rgba(0, 0, 0, 0);", "border-color: rgba(255, 255, 255, 0);",
                                   "color: rgb(255, 87, 34);", "font-size: 19px;", ROBOTO,
                                   "text-align: right;"]))

ATU_MESSAGE_STYLE = 'font-family: "Roboto";\nfont-size: 23px;\ncolor: #FFEB3B;'


def key_style(k, l, disabled=False):
    base = ["border: 3px solid;", "border-radius: 6px;", "background-color: %s;" % k, "border-color: %s;" % k,
            "color: rgb(250, 250, 250);", "font-size: 24px;", "font-weight: bold;", ROBOTO]
    on = ["border: 3px solid;", "border-radius: 6px;", "background-color: %s;" % l, "border-color: %s;" % l]
    blocks = [("QPushButton{", base), ("QPushButton::pressed{", on), ("QPushButton::checked{", on)]
    if disabled:
        blocks.append(("QPushButton:disabled{", [
            "border: 3px solid;", "border-radius: 6px;", "background-color: rgb(100, 100, 100);",
            "border-color: rgb(100, 100, 100);", "color: rgb(250, 250, 250);", "font-size: 24px;",
            "font-weight: bold;", ROBOTO]))
    return rules(*blocks)


DIGIT_KEY = key_style("#1565C0", "#1E88E5")
UNIT_KEY = key_style("#D84315", "#F4511E")
CLEAR_KEY = key_style("#9E9D24", "#C0CA33")
SET_KEY = key_style("#2E7D32", "#43A047", disabled=True)
STEP_KEY = key_style("#0D47A1", "#1E88E5")


def field_style(size, bold):
    decls = ["border: 3px solid;", "border-radius: 6px;", "background-color: rgb(40, 40, 40);",
             "selection-background-color: gray;", "border-color: rgb(100, 100, 100);",
             "font-size: %dpx;" % size]
    if bold:
        decls.append("font-weight: bold;")
    decls += [ROBOTO, "color: rgb(250, 250, 250);", "padding: 0 8px;"]
    return rules(("QLineEdit{", decls))


HEADER_GRADIENT = ("background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                   "stop:0 rgba(99, 99, 99, 255), stop:0.88 rgba(117, 117, 117, 255), "
                   "stop:1 rgba(180, 180, 180, 255));")
SELECTED = ["background: rgb(255, 255, 255);", "color: rgb(0, 0, 0);"]
PROFILE_TABLE_STYLE = rules(
    ("QWidget{", ["background: rgb(10, 10, 10);", "background-color: rgb(10, 10, 10);", "color: #FFFFFF;"]),
    ("QTableView{", ["background: rgb(55, 55, 55);", "background-color: rgb(55, 55, 55);",
                     "alternate-background-color: rgb(70, 70, 70);", "border-width: 0px;",
                     "selection-background-color: rgb(20, 20, 20);", "gridline-color: rgba(128, 128, 128, 60);",
                     "color: #FFFFFF;", "font-size: 18px;", "font-weight: bold;", ROBOTO]),
    ("QTableView QTableCornerButton::section{", [HEADER_GRADIENT, "border: 1px solid #383B3D;",
                                                 "alternate-background-color: rgb(70, 70, 70);", "color: #FFFFFF;",
                                                 "image: url(://resource/MemoryPanel/corner2.png);"]),
    ("QTableView::item:edit-focus{", SELECTED),
    ("QTableView::item:editable{", SELECTED),
    ("QTableView::item:selected{", SELECTED),
    ("QTableView::item:selected:!active{", SELECTED),
    ("QHeaderView{", ["font-size: 18px;", "font-weight: bold;", ROBOTO, "background-color: rgb(55, 55, 55);"]),
    ("QHeaderView::section{", ["color: #FFFFFF;", "border-radius: 0px;", "padding: 4px;",
                               "border: 0px solid #2e3236;", "border: 1px solid #383B3D;", HEADER_GRADIENT]))

TOP_FONT = Font("Roboto", bold=True)

# ---------------------------------------------------------------------------
# Small widget helpers


def minmax(minw=None, minh=None, maxw=None, maxh=None):
    out = []
    if minw is not None or minh is not None:
        out.append(("minimumSize", Size(minw or 0, minh or 0)))
    if maxw is not None or maxh is not None:
        out.append(("maximumSize", Size(MAX if maxw is None else maxw, MAX if maxh is None else maxh)))
    return out


def button(name, text, props=(), style=None, checkable=False, checked=None, exclusive=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    if text is not None:
        p.append(("text", text))
    if checkable:
        p.append(("checkable", True))
    if checked is not None:
        p.append(("checked", checked))
    if exclusive is not None:
        p.append(("autoExclusive", exclusive))
    return widget("QPushButton", name, p)


def label(name, text, props=(), style=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    p.append(("text", text))
    return widget("QLabel", name, p)


def gap(name, minw=0, minh=0, maxw=None):
    return widget("QWidget", name, minmax(minw, minh, maxw, None if maxw is None else MAX))


def slider(name, lo, hi, value, props=(), style=None, vertical=False, page=None, tracking=None,
           position=None, single=None, inverted=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    p += [("minimum", lo), ("maximum", hi)]
    if single is not None:
        p.append(("singleStep", single))
    if page is not None:
        p.append(("pageStep", page))
    p.append(("value", value))
    if position is not None:
        p.append(("sliderPosition", position))
    if tracking is not None:
        p.append(("tracking", tracking))
    p.append(("orientation", E("Qt::Vertical" if vertical else "Qt::Horizontal")))
    if inverted is not None:
        p.append(("invertedAppearance", inverted))
    return widget("QSlider", name, p)


def spinbox(name, lo, hi, value, props=(), style=None, suffix=None, single=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    if suffix is not None:
        p.append(("suffix", suffix))
    p += [("minimum", lo), ("maximum", hi)]
    if single is not None:
        p.append(("singleStep", single))
    p.append(("value", value))
    return widget("QSpinBox", name, p)


def dspinbox(name, lo, hi, value, decimals, step, props=(), style=None, read_only=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    if read_only is not None:
        p.append(("readOnly", read_only))
    p += [("decimals", decimals), ("minimum", float(lo)), ("maximum", float(hi)),
          ("singleStep", float(step)), ("value", float(value))]
    return widget("QDoubleSpinBox", name, p)


def frame(name, lay, props=(), styled=True, style=None):
    p = list(props)
    if style is not None:
        p.append(("styleSheet", style))
    if styled:
        p += [("frameShape", E("QFrame::StyledPanel")), ("frameShadow", E("QFrame::Raised"))]
    return widget("QFrame", name, p, layout=lay)


def close_button(n, text):
    return button("pcSettingsClose%s" % n, T(text) if text is not None else None, style=CLOSE_STYLE)


def title_row(layout_name, label_name, title, close, close_text, late=False, spacing0=False):
    """Title row: title label, expanding spacer, close button."""
    props = []
    if spacing0:
        props.append(("spacing", 0))
    props += margins(top=3, right=29) if late else margins(right=20)
    items = []
    if label_name is not None:
        lp = minmax(maxw=MAX, maxh=50) if late else []
        items.append(label(label_name, T(title), lp, style=TITLE_STYLE))
    items.append(spacer())
    items.append(close_button(close, close_text))
    return hbox(layout_name, props, items)


# ---------------------------------------------------------------------------
# Frame: status row and tool bar

STATUS = [  # name, minimum width, maximum width, text
    ("lbStep", 150, 150, "<html><head/><body><p>STP: 100 Hz</p></body></html>"),
    ("lbFilter", 165, MAX, "<html><head/><body><p>FLTR: 3.2 kHz</p></body></html>"),
    ("lbRF", 122, 120, "RF: 120 dB"),
    ("lbVolume", 135, 135, "VOL: -20 dB"),
    ("lbPower", 130, 130, "PWR: 100%"),
    ("lbTunePower", 140, 140, "T.PWR: 100%"),
    ("lbMic", 153, 140, "MIC PC: 20 dB"),
    ("lbWpm", 140, 140, "CW: 35 wpm"),
]


def status_row():
    items = [label(n, T(t), minmax(lo, 0, hi, 40) + [("font", TOP_FONT)]) for n, lo, hi, t in STATUS]
    items.append(spacer(w=13, h=0))
    return hbox("horizontalLayout_9", [("spacing", 10)] + margins(6, 0, 2, 0), items)


def antenna_combo(name, items):
    return widget("QComboBox", name, [("enabled", True)] + minmax(70, 32, 70, None) +
                  [("font", TOP_FONT), ("maxVisibleItems", 20), ("currentIndex", 0)],
                  items=[T(i) for i in items])


def antenna_row():
    ant_label = lambda n, t: label(n, T(t), minmax(85, 0, 85, None) + [
        ("font", TOP_FONT), ("alignment", S("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"))])
    picture = lambda n: widget("QLabel", n, [("text", T("")),
                                             ("pixmap", Pixmap(":/resource/mainWindowTZ5/antena.png")),
                                             ("scaledContents", True)])
    items = [
        ant_label("lbRxAnt", "HF RX"), picture("label_2"),
        antenna_combo("cbAntHfRx", ["A1", "A2", "A3", "A4", "ADC"]),
        antenna_combo("cbAntVhfRx", ["A1", "A2", "ADC"]),
        ant_label("lbTxAnt", "HF TX"), picture("label_5"),
        antenna_combo("cbAntHfTx", ["A1", "A2", "A3", "A4", "DAC"]),
        antenna_combo("cbAntVhfTx", ["A1", "A2", "DAC"]),
        gap("widget_8", 5, 0, 5),
        label("label_6", T("PRMP:"), [("font", TOP_FONT)]),
        widget("QComboBox", "cbPreamp", minmax(92, 32, 92, None) +
               [("font", TOP_FONT), ("maxVisibleItems", 20), ("currentIndex", 3)],
               items=[T("-20 dB"), T("-10dB"), T("0 dB"), T("+10 dB")]),
        spacer(),
        label("lbTime", T(""), style=CLOCK_STYLE),
    ]
    return widget("QWidget", "widget_4", minmax(0, 30, MAX, 40),
                  layout=hbox("horizontalLayout_3", [("spacing", 0)] + m0(), items))


def mode_button(name, text, width, enabled, checked):
    return button(name, T(text), [("enabled", enabled)] + minmax(width, 32, width, None) + [("font", TOP_FONT)],
                  checkable=True, checked=checked)


def mode_row():
    combo = lambda n, w, items, idx: widget("QComboBox", n, minmax(w, 32, w, None) + [
        ("font", TOP_FONT), ("maxVisibleItems", 20), ("currentIndex", idx)], items=[T(i) for i in items])
    items = [
        mode_button("pbRXMode", "RX", 60, True, True), gap("widget_16", 10),
        mode_button("pbTXMode", "TX", 60, False, False), gap("widget_17", 10),
        mode_button("pbTXTune", "TUNE", 80, False, False), gap("widget_18", 10),
        combo("cbAgc", 160, ["AGC: OFF", "AGC: LONG", "AGC: SLOW", "AGC: MED", "AGC: FAST", "AGC: USER"], 1),
        gap("widget_21", 10),
        combo("cbMode", 110, ["AM", "SAM", "DSB", "LSB", "USB", "CW", "NFM", "DIGL", "DIGU", "WFM", "DRM"], 0),
        spacer(w=0, h=20),
        button("pbBreakIn", T(" BREAK IN "), [("enabled", True), ("font", TOP_FONT)], checkable=True,
               checked=False),
        button("pbMon", T(" MON "), [("enabled", True)] + minmax(68, 32, 68, None) + [("font", TOP_FONT)],
               checkable=True, checked=False),
        gap("widget_19", 10),
    ]
    return hbox("horizontalLayout_5", [("spacing", 0)] + margins(18, 2, None, 2), items)


DSP_GRID = [  # column, row 0, row 1
    (0, ("pbRit", " RIT "), ("pbBin", "BIN")),
    (1, ("pbXit", " XIT "), ("pbNr", "NR")),
    (2, ("pbComp", " COMP "), ("pbAnf", "ANF")),
    (3, ("pbSql", " SQL "), ("pbApf", "APF")),
    (4, ("pbVox", " VOX "), ("pbDse", "DSE")),
    (5, ("pbMute", " MUTE "), ("pbNb1", "NB1")),
    (6, ("pbRXEQ", " R.EQ "), ("pbNb2", "NB2")),
    (7, ("pbTXEQ", " T.EQ "), ("pbNf", "NF")),
    (9, ("pbSubRX", " Sub RX "), ("pbCtcss", "CTCSS")),
    (10, ("pbSplit", " SPLIT "), ("pbStereo", " STEREO ")),
]


def dsp_grid():
    items = []
    for col, top, bottom in DSP_GRID:
        for row, (name, text) in ((0, top), (1, bottom)):
            minw = 106 if name == "pbSplit" else 0
            items.append((button(name, T(text), [("enabled", True)] + minmax(minw, 0, MAX, MAX) +
                                 [("font", TOP_FONT)], checkable=True, checked=False), (row, col)))
        if col == 7:
            items.append((spacer(), (1, 8)))
    return grid("gridLayout_56", margins(12, 0, 0, 0), items)


def tool_bar():
    meter = widget("QWidget", "widgetSmeter", minmax(483, 210, 483, 210),
                   layout=vbox("verticalLayout_21", [("spacing", 0)] + m0(),
                               [hbox("playoutSmeterTZ5", [], [])]))
    items = [
        (meter, (0, 0, 4, 1)),
        (antenna_row(), (0, 1, 1, 4)),
        (mode_row(), (1, 1, 1, 3)),
        (widget("QWidget", "wgtScale", minmax(420, 75, 420, 75)), (2, 1)),
        (widget("QWidget", "wgtScale_2", minmax(320, 75, 320, 75)), (2, 3)),
        (spacer(), (2, 4)),
        (dsp_grid(), (3, 1, 1, 3)),
    ]
    return widget("QWidget", "wgtTz5ToolBar", minmax(0, 220, MAX, 220),
                  layout=grid("gridLayout_2", [("horizontalSpacing", 6), ("verticalSpacing", 0)] +
                              margins(0, 0, 2, 5), items))


# ---------------------------------------------------------------------------
# Page 0: mixer

MIXER = [  # frame, frame props, label, text, slider, range, value, value button, fixed policy
    ("wgtMixerVolumeA", "plain", "lb1kHzValue_2", "VOLUME A", "slMixerVolumeA", (-60, 0), -10, "pbMixerVolumeA", True),
    ("wgtMixerBalanceA", "panel", "lb1kHzValue_3", "BALANCE A", "slMixerBalanceA", (-40, 40), 0, "pbMixerBalanceA", True),
    ("wgtMixerVolumeB", "panel", "lb1kHzValue_4", "VOLUME B", "slMixerVolumeB", (-60, 0), 0, "pbMixerVolumeB", True),
    ("wgtMixerBalanceB", "panel", "lb1kHzValue_5", "BALANCE B", "slMixerBalanceB", (-40, 40), 0, "pbMixerBalanceB", False),
]

MIXER_LABEL_STYLE = plain_label_style("rgb(95, 205, 255)")
MIXER_VALUE_STYLE = value_button_style("rgb(95, 205, 255)")
CENTRED = S("Qt::AlignCenter")


def mixer_channel(fname, kind, lname, text, sname, rng, value, bname, fixed_policy):
    stem = fname[3:]
    bp = [("sizePolicy", Policy("Preferred", "Fixed"))] if fixed_policy else []
    inner = grid("gl" + stem, [("verticalSpacing", 3)] + margins(bottom=2), [
        (label(lname, T(text), [("alignment", CENTRED)], style=MIXER_LABEL_STYLE), (0, 0, 1, 3)),
        (slider(sname, rng[0], rng[1], value, minmax(100, 0), style=MIXER_SLIDER_STYLE, vertical=True, page=1),
         (1, 0, 1, 3)),
        (button(bname, T("0 dB"), bp, style=MIXER_VALUE_STYLE, checkable=True, checked=False), (2, 0, 1, 3)),
    ])
    lay = layout("QVBoxLayout", "vl" + stem, [("spacing", 0)] + margins(5, 0, 5, 0), [(inner, None)])
    if kind == "plain":
        return frame(fname, lay, minmax(0, 0), styled=False)
    return frame(fname, lay, minmax(60, 0))


def page_mixer():
    rx = lambda n, t, c: button(n, T(t), minmax(65, 35), style=panel_style("rgb(34, 185, 255)"),
                                checkable=True, checked=c, exclusive=True)
    sound = lambda n, t, extra=(): button(n, T(t), list(extra) + minmax(65, 35),
                                          style=action_style("rgb(0, 200, 83)"), checkable=True, checked=False)
    chans = [mixer_channel(*row) for row in MIXER]
    items = [
        (title_row("horizontalLayout_21", "label_44", "MIXER", 1, "PushButton", spacing0=True), (0, 0, 1, 9)),
        (spacer(), (1, 0)),
        (vbox("verticalLayout_3", [], [rx("pbMixerRx1SW", "RX1", True), rx("pbMixerRx2SW", "RX2", False)]), (1, 1)),
        (chans[0], (1, 2)), (chans[1], (1, 3)),
        (gap("widget", 50), (1, 4)),
        (chans[2], (1, 5)), (chans[3], (1, 6)),
        (widget("QWidget", "widget_2", minmax(65, 0), layout=vbox("verticalLayout_43", m0(), [
            sound("pbSdrSound", " SDR SOUND ", [("enabled", True)]), sound("pbPcSound", "PC SOUND "),
            sound("pbSpeaker", "SPEAKER")])), (1, 7)),
        (spacer(), (1, 8)),
    ]
    return widget("QWidget", "pageMixer", layout=grid("gridLayout_46", [("horizontalSpacing", 30)] +
                                                      margins(top=2, bottom=0), items))


# ---------------------------------------------------------------------------
# Page 1: receive equalizer

RX_EQ = [  # frame, label, text, marker, slider
    ("wgtRxEq31", "label_7", "31", "pbRxEqMarker31", "slRx32Hz"),
    ("wgtRxEq63", "label_11", "63", "pbRxEqMarker63", "slRx63Hz"),
    ("wgtRxEq87", "label_13", "87", "pbRxEqMarker87", "slRx87Hz"),
    ("wgtRxEq125", "label_15", "125", "pbRxEqMarker125", "slRx125Hz"),
    ("wgtRxEq175", "label_17", "175", "pbRxEqMarker175", "slRx175Hz"),
    ("wgtRxEq250", "label_19", "250", "pbRxEqMarker250", "slRx250Hz"),
    ("wgtRxEq350", "label_21", "350", "pbRxEqMarker350", "slRx350Hz"),
    ("wgtRxEq500", "label_23", "500", "pbRxEqMarker500", "slRx500Hz"),
    ("wgtRxEq700", "label_25", "700", "pbRxEqMarker700", "slRx700Hz"),
    ("wgtRxEq1k", "label_27", "1.0K", "pbRxEqMarker1k", "slRx1kHz"),
    ("wgtRxEq1_4k", "label_29", "1.4K", "pbRxEqMarker1_4k", "slRx1_4kHz"),
    ("wgtRxEq2k", "label_31", "2.0K", "pbRxEqMarker2k", "slRx2kHz"),
    ("wgtRxEq2_8k", "label_33", "2.8K", "pbRxEqMarker2_8k", "slRx2_8kHz"),
    ("wgtRxEq4k", "label_35", "4.0K", "pbRxEqMarker4k", "slRx4kHz"),
    ("wgtRxEq5_6k", "label_37", "5.6K", "pbRxEqMarker5_6k", "slRx5_6kHz"),
    ("wgtRxEq8k", "label_39", "8.0K", "pbRxEqMarker8k", "slRx8kHz"),
    ("wgtRxEq11k", "label_41", "11.2K", "pbRxEqMarker11k", "slRx11_2kHz"),
    ("wgtRxEq16k", "label_9", "16.0K", "pbRxEqMarker16k", "slRx16kHz"),
]

BAND_LABEL_STYLE = plain_label_style("rgb(43, 214, 87)")
BAND_MARKER_STYLE = value_button_style("rgb(43, 214, 87)")


def page_rx_equalizer():
    items = [(title_row("horizontalLayout_32", "lbRxEqTitle", "RX EQUALIZER", 2, "PushButton"), (0, 1, 1, 18))]
    for col, (fname, lname, text, marker, sname) in enumerate(RX_EQ, start=1):
        stem = fname[3:]
        gprops = [("verticalSpacing", 3)] + ([] if fname == "wgtRxEq87" else margins(bottom=2))
        inner = grid("gl" + stem, gprops, [
            (button(marker, T("0"), minmax(54, 24), style=BAND_MARKER_STYLE, checkable=True, checked=False),
             (0, 0, 1, 3)),
            (slider(sname, -15, 15, 0, minmax(65, 0), vertical=True, page=1), (1, 0, 1, 3)),
            (label(lname, T(text), [("alignment", CENTRED)], style=BAND_LABEL_STYLE), (2, 0, 1, 3)),
        ])
        lay = layout("QVBoxLayout", "vl" + stem, [("spacing", 0)] + m0(), [(inner, None)])
        fprops = minmax(20, 0)
        if fname == "wgtRxEq87":
            fprops.append(("styleSheet", ""))
        if fname in ("wgtRxEq87", "wgtRxEq8k"):
            fprops.append(("lineWidth", 1))
        items.append((frame(fname, lay, fprops, styled=False), (1, col)))
    return widget("QWidget", "pageRxEqualizer", layout=grid("gridLayout_4", [("horizontalSpacing", 1)] +
                                                            margins(top=2, right=9, bottom=0), items))


def page_tx_equalizer():
    items = [(title_row("horizontalLayout_33", None, None, 3, "PushButton", spacing0=True), (0, 1, 1, 2)),
             (hbox("playoutTxProc", [], []), (1, 1, 1, 2))]
    return widget("QWidget", "pageTxEqualizer", layout=grid("gridLayout_37", [("horizontalSpacing", 1)] +
                                                            margins(9, 2, 9, 0), items))


def page_agc():
    items = [(title_row("horizontalLayout_34", "label_45", "AGC SETTINGS", 4, "PushButton"), (0, 0, 1, 2)),
             (spacer(horizontal=False), (1, 0))]
    return widget("QWidget", "pageAgc", layout=grid("gridLayout_41", margins(top=2, bottom=0), items))


# ---------------------------------------------------------------------------
# Page 4: front end

BLUE, ORANGE, GREEN = "rgb(34, 185, 255)", "rgb(255, 87, 34)", "rgb(0, 200, 83)"
FRONT_END = [  # row, column, name, text, minimum width, style kind, accent, checked, exclusive
    (0, 0, "pbRxWf", "RX WF", 65, "panel", "rgb(0, 191, 165)", True, False),
    (1, 0, "pbWfAuto", " WF AUTO ", 65, "panel", BLUE, True, False),
    (2, 0, "pbVhfLna", "VHF LNA", 65, "panel", "rgb(186, 104, 200)", True, False),
    (3, 0, "pbExtRef", " USE EXT REF ", 65, "panel", "rgb(255, 235, 59)", False, False),
    (4, 0, "pbAudioOff", "AUDIO OFF", 65, "panel", GREEN, False, False),
    (0, 2, "pbSr39kHz", "39 kHz", 110, "panel", ORANGE, True, True),
    (1, 2, "pbSr78kHz", "78 kHz", 110, "panel", ORANGE, False, True),
    (2, 2, "pbSr156kHz", "156 kHz", 110, "panel", ORANGE, False, True),
    (3, 2, "pbSr312kHz", "312 kHz", 110, "panel", ORANGE, False, True),
    (0, 4, "pbHfA1RxOnly", " RX ONLY A1 ", 130, "rxonly", BLUE, False, False),
    (1, 4, "pbHfA2RxOnly", " RX ONLY A2 ", 130, "rxonly", BLUE, False, False),
    (2, 4, "pbHfA3RxOnly", " RX ONLY A3 ", 130, "rxonly", BLUE, False, False),
    (3, 4, "pbHfA4RxOnly", " RX ONLY A4 ", 130, "rxonly", BLUE, False, False),
    (0, 5, "pbHfA1Rx", "RX HF A1", 130, "panel", GREEN, True, False),
    (1, 5, "pbHfA2Rx", "RX HF A2", 130, "panel", GREEN, False, False),
    (2, 5, "pbHfA3Rx", "RX HF A3", 130, "panel", GREEN, False, False),
    (3, 5, "pbHfA4Rx", "RX HF A4", 130, "panel", GREEN, False, False),
    (4, 5, "pbHfAdcIn", "RX IN", 65, "panel", BLUE, False, False),
    (0, 6, "pbHfA1Tx", "TX HF A1", 130, "hftx", ORANGE, True, False),
    (1, 6, "pbHfA2Tx", "TX HF A2", 130, "hftx", ORANGE, False, False),
    (2, 6, "pbHfA3Tx", "TX HF A3", 130, "hftx", ORANGE, False, False),
    (3, 6, "pbHfA4Tx", "TX HF A4", 130, "hftx", ORANGE, False, False),
    (4, 6, "pbHfDacOut", "DAC OUT", 130, "panel", ORANGE, False, False),
    (0, 8, "pbVhfA1Rx", " RX VHF A1 ", 130, "panel", "rgb(175, 180, 43)", True, False),
    (1, 8, "pbVhfA2Rx", "RX VHF A2", 130, "panel", "rgb(175, 180, 43)", False, False),
    (2, 8, "pbVhfAdcIn", "RX IN", 65, "panel", BLUE, False, False),
    (0, 9, "pbVhfA1Tx", " TX VHF A1 ", 130, "panel", ORANGE, True, False),
    (1, 9, "pbVhfA2Tx", "TX VHF A2", 130, "panel", ORANGE, False, False),
    (2, 9, "pbVhfDacOut", "DAC OUT", 130, "panel", ORANGE, False, False),
]


def style_of(kind, accent):
    if kind == "panel":
        return panel_style(accent)
    if kind == "action":
        return action_style(accent)
    if kind == "rxonly":
        return antenna_style(accent, True)
    if kind == "hftx":
        return antenna_style(accent, False)
    raise ValueError(kind)


def page_front_end():
    matrix = []
    for row, col, name, text, minw, kind, accent, checked, exclusive in FRONT_END:
        matrix.append((button(name, F(text), minmax(minw, 35), style=style_of(kind, accent), checkable=True,
                              checked=checked, exclusive=exclusive), (row, col)))
    for name, col in (("widget_20", 1), ("widget_14", 3), ("widget_15", 7)):
        matrix.append((gap(name, 16, 0), (0, col, 4, 1)))
    matrix += [(gap("widget_7", 18, 0), (0, 10)), (spacer(w=0, h=20), (2, 10)),
               (spacer(horizontal=False), (5, 0, 1, 11))]
    buttons = widget("QWidget", "widget_5", layout=grid("gridLayout_49", [("spacing", 10)] +
                                                        margins(10, 10, 10, 10), matrix))
    items = [(title_row("horizontalLayout_35", "label_46", "FRONT END SETTINGS", 5, "PushButton"), (1, 0, 1, 2)),
             (buttons, (2, 0))]
    return widget("QWidget", "pageFrontEnd", layout=grid("gridLayout_42", margins(top=2, bottom=0), items))


# ---------------------------------------------------------------------------
# Page 5: transmitter

TX_ROWS = [  # stem, cell, label text, range, value
    ("SsbLow", (1, 0, 1, 2), "SSB LOW:", (10, 700), 80),
    ("SsbHigh", (2, 0, 1, 2), "SSB HIGH:", (1000, 10000), 2700),
    ("AmHigh", (3, 0, 1, 2), "AM HIGH:", (1000, 10000), 2700),
    ("FmDeviation", (4, 0, 1, 2), "FM DEV:", (2000, 9000), 6500),
    ("DiglLow", (1, 2), "DIGL LOW:", (60, 10000), 60),
    ("DiglHigh", (2, 2), "DIGL HIGH:", (60, 10000), 2700),
    ("DiglOffset", (3, 2), "DIGL OFFSET:", (0, 10000), 2200),
    ("DiguLow", (1, 4), "DIGU LOW:", (60, 10000), 60),
    ("DiguHigh", (2, 4), "DIGU HIGH:", (60, 10000), 2700),
    ("DiguOffset", (3, 4), "DIGU OFFSET:", (0, 10000), 1500),
]


def page_transmitter():
    items = [(title_row("horizontalLayout_36", "label_51", "TRANSMITTER", 6, "PushButton"), (0, 0, 1, 5))]
    for stem, cell, text, (lo, hi), value in TX_ROWS:
        row = hbox("hlTx" + stem, [("spacing", 5)] + margins(5, 0, 5, 0), [
            button("pbTx" + stem, T(text), minmax(54, 24), style=BLUE_LABEL_STYLE, checkable=True, checked=False),
            slider("slTx" + stem, lo, hi, value, minmax(182, 54, 182, MAX), style=BLUE_SLIDER_STYLE,
                   page=10 if stem == "FmDeviation" else None, tracking=True, single=1),
            spinbox("sbTx" + stem, lo, hi, value, minmax(100, 40, 100, MAX), style=BLUE_BOX_STYLE,
                    suffix=T(" Hz"), single=1),
        ])
        items.append((frame("wgtTx" + stem, row, minmax(0, 58)), cell))
    for name, lay, sync, col in (("widget_6", "horizontalLayout_25", "pbDiglSync", 2),
                                 ("widget_13", "horizontalLayout_26", "pbDiguSync", 4)):
        items.append((widget("QWidget", name, layout=hbox(lay, [("spacing", 0)] + margins(0, 0, 5, 0), [
            spacer(), button(sync, T(" SYNC WITH RX "), minmax(0, 40), style=panel_style(BLUE), checkable=True,
                             checked=True)])), (4, col)))
    return widget("QWidget", "pageTransmitter", layout=grid("gridLayout_47", [("spacing", 0)] +
                                                            margins(10, 0, 10, 0), items))


# ---------------------------------------------------------------------------
# Page 6: DSP

DSP = [  # cell, name, text, style kind, accent
    ((1, 0), "pbRxBin", "BIN", "panel", GREEN),
    ((1, 1), "pbRxDse", "DSE", "rxonly", BLUE),
    ((1, 2), "pbRxNb1", "NB1", "panel", "rgb(255, 235, 59)"),
    ((2, 0), "pbRxNr", "NR", "panel", ORANGE),
    ((2, 1), "pbRxApf", "APF", "panel", "rgb(255, 179, 0)"),
    ((2, 2), "pbRxNb2", "NB2", "panel", "rgb(255, 235, 59)"),
    ((3, 0), "pbRxAnf", "ANF", "panel", "rgb(186, 104, 200)"),
    ((3, 1, 1, 2), "pbRxWfmStereo", " WFM STEREO ", "panel", GREEN),
]


def threshold_row(n, layout_name, value):
    row = hbox(layout_name, [("spacing", 12)] + margins(0, 0, 6, 0), [
        button("pbLabelNb%dThreshold" % n, T("NB%d:" % n), minmax(64, 50, 60, MAX), style=YELLOW_LABEL_STYLE,
               checkable=True, checked=False),
        slider("slNb%dThreshold" % n, 1, 2000, value, minmax(0, 50, MAX, 50),
               style=threshold_slider_style("rgb(255, 235, 59)"), single=1, page=1, tracking=True),
        dspinbox("sbNb%dThreshold" % n, 0.01, 20.0, value / 100.0, 2, 0.01, minmax(106, 40, 106, MAX),
                 style=YELLOW_BOX_STYLE, read_only=False),
    ])
    return frame("frNb%dThreshold" % n, row, minmax(0, 55))


def page_dsp():
    items = [(title_row("horizontalLayout_37", "label_52", "DSP SETTINGS", 7, "PushButton"), (0, 0, 1, 6))]
    for cell, name, text, kind, accent in DSP:
        items.append((button(name, F(text), minmax(90, 40), style=style_of(kind, accent), checkable=True,
                             checked=False, exclusive=False), cell))
    items += [(gap("widget_10", 20), (1, 3)),
              (threshold_row(1, "horizontalLayout_49", 265), (1, 4)),
              (threshold_row(2, "horizontalLayout_50", 248), (2, 4)),
              (spacer(), (1, 5)),
              (spacer(horizontal=False), (4, 0))]
    return widget("QWidget", "pageDsp", layout=grid("gridLayout_48", [("horizontalSpacing", 10),
                                                                      ("verticalSpacing", 5)] +
                                                    margins(10, 0, 10, 0), items))


# ---------------------------------------------------------------------------
# Page 7: microphone and CW

MICS = [  # source button, text, frame, label button, slider, maximum width, value label
    ("pbMic1Sw", "MIC1", "frameMic1Gain", "pbMic1GainSW", "slMic1Gain", 220, "lbMic1Gain"),
    ("pbMic2Sw", "MIC2", "frameMic2Gain", "pbMic2GainSW", "slMic2Gain", 200, "lbMic2Gain"),
    ("pbMicPCSw", "MIC PC", "frameMicPCGain", "pbMicPcGainSW", "slMicPCGain", 200, "lbMicPCGain"),
    ("pbMicPultexSw", "MIC PX", "frameMicPultexGain", "pbMicPultexGainSW", "slMicPultexGain", 200,
     "lbMicPultexGain"),
]

CW_ROWS = {  # frame: label button, text, slider, range, value, value label, text
    "frameCwBreakIN": ("pbCwBreakInSw", "BREAK IN:", "slCwBreakIn", (10, 1000), 200, "lbCwBreakIn", "200 ms"),
    "frameCwPitch": ("pbCwPitchSw", "PITCH:", "slCwPitch", (100, 1500), 700, "lbCwPitch", "700 Hz"),
    "frameCwWidth": ("pbCwRampSw", "RAMP:", "slCwRamp", (1, 25), 7, "lbCwRamp", "7 ms"),
    "frameCwDash": ("pbCwDash", "DASH:", "slCwDash", (200, 500), 300, "lbCwDash", "300 %"),
    "frameCwDot": ("pbCwDot", "DOT:", "slCwDot", (60, 140), 100, "lbCwDot", "100 %"),
    "frameCwPause": ("pbCwPause", "PAUSE:", "slCwPause", (60, 140), 100, "lbCwPause", "100 %"),
}

SOURCE_HEIGHT = minmax(0, 38, MAX, 38)


def cw_row(fname):
    bname, text, sname, (lo, hi), value, vname, vtext = CW_ROWS[fname]
    row = hbox("hl" + fname[5:], [("spacing", 5)] + m0(), [
        button(bname, T(text), minmax(104, 0, 104, MAX), style=CW_LABEL_STYLE, checkable=True, checked=False),
        slider(sname, lo, hi, value, minmax(0, 54, 220, MAX), style=cw_slider_style("rgb(255, 213, 79)"),
               single=1, page=1, tracking=False, inverted=False, position=7 if sname == "slCwRamp" else None),
        label(vname, T(vtext), minmax(90, 54, 90, MAX), style=CW_VALUE_STYLE),
    ])
    return frame(fname, row, minmax(432, 34), style=ROW_FRAME_STYLE)


def wrapper(name, props, inner):
    return frame(name, hbox("hl" + name[5:], [("spacing", 5)] + m0(), [inner] if inner is not None else []),
                 props, style=ROW_FRAME_STYLE)


def page_mic_cw():
    mic = []
    for row, (src, text, fname, lbtn, sname, maxw, vname) in enumerate(MICS):
        mic.append((button(src, T(text), SOURCE_HEIGHT, style=panel_style(BLUE), checkable=True,
                           checked=True if row == 0 else None, exclusive=True), (row, 0)))
        gain = hbox("hl" + fname[5:], [("spacing", 5)] + m0(), [
            button(lbtn, T("GAIN:"), minmax(54, 24), style=BLUE_LABEL_STYLE, checkable=True, checked=row == 0),
            slider(sname, 0, 70, 0, minmax(220, 54, maxw, MAX), style=BLUE_SLIDER_STYLE, single=1, page=10,
                   tracking=False, inverted=False),
            label(vname, T("0 dB"), minmax(80, 54), style=BLUE_VALUE_STYLE),
        ])
        mic.append((frame(fname, gain, minmax(0, 33), style=ROW_FRAME_STYLE), (row, 1)))
    mic.append((button("pbMicAgc", T(" MIC AGC "), SOURCE_HEIGHT, style=panel_style("rgb(186, 104, 200)"),
                       checkable=True, checked=True, exclusive=False), (0, 2)))
    for row, name in ((1, "widget_9"), (2, "widget_31"), (3, "widget_32")):
        mic.append((gap(name, 0, 54), (row, 2)))

    cw_switch = lambda n, t, a: button(n, T(t), SOURCE_HEIGHT, style=panel_style(a), checkable=True,
                                       checked=False, exclusive=False)
    cw = [
        (cw_switch("pbCwBreakIn", "BREAK IN", "rgb(255, 235, 59)"), (0, 0)),
        (cw_row("frameCwBreakIN"), (0, 1)),
        (cw_switch("pbCwIambic", "IAMBIC", "rgb(255, 179, 0)"), (1, 0)),
        (wrapper("frameCwSpeed", minmax(0, 34), cw_row("frameCwPitch")), (1, 1)),
        (cw_switch("pbCwRevPaddle", " REV PADDLE ", "rgb(186, 104, 200)"), (2, 0)),
        (cw_row("frameCwWidth"), (2, 1)),
        (cw_switch("pbCwTypeB", "TYPE B", "rgb(255, 179, 0)"), (4, 0)),
        (wrapper("frameCwRamp", minmax(432, 58), None), (4, 1)),
    ]
    timing = [
        (cw_row("frameCwDash"), (0, 0)),
        (wrapper("frameCwSpeed_2", minmax(0, 34), cw_row("frameCwDot")), (1, 0)),
        (cw_row("frameCwPause"), (2, 0)),
        (wrapper("frameCwRamp_2", minmax(432, 34), wrapper("frameCwRamp_3", minmax(432, 58), None)), (4, 0)),
    ]
    block = lambda n, its: grid(n, [("horizontalSpacing", 10), ("verticalSpacing", 0)] + m0(), its)
    items = [
        (title_row("horizontalLayout_38", "label_53", "MIC/CW SETTINGS", 8, "PushButton"), (0, 1, 1, 8)),
        (block("gridLayout_52", mic), (1, 1, 6, 1)),
        (block("gridLayout_51", cw), (1, 4, 6, 3)),
        (block("gridLayout_65", timing), (1, 7, 5, 1)),
        (spacer(), (1, 8, 5, 1)),
        (gap("widget_11", 0, 35), (4, 4)),
        (gap("widget_12", 0, 35), (5, 4)),
    ]
    return widget("QWidget", "pageMicCW", layout=grid("gridLayout_50", [("horizontalSpacing", 10),
                                                                        ("verticalSpacing", 5)] +
                                                      margins(top=2, bottom=0), items))


# ---------------------------------------------------------------------------
# Page 8: VOX and compressor

YELLOW_VOX = "rgb(255, 213, 79)"
VOX_ROWS = [  # stem, cell, text, range, value, suffix, frame minimum height
    ("VoxThrMic1", (1, 0), "MIC1 THRESHOLD:", (-70, -5), -40, " dB", 56),
    ("VoxThrMic2", (2, 0), "MIC2 THRESHOLD:", (-70, -5), -40, " dB", 56),
    ("VoxThrMicPc", (3, 0), "MIC PC THRESHOLD:", (-70, -5), -40, " dB", 56),
    ("VoxTimeout", (4, 0), "TIMEOUT TO RX:", (100, 1000), 500, " ms", 55),
]


def page_vox_cmp():
    items = [(title_row("horizontalLayout_39", "label_60", "VOX/COMPRESSOR SETTINGS", 9, None), (0, 0, 1, 3))]
    for stem, cell, text, (lo, hi), value, suffix, minh in VOX_ROWS:
        row = hbox("hl" + stem, [("spacing", 5)] + margins(5, 0, 5, 0), [
            button("pb" + stem, T(text), minmax(194, 50), style=coloured_label_style(YELLOW_VOX, YELLOW_VOX, 190)),
            slider("sl" + stem, lo, hi, value, minmax(230, 51, 200, MAX), style=threshold_slider_style(YELLOW_VOX),
                   page=1),
            spinbox("sb" + stem, lo, hi, value, minmax(96, 40, 96, MAX),
                    style=value_box_style("QSpinBox", YELLOW_VOX, "rgb(170, 141, 52)", 90), suffix=T(suffix)),
        ])
        items.append((frame("wgt" + stem, row, minmax(0, minh, 800, MAX)), cell))
    row = hbox("hlCompress", [("spacing", 5)] + margins(5, 0, 5, 0), [
        button("pbCompress", T("COMPRESSION:"), minmax(154, 50, 104, MAX),
               style=coloured_label_style(ORANGE, ORANGE, 150, compress=True)),
        slider("slCompress", 0, 100, 30, minmax(230, 51, 200, MAX), style=cw_slider_style(ORANGE), page=1),
        dspinbox("sbCompress", 0.0, 10.0, 3.0, 1, 0.1, minmax(96, 40, 96, MAX),
                 style=value_box_style("QDoubleSpinBox", ORANGE, "rgb(156, 52, 20)", 90)),
    ])
    items.insert(2, (frame("wgtCompress", row, minmax(0, 56)), (1, 1)))
    items.insert(5, (spacer(), (3, 2)))
    return widget("QWidget", "pageVoxCmp", layout=grid("gridLayout_53", [("horizontalSpacing", 10),
                                                                         ("verticalSpacing", 5)] +
                                                       margins(top=2, bottom=0), items))


# ---------------------------------------------------------------------------
# Page 9: tuner

def page_tuner():
    tb = lambda n, t, a, extra=(), checked=False: button(n, T(t), list(extra), style=panel_style(a),
                                                         checkable=True, checked=checked)
    no_repeat = [("autoRepeat", False)]
    drive = hbox("horizontalLayout_52", [("spacing", 5)] + margins(5, 0, 5, 0), [
        label("label", T("TUNE DRIVE:"), [("alignment", S("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"))],
              style=CAPTION_STYLE),
        slider("slTunePower", 0, 100, 100, minmax(230, 51, 200, MAX), style=cw_slider_style(ORANGE), page=1),
        spinbox("sbTunePower", 0, 100, 100, minmax(96, 40, 96, MAX),
                style=value_box_style("QSpinBox", ORANGE, "rgb(156, 52, 20)", 90), suffix=T(" %")),
    ])
    items = [
        (title_row("horizontalLayout_40", "label_61", "ATU SETTINGS", 10, None), (0, 0, 1, 4)),
        (gap("widget_22", 0, 5), (1, 0)),
        (label("lbAtuMessage", T("ATU not support."), style=ATU_MESSAGE_STYLE), (2, 0, 1, 3)),
        (tb("pbTunerBypass", " BYPASS ", "rgb(3, 169, 255)", minmax(120, 0) + no_repeat, True), (4, 0)),
        (tb("pbSaveDrive", "SAVE DRIVE ", "#F4511E", minmax(120, 0)), (4, 1)),
        (frame("wgtTunePower", drive, minmax(478, 56, 478, MAX), style=row_frame_style(ORANGE)), (4, 2)),
        (spacer(), (4, 3)),
        (tb("pbTunerRx", "RX", "rgb(85, 195, 89)", no_repeat), (5, 0)),
        (tb("pbRXAfterTune", " RX AFTER TUNED ", "rgb(186, 104, 200)", minmax(120, 0)), (5, 1)),
        (gap("widget_26", 0, 56), (5, 2)),
        (tb("pbTunerTx", "TX", ORANGE, no_repeat), (6, 0)),
        (tb("pbTunerTune", "TUNE", "rgb(255, 33, 0)", minmax(120, 0)), (6, 1)),
        (gap("widget_27", 0, 56), (6, 2)),
        (spacer(horizontal=False), (7, 0)),
    ]
    return widget("QWidget", "pageTuner", layout=grid("gridLayout_54", [("spacing", 10)] + margins(9, 2, 9, 0),
                                                      items))


# ---------------------------------------------------------------------------
# Page 10: NFM

YELLOW = "rgb(255, 235, 59)"
RPTR = "rgb(255, 142, 0)"
NFM_ROWS = [  # frame, cell, label button, text, label colour, pressed colour, W, short label, slider,
    #          range, value, slider fill, box
    ("frBurstToneFreq", (1, 1, 1, 2), "pbLabelBurstToneFreq", "FREQUENCY:", ORANGE, ORANGE, 120, False,
     "slBurstToneFreq", (50, 12500), 1750, ORANGE, ("spin", "sbBurstToneFreq", " Hz", ORANGE, "rgb(170, 141, 52)")),
    ("frBurstToneTimeout", (1, 4), "pbLabelBurstToneTimeout", "TIMEOUT:", ORANGE, ORANGE, 100, True,
     "slBurstToneTimeout", (100, 3000), 800, ORANGE, ("spin", "sbBurstToneTimeout", " ms", ORANGE,
                                                        "rgb(170, 141, 52)")),
    ("frRptrShift", (2, 1, 1, 2), "pbLabelRptrShift", "SHIFT:", RPTR, RPTR, 120, False,
     "slRptrShift", (-90000, 90000), -600, RPTR, ("spin", "sbRptrShift", " kHz", RPTR, "rgb(170, 141, 52)")),
    ("frCtcssRxTone", (3, 1, 1, 2), "pbLabelCtcssRxTone", "RX TONE:", YELLOW, YELLOW, 120, False,
     "slCtcssRxTone", (0, 41), 2, YELLOW, ("tone", "sbCtcssRxTone")),
    ("frCtcssTxTone", (4, 1, 1, 2), "pbLabelCtcssTxTone", "TX TONE:", YELLOW, YELLOW_VOX, 120, False,
     "slCtcssTxTone", (0, 41), 2, YELLOW, ("tone", "sbCtcssTxTone")),
    ("frCtcssLevel", (4, 4), "pbLabelCtcssLevel", "LEVEL:", YELLOW, YELLOW, 100, True,
     "slCtcssLevel", (5, 100), 15, YELLOW, ("level", "sbCtcssLevel", " %", YELLOW, "rgb(170, 141, 52)")),
]
WIDE_NFM = ("frBurstToneFreq", "frBurstToneTimeout", "frCtcssLevel")


def nfm_row(fname, lname, text, c, p, w, short, sname, rng, value, fill, box):
    lsize = minmax(104, 50, 100, MAX) if short else minmax(124, 50, 120, MAX)
    if box[0] == "tone":
        vbox_ = dspinbox(box[1], 0.0, 255.0, 69.3, 1, 1.0, minmax(106, 40, 106, MAX), style=YELLOW_BOX_STYLE,
                         read_only=True)
    else:
        read_only = [("readOnly", False)] if box[0] == "level" else []
        vbox_ = spinbox(box[1], rng[0], rng[1], value, minmax(106, 40, 106, MAX) + read_only,
                        style=value_box_style("QSpinBox", box[3], box[4], 100), suffix=T(box[2]))
    row = hbox("hl" + fname[2:], [("spacing", 12)] + m0(), [
        button(lname, T(text), lsize, style=coloured_label_style(c, p, w)),
        slider(sname, rng[0], rng[1], value, minmax(0, 50, MAX, 50), style=threshold_slider_style(fill), page=1),
        vbox_,
    ])
    fprops = minmax(470, 55, MAX, MAX) if fname in WIDE_NFM else minmax(0, 55)
    style = row_frame_style("rgb(255, 136, 51)") if fname == "frBurstToneFreq" else None
    return frame(fname, row, fprops, style=style)


def page_nfm():
    items = [(title_row("horizontalLayout_41", "label_62", "NFM SETTINGS", 11, None), (0, 0, 1, 7)),
             (button("pbBurstToneSw", T(" BURST TONE "), minmax(180, 0, MAX, MAX), style=panel_style(ORANGE),
                     checkable=True, checked=False), (1, 0)),
             (button("pbRtprSw", T(" RPTR "), minmax(180, 0), style=action_style(RPTR), checkable=True,
                     checked=False), (2, 0)),
             (button("pbCtcssSw", T(" CTCSS "), minmax(180, 0), style=panel_style(YELLOW), checkable=True,
                     checked=False), (3, 0)),
             (spacer(horizontal=False), (5, 0))]
    rows = {r[0]: nfm_row(r[0], *r[2:]) for r in NFM_ROWS}
    cells = {r[0]: r[1] for r in NFM_ROWS}
    for name in ("frBurstToneFreq", "frRptrShift", "frCtcssRxTone", "frCtcssTxTone"):
        items.append((rows[name], cells[name]))
    items.append((gap("widget_23", 6), (1, 3, 4, 1)))
    mode = lambda n, t, c: button(n, T(t), minmax(140, 0, 180, MAX), style=panel_style(YELLOW), checkable=True,
                                  checked=c)
    bar = widget("QWidget", "widget_3", layout=hbox("horizontalLayout_42", [("spacing", 12)] + m0(), [
        gap("widget_24", 6), mode("pbCtcssRxTx", "RX/TX", True), mode("pbCtcssRx", "RX ONLY", False),
        mode("pbCtcssTx", "TX ONLY", False), spacer()]))
    items += [(rows["frBurstToneTimeout"], cells["frBurstToneTimeout"]), (bar, (3, 4, 1, 3)),
              (rows["frCtcssLevel"], cells["frCtcssLevel"]), (spacer(), (1, 6))]
    return widget("QWidget", "page", layout=grid("gridLayout_55", [("spacing", 6)] +
                                                 margins(top=2, right=9, bottom=0), items))


# ---------------------------------------------------------------------------
# Pages 11 to 14: keypad, step, memory, profiles

KEYS = [  # name, text, cell, style
    ("pbNum1", "1", (1, 1), DIGIT_KEY), ("pbNum2", "2", (1, 2), DIGIT_KEY), ("pbNum3", "3", (1, 3), DIGIT_KEY),
    ("pbNumClr", "CLR", (1, 4), CLEAR_KEY),
    ("pbNum4", "4", (2, 1), DIGIT_KEY), ("pbNum5", "5", (2, 2), DIGIT_KEY), ("pbNum6", "6", (2, 3), DIGIT_KEY),
    ("pbNumHz", "Hz", (2, 4), UNIT_KEY),
    ("pbNum7", "7", (3, 1), DIGIT_KEY), ("pbNum8", "8", (3, 2), DIGIT_KEY), ("pbNum9", "9", (3, 3), DIGIT_KEY),
    ("pbNumkHz", "kHz", (3, 4), UNIT_KEY),
    ("pbNumPoint", ".", (4, 1), DIGIT_KEY), ("pbNum0", "0", (4, 2, 1, 2), DIGIT_KEY),
    ("pbNumMHz", "MHz", (4, 4), UNIT_KEY),
]


def key(name, text, style, extra=()):
    size = minmax(90, 50, 90, 50) if name == "pbNum1" else minmax(90, 50)
    return button(name, F(text), list(extra) + size, style=style, checkable=False, checked=False,
                  exclusive=False)


def page_keypad():
    field = grid("gridLayout_58", [("verticalSpacing", 8)], [
        (widget("QLineEdit", "leFrequencyScale", [("styleSheet", field_style(35, True)), ("readOnly", False)]),
         (0, 1, 1, 2)),
        (gap("widget_25", 33), (1, 0, 2, 1)),
        (key("pbNumSetA", "SET TO A", SET_KEY, [("enabled", True)]), (1, 1)),
        (key("pbNumSetB", "SET TO B", SET_KEY), (1, 2)),
        (spacer(horizontal=False), (2, 1)),
    ])
    items = [(title_row("horizontalLayout_51", "label_63", "SET FREQUENCY MANUALLY", 12, None, late=True),
              (0, 0, 1, 6)),
             (field, (1, 0, 4, 1))]
    items += [(key(n, t, s), cell) for n, t, cell, s in KEYS]
    items += [(spacer(), (2, 5)), (spacer(horizontal=False), (5, 1))]
    return widget("QWidget", "page_2", layout=grid("gridLayout_59", [("spacing", 10)] + m0(), items))


STEPS = ["0.1 Hz", "1 Hz", "5 Hz", "10 Hz", "25 Hz", "50 Hz", "100 Hz", "250 Hz", "500 Hz", "1 kHz",
         "2.5 kHz", "5 kHz", "6.25 kHz", "9 kHz", "10 kHz", "12.5 kHz", "25 kHz", "50 kHz", "100 kHz"]


def page_step():
    items = [(title_row("horizontalLayout_53", "label_64", "STEP", "12_2", None, late=True), (0, 0, 1, 6))]
    for n, text in enumerate(STEPS):
        items.append((button("pbStep_%d" % n, F(text), minmax(120, 50, 90, 50), style=STEP_KEY, checkable=True,
                             checked=n == 3, exclusive=False), (1 + n % 4, n // 4)))
    items.append((spacer(), (5, 5)))
    return widget("QWidget", "page_3", layout=grid("gridLayout_60", [("spacing", 9)] + margins(6, 0, 0, 0), items))


def page_memory():
    items = [(title_row("horizontalLayout_54", "label_65", "MEMORY PANEL", 13, None, late=True), (0, 0, 1, 2)),
             (widget("QWidget", "widget_29", layout=grid("gridLayout_63", [("spacing", 0)] + m0(), [])),
              (2, 0, 1, 2))]
    return widget("QWidget", "page_4", layout=grid("gridLayout_61", [("spacing", 0)] + margins(6, 0, 0, 0), items))


def page_profiles():
    pkey = lambda n, t, style: button(n, T(t), minmax(135, 35), style=style, checkable=False, checked=False,
                                      exclusive=False)
    name_field = widget("QLineEdit", "leProfileNameTZ5", [("styleSheet", field_style(26, False)),
                                                          ("readOnly", False), ("placeholderText", T("Name"))])
    fields = widget("QWidget", "widget_30", minmax(400, 0), layout=grid("gridLayout_64", [("spacing", 15)] +
                                                                          margins(left=9), [
        (name_field, (0, 0, 1, 3)),
        (pkey("pbProfileAdd", "ADD", panel_style(BLUE)), (1, 0)),
        (pkey("pbProfileUpdate", "  UPDATE  ", panel_style(BLUE)), (1, 1)),
        (pkey("pbProfileDelete", "  DELETE  ", panel_style(ORANGE)), (1, 2)),
        (pkey("pbProfileApply", "APPLY", action_style(GREEN)), (2, 0)),
        (spacer(horizontal=False), (3, 1)),
    ]))
    table = widget("QTableWidget", "tbProfiles", minmax(500, 0) + [
        ("styleSheet", PROFILE_TABLE_STYLE),
        ("editTriggers", S("QAbstractItemView::NoEditTriggers")),
        ("alternatingRowColors", True),
        ("selectionMode", E("QAbstractItemView::SingleSelection")),
        ("selectionBehavior", E("QAbstractItemView::SelectRows")),
    ])
    add_props(table, [("horizontalHeaderVisible", False), ("horizontalHeaderStretchLastSection", True)],
              tag="attribute")
    column = ET.SubElement(table, "column")
    add_props(column, [("text", T("Name"))])
    body = widget("QWidget", "widget_28", layout=grid("gridLayout_62", [], [
        (fields, (0, 0)), (table, (0, 1)), (spacer(), (0, 2)), (spacer(horizontal=False, w=20, h=225), (0, 3))]))
    lay = vbox("verticalLayout_44", [("spacing", 0)] + margins(6, 0, 0, 0), [
        title_row("horizontalLayout_55", "label_66", "PROFILES", 14, None, late=True), body])
    return widget("QWidget", "page_5", layout=lay)


# ---------------------------------------------------------------------------
# The form

COUPLED = ["TxSsbLow", "TxSsbHigh", "TxDiglLow", "TxDiglHigh", "TxDiglOffset", "TxDiguLow", "TxDiguHigh",
           "TxDiguOffset", "TxAmHigh", "TxFmDeviation", "VoxThrMic1", "VoxThrMic2", "VoxThrMicPc", "VoxTimeout",
           "TunePower", "BurstToneFreq", "BurstToneTimeout", "RptrShift", "CtcssLevel"]


def form():
    pages = [page_mixer(), page_rx_equalizer(), page_tx_equalizer(), page_agc(), page_front_end(),
             page_transmitter(), page_dsp(), page_mic_cw(), page_vox_cmp(), page_tuner(), page_nfm(),
             page_keypad(), page_step(), page_memory(), page_profiles()]
    stack = widget("QStackedWidget", "swFunctions", minmax(0, 280, MAX, 280) +
                   [("styleSheet", PAGE_AREA_STYLE), ("currentIndex", 7)], children=pages)
    central = widget("QWidget", "centralwidgetTz5", layout=grid("gridLayout_57", m0(), [
        (vbox("verticalLayout", [("spacing", 0)], []), (2, 0)),
        (status_row(), (1, 0)),
        (tool_bar(), (0, 0)),
        (stack, (3, 0)),
    ]))
    root = widget("QMainWindow", "CentralWidgetTZ5", [
        ("geometry", (0, 0, 1962, 728)), ("minimumSize", Size(1250, 0)), ("font", Font("Roboto")),
        ("windowTitle", T("MainWindow"))], children=[central])

    ui = ET.Element("ui", version="4.0")
    ET.SubElement(ui, "class").text = "CentralWidgetTZ5"
    ui.append(root)
    ET.SubElement(ui, "resources")
    connections = ET.SubElement(ui, "connections")
    for stem in COUPLED:
        for sender, receiver in (("sl" + stem, "sb" + stem), ("sb" + stem, "sl" + stem)):
            c = ET.SubElement(connections, "connection")
            ET.SubElement(c, "sender").text = sender
            ET.SubElement(c, "signal").text = "valueChanged(int)"
            ET.SubElement(c, "receiver").text = receiver
            ET.SubElement(c, "slot").text = "setValue(int)"
    return ui


def main():
    ui = form()
    ET.indent(ui, space=" ")
    data = ET.tostring(ui, encoding="unicode")
    with open("CentralWidgetTZ5.ui", "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write(data)
        f.write("\n")


if __name__ == "__main__":
    main()

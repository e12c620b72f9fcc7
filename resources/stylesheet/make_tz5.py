#!/usr/bin/env python3
"""Writes tz5.qss, the window style sheet of the TZ5 main window.

The sheet selects the widgets of the TZ5 forms by object name under the main
window ("QMainWindow#MainWindowTZ5 QPushButton#pbRit"). Most of its rules come
in families (a look, a fixed size, an accent colour for the pressed and the
checked state), so they are kept here as tables. Edit the tables, then run
from this folder:
    python3 make_tz5.py
and check in both files. The build reads only tz5.qss.
"""

W = "QMainWindow#MainWindowTZ5"
ROBOTO = 'font-family: "Roboto";'
out = []


def rule(selectors, decls):
    if isinstance(selectors, str):
        selectors = [selectors]
    out.append(",\n".join(selectors) + " {\n" + "".join("    %s\n" % d for d in decls) + "}\n")


def comment(text):
    out.append("\n/* %s */\n" % text)


def under(cls, names, state="", page=None):
    """Selectors of the named widgets under the main window."""
    inner = "QWidget#%s " % page if page else ""
    return ["%s %s%s#%s%s" % (W, inner, cls, n, state) for n in names]


def plain(cls, names, state=""):
    return ["%s#%s%s" % (cls, n, state) for n in names]


def fixed(w=None, h=None):
    d = []
    if w is not None:
        d += ["min-width: %dpx;" % w, "max-width: %dpx;" % w]
    if h is not None:
        d += ["min-height: %dpx;" % h, "max-height: %dpx;" % h]
    return d


def panel_look(border="rgb(100, 100, 100)", color="rgb(100, 100, 100)"):
    return ["border: 3px solid;", "border-radius: 6px;", "background-color: rgb(0, 0, 0);",
            "border-color: %s;" % border, "color: %s;" % color, "font-size: 24px;", "font-weight: bold;", ROBOTO]


def accent(a):
    return ["border: 3px solid;", "border-radius: 6px;", "background-color: %s;" % a, "border-color: %s;" % a,
            "color: rgb(0, 0, 0);"]


def dark_disabled(d):
    return panel_look(d, d)


def panel_buttons(names, w, h, a, disabled=None, sel=under):
    """Panel look with a fixed size and an accent; optionally a dark disabled look."""
    sels = sel("QPushButton", names)
    rule(sels, panel_look() + fixed(w, h))
    rule(sel("QPushButton", names, ":pressed"), accent(a))
    rule(sel("QPushButton", names, ":checked"), accent(a))
    if disabled:
        rule(sel("QPushButton", names, ":disabled"), dark_disabled(disabled))


# ---------------------------------------------------------------------------
comment("Windows")
rule(W, ["background-color: rgb(0, 0, 0);"])
rule("QMainWindow#CentralWidgetTZ5", ["background-color: rgb(0, 0, 0);"])

comment("Every label, and every spacer widget named \"widget\"")
rule("%s QLabel" % W, ["background-color: rgba(0, 0, 0, 0);", "color: rgb(200, 200, 200);", "font-size: 24px;",
                       "font-weight: bold;", ROBOTO])
rule("%s QWidget#widget" % W, ["max-height: 27px;", "min-height: 27px;", "background-color: rgba(0, 0, 0, 0);"])

# ---------------------------------------------------------------------------
comment("Main window: title bar keys")
TITLE_ON = ["border: 1px solid;", "border-radius: 0px;", "background-color: rgb(150, 0, 0);",
            "border-color: rgb(150, 150, 150);", "color: rgb(200, 200, 200);"]
rule(under("QPushButton", ["pbPower"]), ["border: 1px solid;", "border-radius: 0px;",
                                          "background-color: rgb(60, 60, 60);", "border-color: rgb(100, 100, 100);",
                                          "color: rgb(200, 200, 200);"] + fixed(60, 25) + ["icon-size: 24px 24px;"])
rule(under("QPushButton", ["pbPower"], ":pressed"), TITLE_ON)
rule(under("QPushButton", ["pbPower"], ":checked"), TITLE_ON)
TITLE_KEYS = ["pbOptions", "pbGoToStandartMode", "pbFullScreen"]
rule(under("QPushButton", TITLE_KEYS), ["border: 1px solid;", "border-radius: 0px;",
                                         "background-color: rgba(60, 60, 60, 0);",
                                         "border-color: rgba(100, 100, 100, 0);", "color: rgb(200, 200, 200);"] +
     fixed(40, 25) + ["icon-size: 24px 24px;"])
rule(under("QPushButton", TITLE_KEYS, ":pressed"), TITLE_ON)
rule(under("QPushButton", TITLE_KEYS, ":checked"), TITLE_ON)

comment("Main window: function keys and the options key")
FKEY = ["border: 0px solid;", "border-radius: 0px;", "background-color: rgba(60, 60, 60, 0);",
        "border-color: rgb(100, 100, 100);", "color: rgb(200, 200, 200);", "font-size: 22px;"]
FKEY_SIZE = ["min-height: 30px;", "max-height: 30px;", "min-width: 0px;", "max-width: 1000px;"]
FKEY_ON = ["border: 0px solid;", "border-radius: 0px;", "background-color: rgba(100, 100, 100, 0);",
           "border-color: rgb(150, 150, 150);", "color: rgb(0, 145, 234);"]
FKEY_MENU = ["color: rgba(0, 0, 0, 0);", "subcontrol-position: right center;", "margin-right: 3px;",
             "subcontrol-origin: padding;", "image: url(:/resource/mainWindowTZ5/unk.png);"]
rule(under("QPushButton", ["pbTest"]), FKEY)
rule(under("QPushButton", ["pbTest"]), FKEY + FKEY_SIZE)
rule(under("QPushButton", ["pbTest"], ":pressed"), FKEY_ON)
rule(under("QPushButton", ["pbTest"], ":checked"), FKEY_ON)
rule(under("QPushButton", ["pbTest"], ":menu-indicator"), FKEY_MENU)
for n in range(1, 11):
    key = ["pbF%d" % n]
    rule(under("QPushButton", key), FKEY + FKEY_SIZE)
    rule(under("QPushButton", key, ":pressed"), FKEY_ON)
    rule(under("QPushButton", key, ":checked"), FKEY_ON)
    rule(under("QPushButton", key, ":menu-indicator"), FKEY_MENU)

# ---------------------------------------------------------------------------
comment("Central form: status row")
STATUS = [("lbStep", "rgb(51, 181, 229)", 150), ("lbFilter", "rgb(51, 181, 229)", 165),
          ("lbRF", "rgb(0, 170, 255)", 120), ("lbVolume", "rgb(0, 170, 255)", 135),
          ("lbPower", "rgb(255, 0, 0)", 130), ("lbTunePower", "rgb(255, 87, 34)", 140),
          ("lbMic", "rgb(0, 170, 127)", 153), ("lbWpm", "rgb(255, 255, 0)", 140)]
rule(under("QLabel", [s[0] for s in STATUS]), ["background-color: rgba(0, 0, 0, 0);", "font-size: 23px;",
                                                "font-weight: bold;", ROBOTO])
for name, color, width in STATUS:
    rule(under("QLabel", [name]), ["background-color: rgba(0, 0, 0, 0);", "color: %s;" % color, "font-size: 23px;",
                                   "font-weight: bold;", ROBOTO] + fixed(width))

comment("Central form: antenna row labels")
ANT_LABEL = ["color: rgb(51, 181, 229);", "font-size: 23px;", "font-weight: bold;", ROBOTO]
rule(under("QLabel", ["lbRxAnt"]), ANT_LABEL + fixed(85))
rule(under("QLabel", ["lbTxAnt"]), ANT_LABEL + fixed(85))
rule(under("QLabel", ["label_6"]), ANT_LABEL)

comment("Central form: receive and transmit mode keys")
for name, width, on in (("pbRXMode", 60, "rgb(0, 220, 0)"), ("pbTXMode", 60, "rgb(220, 0, 0)"),
                        ("pbTXTune", 80, "rgb(220, 0, 0)")):
    rule(under("QPushButton", [name]), panel_look() + fixed(width, 32))
    rule(under("QPushButton", [name], ":pressed"), ["background-color: %s;" % on, "border-color: %s;" % on,
                                                    "color: rgb(0, 0, 0);"])
    rule(under("QPushButton", [name], ":checked"), ["background-color: %s;" % on, "border-color: %s;" % on,
                                                    "color: rgb(0, 0, 0);"])

comment("Central form: DSP switches of the tool bar, text only")
SWITCHES = [("pbRit", 50, "rgb(3, 169, 244)"), ("pbXit", 50, "rgb(244, 67, 54)"),
            ("pbComp", 80, "rgb(255, 193, 7)"), ("pbSql", 60, "rgb(255, 235, 59)"),
            ("pbVox", 60, "rgb(255, 87, 34)"), ("pbMute", 80, "rgb(0, 170, 127)"),
            ("pbRXEQ", 66, "rgb(0, 170, 127)"), ("pbTXEQ", 66, "rgb(239, 108, 0)"),
            ("pbSubRX", 92, "rgb(3, 169, 244)"), ("pbSplit", 105, "rgb(255, 87, 34)"),
            ("pbBin", 50, "rgb(0, 170, 127)"), ("pbNr", 50, "rgb(239, 108, 0)"),
            ("pbAnf", 80, "rgb(255, 235, 59)"), ("pbApf", 60, "rgb(0, 170, 127)"),
            ("pbDse", 60, "rgb(3, 169, 244)"), ("pbNb1", 80, "rgb(255, 235, 59)"),
            ("pbNb2", 66, "rgb(255, 235, 59)"), ("pbNf", 80, "rgb(255, 235, 59)"),
            ("pbCtcss", 92, "rgb(255, 235, 59)"), ("pbStereo", 105, "rgb(0, 170, 127)"),
            ("pbBreakIn", 120, "rgb(255, 235, 59)"), ("pbMon", 70, "rgb(3, 169, 244)")]
for name, width, on in SWITCHES:
    rule(under("QPushButton", [name]), ["border: 0px solid;", "border-radius: 0px;",
                                        "background-color: rgba(0, 0, 0, 0);", "border-color: rgba(0, 0, 0, 0);",
                                        "color: rgb(40, 40, 40);", "font-size: 24px;", "font-weight: bold;",
                                        ROBOTO] + fixed(width, 32))
    rule(under("QPushButton", [name], ":pressed"), ["color: %s;" % on])
    rule(under("QPushButton", [name], ":checked"), ["color: %s;" % on])

comment("Central form: selectors of the tool bar; the arrow image is not shipped, so no arrow shows")
COMBOS = [("cbAgc", "rgb(255, 163, 114)", 26, 110, False), ("cbMode", "rgb(0, 255, 0)", 28, 110, False),
          ("cbPreamp", "rgb(51, 181, 229)", 23, 60, True), ("cbAntHfRx", "rgb(51, 181, 229)", 23, 60, True),
          ("cbAntVhfRx", "rgb(51, 181, 229)", 23, 60, True), ("cbAntHfTx", "rgb(51, 181, 229)", 23, 60, True),
          ("cbAntVhfTx", "rgb(51, 181, 229)", 23, 60, True)]
for name, color, size, popup_width, popup_font in COMBOS:
    rule(under("QComboBox", [name]), ["border: 0px solid;", "border-color: rgb(0, 0, 0);", "border-radius: 0px;",
                                      "background-color: rgba(0, 0, 0, 0);", "padding-left: 3px;",
                                      "color: %s;" % color, "font-size: %dpx;" % size, "font-weight: bold;", ROBOTO])
    rule(under("QComboBox", [name], ":drop-down"), ["border-width: 0px;"])
    rule(under("QComboBox", [name], ":down-arrow"), ["background-color: rgba(0, 0, 0, 0);", "border: none;",
                                                     "image: url(:/resource/mainWindow/down_ers.png);"])
    rule(under("QComboBox", [name], ":down-arrow:on"), ["top: 1px;", "left: 1px;"])
    view = ["padding: 2px;", "border: 1px solid rgb(120, 120, 120);", "color: rgb(255, 255, 255);",
            "border-radius: 0px;", "selection-background-color: rgb(100, 100, 100);",
            "background-color: rgb(50, 50, 50);", "min-width: %dpx;" % popup_width]
    if popup_font:
        view += ["font-size: 23px;", "font-weight: bold;", ROBOTO]
    rule(["%s QComboBox#%s QAbstractItemView" % (W, name)], view)

# ---------------------------------------------------------------------------
comment("Mixer page")
panel_buttons(["pbMixerRx1SW", "pbMixerRx2SW"], 65, 35, "rgb(34, 185, 255)")
panel_buttons(["pbSdrSound", "pbPcSound", "pbSpeaker"], 152, 35, "rgb(0, 200, 83)", disabled="rgb(40, 40, 40)")
MIXER_SLIDERS = ["slMixerVolumeA", "slMixerBalanceA", "slMixerVolumeB", "slMixerBalanceB"]
HANDLE_GRADIENT = ("background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                   "stop:0 rgba(109, 109, 109, 255), stop:1 rgba(194, 194, 194, 255));")
HANDLE = ["height: 30px;", "width: 30px;", "border: 0px solid;", HANDLE_GRADIENT, "margin: 0 -8px;"]
rule(under("QSlider", MIXER_SLIDERS), ["background: rgb(103, 103, 103);", "position: absolute;"] + fixed(100))
rule(under("QSlider", MIXER_SLIDERS, ":groove:vertical"), ["background: rgb(103, 103, 103);", "position: absolute;",
                                                          "left: 44px;", "right: 44px;"])
rule(under("QSlider", MIXER_SLIDERS, ":handle:vertical"), HANDLE)
rule(under("QSlider", MIXER_SLIDERS, ":add-page:vertical"), ["background: rgb(34, 185, 255);"])
rule(under("QSlider", MIXER_SLIDERS, ":sub-page:vertical"), ["background: rgb(90, 90, 90);"])
MIXER_VALUES = ["pbMixerVolumeA", "pbMixerBalanceA", "pbMixerVolumeB", "pbMixerBalanceB"]


def value_buttons(sels_base, sels_pressed, sels_checked, color, width):
    rule(sels_base, ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);",
                     "border-color: rgba(255, 255, 255, 0);"] + fixed(width) +
         ["min-height: 20px;", "color: %s;" % color, "font-size: 19px;", ROBOTO, "text-align: center;"])
    on = ["border: 2px solid;", "border-radius: 0px;", "background-color: rgba(0, 0, 0, 0);", "color: %s;" % color]
    rule(sels_pressed, on)
    rule(sels_checked, on)


value_buttons(under("QPushButton", MIXER_VALUES), under("QPushButton", MIXER_VALUES, ":pressed"),
              under("QPushButton", MIXER_VALUES, ":checked"), "rgb(95, 205, 255)", 100)


def equalizer_page(page, title, add_page, text):
    p = "%s QWidget#%s" % (W, page)
    rule(p + " QSlider", fixed(65))
    rule(p + " QSlider::groove:vertical", ["background: rgb(103, 103, 103);", "position: absolute;",
                                           "left: 27px;", "right: 27px;"])
    rule(p + " QSlider::handle:vertical", HANDLE)
    rule(p + " QSlider::add-page:vertical", ["background: %s;" % add_page])
    rule(p + " QSlider::sub-page:vertical", ["background: rgb(104, 104, 104);"])
    value_buttons(p + " QPushButton", p + " QPushButton:pressed", p + " QPushButton:checked", text, 65)
    rule(p + " QLabel", ["border: 0px solid;", "background-color: rgba(0, 0, 0, 0);", "color: %s;" % text,
                         "font-size: 19px;", ROBOTO] + fixed(65))
    rule(p + " QLabel#" + title, ["color: rgb(255, 255, 255);", "font-size: 23px;", ROBOTO] + fixed(300))
    rule(p + " QFrame", fixed(65))


comment("Receive equalizer page")
equalizer_page("pageRxEqualizer", "lbRxEqTitle", "rgb(43, 214, 87)", "rgb(43, 214, 87)")
comment("Transmit equalizer page")
equalizer_page("pageTxEqualizer", "lbTxEqTitle", "rgb(255, 136, 51)", "rgb(255, 155, 84)")

# ---------------------------------------------------------------------------
comment("Front-end page")
for names, w, a, dis in [
        (["pbRxWf"], 162, "rgb(0, 191, 165)", None), (["pbWfAuto"], 162, "rgb(34, 185, 255)", None),
        (["pbVhfLna"], 162, "rgb(186, 104, 200)", None), (["pbExtRef"], 162, "rgb(255, 235, 59)", None),
        (["pbAudioOff"], 162, "rgb(0, 200, 83)", None),
        (["pbSr39kHz", "pbSr78kHz", "pbSr156kHz", "pbSr312kHz"], 110, "rgb(255, 87, 34)", None),
        (["pbHfA1RxOnly", "pbHfA2RxOnly", "pbHfA3RxOnly", "pbHfA4RxOnly"], 148, "rgb(34, 185, 255)",
         "rgb(50, 50, 50)"),
        (["pbHfA1Rx", "pbHfA2Rx", "pbHfA3Rx", "pbHfA4Rx"], 130, "rgb(0, 200, 83)", None),
        (["pbHfA1Tx", "pbHfA2Tx", "pbHfA3Tx", "pbHfA4Tx"], 130, "rgb(255, 87, 34)", None),
        (["pbVhfA1Rx", "pbVhfA2Rx"], 136, "rgb(175, 180, 43)", None),
        (["pbVhfA1Tx", "pbVhfA2Tx"], 136, "rgb(255, 87, 34)", None),
        (["pbHfAdcIn"], 130, "rgb(34, 185, 255)", None), (["pbHfDacOut"], 130, "rgb(255, 87, 34)", None),
        (["pbVhfAdcIn"], 136, "rgb(34, 185, 255)", None), (["pbVhfDacOut"], 136, "rgb(255, 87, 34)", None)]:
    panel_buttons(names, w, 35, a, disabled=dis)

comment("DSP page (selected by name alone)")
for names, w, a in [(["pbRxBin"], 90, "rgb(0, 200, 83)"), (["pbRxNr"], 90, "rgb(255, 87, 34)"),
                    (["pbRxAnf"], 90, "rgb(186, 104, 200)"), (["pbRxDse"], 90, "rgb(34, 185, 255)"),
                    (["pbRxApf"], 90, "rgb(255, 179, 0)"), (["pbRxNb1", "pbRxNb2"], 90, "rgb(255, 235, 59)"),
                    (["pbRxWfmStereo"], 190, "rgb(0, 200, 83)")]:
    panel_buttons(names, w, 40, a, sel=plain)

comment("Microphone and CW page")
for names, w, a in [(["pbMic1Sw", "pbMic2Sw", "pbMicPCSw", "pbMicPultexSw"], 113, "rgb(34, 185, 255)"),
                    (["pbMicAgc"], 113, "rgb(186, 104, 200)"), (["pbCwBreakIn"], 157, "rgb(255, 235, 59)"),
                    (["pbCwIambic", "pbCwTypeB"], 157, "rgb(255, 179, 0)"),
                    (["pbCwRevPaddle"], 157, "rgb(186, 104, 200)")]:
    panel_buttons(names, w, 40, a)

comment("Tuner page")
for names, w, a in [(["pbTunerBypass"], 120, "rgb(3, 169, 255)"), (["pbTunerRx"], 120, "rgb(85, 195, 89)"),
                    (["pbTunerTx"], 120, "rgb(255, 87, 34)"), (["pbSaveDrive"], 224, "#F4511E"),
                    (["pbRXAfterTune"], 224, "rgb(186, 104, 200)"), (["pbTunerTune"], 224, "rgb(255, 33, 0)")]:
    panel_buttons(names, w, 40, a)

comment("NFM page")
for names, w, a, dis in [(["pbBurstToneSw"], 180, "rgb(255, 87, 34)", None),
                         (["pbRtprSw"], 180, "rgb(255, 142, 0)", "rgb(40, 40, 40)"),
                         (["pbCtcssSw"], 180, "rgb(255, 235, 59)", None),
                         (["pbCtcssRxTx", "pbCtcssRx", "pbCtcssTx"], 140, "rgb(255, 235, 59)", None)]:
    panel_buttons(names, w, 40, a, disabled=dis)

comment("Profiles page")
panel_buttons(["pbProfileAdd", "pbProfileUpdate", "pbProfileDelete", "pbProfileApply"], 135, 36,
              "rgb(34, 185, 255)")

comment("Frequency keypad page")
for names, w, h, k, l, dis in [
        (["pbNum1", "pbNum2", "pbNum3", "pbNum4", "pbNum5", "pbNum6", "pbNum7", "pbNum8", "pbNum9", "pbNumPoint"],
         90, 46, "#1565C0", "#1E88E5", False),
        (["pbNum0"], 200, 46, "#1565C0", "#1E88E5", False),
        (["pbNumClr"], 90, 46, "#9E9D24", "#C0CA33", False),
        (["pbNumHz", "pbNumkHz", "pbNumMHz"], 90, 46, "#D84315", "#F4511E", False),
        (["pbNumSetA", "pbNumSetB"], 163, 50, "#2E7D32", "#43A047", True)]:
    rule(under("QPushButton", names), ["border: 3px solid;", "border-radius: 6px;", "background-color: %s;" % k,
                                       "border-color: %s;" % k, "color: rgb(250, 250, 250);", "font-size: 24px;",
                                       "font-weight: bold;", ROBOTO] + fixed(w, h))
    rule(under("QPushButton", names, ":pressed"), ["background-color: %s;" % l, "border-color: %s;" % l])
    rule(under("QPushButton", names, ":checked"), ["background-color: %s;" % l, "border-color: %s;" % l])
    if dis:
        rule(under("QPushButton", names, ":disabled"), [
            "background-color: rgb(100, 100, 100);", "border-color: rgb(100, 100, 100);",
            "color: rgb(250, 250, 250);", "font-size: 24px;", "font-weight: bold;", ROBOTO])

comment("Line edits of the keypad and profiles pages")
for name, size, bold, w, h in (("leFrequencyScale", 35, True, 332, 54), ("leProfileNameTZ5", 26, False, 435, 44)):
    rule(under("QLineEdit", [name]), ["border: 3px solid;", "border-radius: 6px;",
                                      "background-color: rgb(40, 40, 40);", "selection-background-color: gray;",
                                      "border-color: rgb(100, 100, 100);", "font-size: %dpx;" % size] +
         (["font-weight: bold;"] if bold else []) + [ROBOTO, "color: rgb(250, 250, 250);", "padding: 0 8px;"] +
         fixed(w, h))

comment("Row frames of the pages")
for names, w in [(["frNb1Threshold", "frNb2Threshold"], 500),
                 (["frameMic1Gain", "frameMic2Gain", "frameMicPCGain"], 368),
                 (["frameCwBreakIN", "frameCwPitch", "frameCwWidth", "frameCwRamp"], 436),
                 (["wgtVoxThrMic1", "wgtVoxThrMic2", "wgtVoxThrMicPc", "wgtVoxTimeout"], 542),
                 (["wgtCompress"], 502), (["wgtTunePower"], 478),
                 (["frBurstToneFreq", "frRptrShift", "frCtcssRxTone", "frCtcssTxTone", "frBurstToneTimeout",
                   "frCtcssLevel"], 470)]:
    rule(under("QFrame", names), fixed(w))

# ---------------------------------------------------------------------------
comment("Equalizer tab of the transmit-processing panel, when shown in this window")
TAB_LABELS = (["lbEqualizerGain"] + ["lbEqualizerBandGain_%d" % i for i in range(1, 11)] +
              ["lbEqualizerBandFreq_%d" % i for i in range(1, 11)] +
              ["lbEqualizerBandQuality_%d" % i for i in range(2, 10)])
for name in TAB_LABELS:
    rule("QWidget#tabTransmitterEqualizer QLabel#%s" % name, [
        "border: 1px solid;", "border-color: rgb(120, 120, 120);", "font-size: 13px;", "width: 42px;",
        "margin: 2px;", "color: rgb(255, 255, 255);", "background-color: rgb(50, 50, 50);"])


def main():
    with open("tz5.qss", "w", encoding="latin-1") as f:
        f.write("/* Window style sheet of the TZ5 main window: the forms' widgets by object name. */\n")
        f.write("".join(out))


if __name__ == "__main__":
    main()

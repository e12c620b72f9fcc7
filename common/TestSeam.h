#pragma once

#include <QString>

// Answers to the program's start-up questions for the automated tests, which
// run the real program without anybody at the screen. Each answer comes from
// an environment variable that only the tests set; without them the program
// asks the user as usual. Nothing here bypasses a check: a password given
// this way is verified like a typed one.
//
//   TARVOS2_TEST_PASSWORD           the text "typed" into the password dialog
//                                   (empty: the dialog was cancelled); the
//                                   result box is then printed, not shown
//   TARVOS2_TEST_SECOND_INSTANCE    "yes" or "no": the answer to the question
//                                   about another running instance
//   TARVOS2_TEST_QUIT_AFTER_MS      closes the main window that many ms after
//                                   it is shown
//   TARVOS2_TEST_QUIT_ON_EOF        any value: closes the main window when its
//                                   standard input ends (the test closes its
//                                   end once it has what it waited for)
//   TARVOS2_TEST_POWER_ON_MS        presses the power button that many ms after
//                                   the main window is shown
//   TARVOS2_TEST_POWER_OFF_MS       releases it that many ms after the window
//                                   is shown
//   TARVOS2_TEST_POWER_ON_AFTER_CLOSE_MS   presses it again that many ms after
//                                   each time the device closed itself
//   TARVOS2_TEST_SAMPLE_RATE_INDEX  the device rate the device plug-in starts
//                                   at, as an index of its Options page's list
//   TARVOS2_TEST_STALL_BEFORE_CHECKSUM   any value: a settings save stops after
//                                   the settings file is written and before its
//                                   checksum, until the process is killed
//   TARVOS2_TEST_PRINT_MESSAGES     any value: the main window's message boxes
//                                   are printed instead of shown ("message
//                                   <text>"), and so are the CAT plug-in's
//   TARVOS2_TEST_CONFIRM            "yes" or "no": the answer to the main
//                                   window's confirmation questions (the
//                                   profile menu's update and remove) and of
//                                   the transmit panel's (delete, update)
//   TARVOS2_TEST_MESSAGES           any value: the device plug-in's message
//                                   windows are printed ("message <text> |
//                                   <informative text>") instead of shown, and
//                                   answered as with the Escape key
//   TARVOS2_TEST_STALL_BEFORE_PROFILE_RENAME   any value: a save of a
//                                   transmit profile file stops after the new
//                                   file is written and flushed and before it
//                                   replaces the old one, until the process is
//                                   killed
//   TARVOS2_TEST_SAVE_FILE          the file "chosen" in the transmit panel's
//                                   save dialog (empty: cancelled)
//   TARVOS2_TEST_OPEN_FILE          the file "chosen" in its open dialog
//                                   (empty: cancelled)
//   TARVOS2_TEST_PRINT_RECT         object names separated by ",": the main
//                                   window prints their screen rectangles
//                                   ("rect <name> <x> <y> <w> <h>") after it
//                                   is shown and after each resize
//   TARVOS2_TEST_RX_DELAY_US        the device plug-in's receive chain sleeps
//                                   that many microseconds on every receive
//                                   packet: a deliberately slow program, for
//                                   the tests that check it keeps up with the
//                                   radio (read by the plug-in's engine)
//   TARVOS2_TEST_PRINT_FRAMES       any value: once a second the main window
//                                   prints how many times it has been
//                                   composed on the screen with its
//                                   panoramas and how many frames they have
//                                   drawn ("frames composed <n> painted <n>",
//                                   counted from the window's show)
//   TARVOS2_TEST_PRINT_KEYS         any value: the front-panel key hub's
//                                   second-receiver switch is printed as it
//                                   changes ("keys rx2 enable <0|1>")
//   TARVOS2_TEST_PRINT_STARTUP      any value: each step of the start-up and
//                                   of the close is printed with its wall and
//                                   processor time ("start-up <step>: wall
//                                   <ms> ms, processor <ms> ms", see
//                                   StartupSteps.h)
//   TARVOS2_TEST_BUS_GATE           a file: once the session bus has answered
//                                   the password store's knock, its question
//                                   waits (at most two minutes) for the file
//                                   to exist before it goes to Qt's
//                                   connection; "password store: the session
//                                   bus answered its knock" is reported
//                                   before the wait and "password store:
//                                   asking the session bus through Qt" after
//                                   it, "password store: the session bus
//                                   answered through Qt" once Qt's question
//                                   is over
//   TARVOS2_TEST_FFT_PLANS          a file of measured FFT plans shared by
//                                   the programs a test suite starts: read
//                                   at start after the user's own file, and
//                                   what is known at the end written back to
//                                   it (by a rename, so that programs ending
//                                   at once never leave half a file), so
//                                   that each start need not measure again
//                                   what an earlier one did
//
// Whatever a seam does is reported on standard error as a line beginning with
// "test seam: "; after a press of the power button, and after a close of the
// device's own, so is the main window's status line.
class TestSeam
{
public:
    // True when the password dialog is answered from the environment.
    static bool passwordAnswer(QString* text);
    // True when the second-instance question is answered from the environment.
    static bool secondInstanceAnswer(bool* yes);
    // Milliseconds after which the main window closes itself; -1 when unset.
    static int quitAfterMs();
    static bool quitOnEndOfInput();
    // Milliseconds after which the power button is pressed or released; -1
    // when unset.
    static int powerOnAfterMs();
    static int powerOffAfterMs();
    // Milliseconds after a close of the device's own to press power again;
    // -1 when unset.
    static int powerOnAfterCloseMs();
    // Milliseconds after which the main window is minimised, as its window
    // button would; -1 when unset.
    static int minimiseAfterMs();
    // The device rate index to start at (the device Options page's list);
    // -1 when unset.
    static int sampleRateIndex();
    static bool stallBeforeChecksum();
    static bool stallBeforeProfileRename();
    // True when the save or open dialog is answered from the environment.
    static bool saveFileAnswer(QString* path);
    static bool openFileAnswer(QString* path);
    static bool printMessages();
    static bool answerMessages();
    // True when confirmation questions are answered from the environment.
    static bool confirmAnswer(bool* yes);
    static bool printFrames();
    // The file the password store's question waits for after the knock;
    // empty when unset.
    static QString busGateFile();
    // The suite's shared file of FFT plans; empty when unset.
    static QString fftPlansFile();

    static void report(const QString& line);
};

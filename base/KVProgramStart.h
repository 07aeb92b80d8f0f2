// Process-wide preparations every program of the suite makes before it
// creates its first window, and where an installed program finds the
// suite's shared files.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QIcon;

// Call once, right after the QApplication exists: sets the program's name,
// its desktop name and its window icon, makes the process fit for writing
// files (a file-size limit must end a write with an error, not kill the
// program halfway through a replace) and puts Qt's own texts into the
// suite's language; from then on every main window and dialog opens whole
// on its screen (FitOnScreen).
void KVProgramStart(QApplication &app, const char *programName);

// Gives the application its style (the desktop's, as without the call) with
// the style's standard icons made when they are first used rather than when
// a widget asks for them; the menu bar and every tool bar ask for one as they
// are built. KVProgramStart calls it.
void KVDeferStandardIcons(QApplication &app);

// The name a program is known by on the desktop: its .desktop file (for the
// hub and the viewers) and its icon in the icon theme, "de.kelvara." + the
// program's name.
QString KVDesktopId(const QString &aProgram);

// The folder "share" of the suite's installation: beside the folder of the
// programs (<prefix>/bin -> <prefix>/share; in the build tree build/share).
// Empty when there is none. With a trailing "/".
QString KVShareFolder();
// The suite's own shared data, KVShareFolder() + "limnoro/" (styles,
// conversion formats); empty when that folder does not exist.
QString KVSharedDataFolder();

// The program's icon: the PNG files of the icon theme in KVShareFolder(),
// else the desktop's icon theme; a null icon when neither has one.
QIcon KVProgramIcon(const QString &aProgram);

// Which viewer takes a recording file.
enum class TKVRecordingFamily { Probe, Logger };

// A viewer may be started with the path of a recording's file, as a file
// manager starts it, in place of PRJROOT= and DEV=: the device file
// (A?xxxxxx.DEV) or its data or event-log file (D?xxxxxx.KDL/.MDL,
// L?xxxxxx.LOG) in the recording's folder. The project folder and the
// device file name are found from the path the same way the hub lays out a
// project (<project>/L/L1234/AL123401.DEV, <project>/L/L1234/01/DL123401.KDL).
struct TKVRecordingPath {
    bool IsPath = false;   // a plain path was given
    QStringList Arguments; // the arguments to go on with
    QString Error;         // not empty: the path cannot be opened, in the user's language
    // The file belongs to the other family's viewer (Error says so): its
    // program name and the path as given. A desktop knows the recordings'
    // event logs only as one type (L???????.LOG names no family at its end,
    // where the desktop looks), so it may start either viewer with one.
    QString OtherViewer;
    QString Path;
};
// NAME=VALUE arguments are passed on unchanged (a path in place of them gets
// PRJROOT= and DEV= instead of itself); a file:// URL counts as its path.
TKVRecordingPath KVRecordingPathArguments(const QStringList &aArgs, TKVRecordingFamily aFamily);
// Starts aPath.OtherViewer on the file, with the NAME=VALUE arguments, from
// aProgramFolder (the running program's own) or else from PATH. False when
// there is none to start or it cannot be started.
bool KVHandOverToOtherViewer(const TKVRecordingPath &aPath, const QString &aProgramFolder);

#pragma once
// Command line and file set of the logger data viewer.
//
// The hub starts the viewer with one NAME=VALUE argument per key:
// [ADMIN=TRUE] DEV=<device file name> [PRJROOT=<project folder>]
// [PRJNAME=<name>] [PRJINFO=<text>]. Keys are compared without regard to
// case; a key given twice takes the last value. The project folder is kept
// as given (a Linux path in other letters names another folder); the device
// file name is taken in upper case and must be a bare logger device file
// name, else nothing is built from it.
//
// Every file of a recording derives from the device file name N (id =
// characters 2 to 8): N in the device folder, and in the record folder the
// data "D<id>.MDL", the filtered data "D<id>.FDL", the event log
// "L<id>.LOG" and the graph lists "G<id>.JSON" and "G<id>_MNG.JSON". The
// logger's own text log "MDL<serial & 0xFFF, 3 hex digits>.LOG" lies in the
// project folder itself.
//
// The viewer never rewrites the recording's data and event log: it copies
// them into a folder of its own below the temporary folder, cleans the
// copies (records after 1998-11-01, before now, in rising order) and shows
// and converts those. The copies, with the device file, stand in a tree of
// the project's shape, so the converters read them as they read a project.

#include "conversion/KVViewerFileSet.h"
#include "conversion/KVViewerWorkingCopy.h"

#include <QString>
#include <QStringList>

namespace Viewer::MDL {

struct TCommandLine : TKVViewerCommandLine {
    bool IsDevValid = false; // DEV= names a logger device file
};

TCommandLine ParseCommandLine(const QStringList &aArgs);

// True for a bare device file name of the suite's pattern with device
// letter "M".
bool IsMdlDevFileName(const QString &aName);

// Paths of one recording below a project folder.
struct TRecordingPaths {
    QString Root;
    QString DEV, MDL, FDL, LOG, GRP, GRPMng, TextLog;
    QString NameDEV, NameMDL, NameFDL, NameLOG, NameGRP, NameGRPMng;
};

// The file set below aRoot, looked up regardless of letter case; false (and
// nothing set) when the name is not a logger device file name.
bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &aPaths);
// "MDL" + the low 12 bits of the serial as 3 upper-case hex digits + ".LOG".
QString TextLogName(uint16_t aSerial);

// The cleaned copies of a recording's data and event log and a copy of its
// device file, below Root() in the project's folders; a cut data file or log
// is told in DamageText.
class TWorkingCopy : public TKVViewerWorkingCopy {
public:
    TWorkingCopy();

    // Copies the device file, data and event log of the project (a missing
    // data file or log leaves no copy) and cleans the copies; the project's
    // files are only read. DamageText then tells what of a cut file was
    // left out.
    bool CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT);
    // The file set of the copy; Root ends with "/".
    const TRecordingPaths &Paths() const { return fPaths; }
    QString Root() const { return fPaths.Root; }
    QString PathMDL() const { return fPaths.MDL; }
    QString PathLOG() const { return fPaths.LOG; }

private:
    TRecordingPaths fPaths;
};

using ::CutFileText;

} // namespace Viewer::MDL

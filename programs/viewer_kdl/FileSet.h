#pragma once
// Command line and file set of the probe data viewer.
//
// The hub starts the viewer with NAME=VALUE arguments (after its own ones):
// PRJROOT=<project folder> PRJNAME=<name> PRJINFO=<info> DEV=<device file
// name> [ADMIN=TRUE]. Keys are compared without regard to case; a key given
// twice takes the last value; values may come enclosed in double quotes.
// The project folder is taken as given.
//
// Every file of a recording derives from the device file name N (id =
// characters 2 to 8): the device file N in the device folder, and in the
// record folder the data "D<id>.KDL", the filtered data "D<id>.FDL", the log
// "L<id>.LOG", the graph lists "G<id>.XML" (the probe program's) and
// "G<id>_MNG.XML" (the viewer's), the options "O<id>.XML" and
// "O<id>_MNG.XML".
//
// The viewer never changes the stored device, data and log files: it works
// on copies in a folder of its own below the temporary folder, cleans those
// (records after 1998-11-01, before now, in rising order) and shows, filters
// and converts them. The only files it writes into the project are the
// filtered data file and its own "_MNG" copies, each replaced in one step.

#include "conversion/KVViewerFileSet.h"
#include "conversion/KVViewerWorkingCopy.h"

#include <QString>
#include <QStringList>

namespace Viewer::KDL {

using TCommandLine = TKVViewerCommandLine;

TCommandLine ParseCommandLine(const QStringList &aArgs);

// Paths of the recording in one folder tree (the project or the working
// copy).
struct TRecordingPaths {
    QString Root;
    QString DEV, KDL, FDL, LOG, GRP, GRPMng, OPT, OPTMng;
    QString NameDEV, NameKDL, NameFDL, NameLOG, NameGRP, NameGRPMng, NameOPT, NameOPTMng;
};

// The file set below aRoot; false (and nothing set) when the name does not
// follow the suite's pattern or carries a folder part.
bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &aPaths);

// The cleaned copies of a recording's device, data, log and filtered files.
class TWorkingCopy : public TKVViewerWorkingCopy {
public:
    TWorkingCopy();

    // Copies the device file; false when it is missing or cannot be copied.
    bool CopyDevice(const TRecordingPaths &aProject);
    // Copies the data and log files (a missing one leaves no copy) and
    // cleans the copies with the record size; also the filtered file.
    bool CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT);
    // Copies the filtered file again (after the filter wrote it).
    bool CopyFiltered(const TRecordingPaths &aProject);
    const TRecordingPaths &Paths() const { return fPaths; }

private:
    TRecordingPaths fPaths;
};

// Writes aBytes to aPath through a temporary file in its folder that then
// replaces it; false (the old file untouched) on any failure.
bool WriteFileAtomic(const QString &aPath, const QByteArray &aBytes);
// Copies aFrom onto aTo in one step; false (aTo untouched) on failure.
bool CopyFileAtomic(const QString &aFrom, const QString &aTo);

} // namespace Viewer::KDL

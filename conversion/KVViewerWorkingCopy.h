#pragma once
// The working copy both data viewers show and convert: a folder of the
// viewer's own below the temporary folder, holding the recording's files in
// a tree of the project's shape, so the converters read the copy as they
// read a project. The stored device, data and log files are only read: the
// data file and the log are copied cleaned (records after 1998-11-01,
// before now, in rising order, so a damaged or sparse file takes no more
// room than the records it holds), other files as they are. A missing file
// leaves no copy.
//
// The viewers differ in the folder's name, in the recording's file names
// and in whether a cut file is told to the user: a policy says how.

#include "conversion/KVViewerFileSet.h"

#include <QString>
#include <memory>

namespace kvplatform {
class TKVWorkFolder;
}

struct TKVWorkingCopyPolicy {
    QString FolderPrefix; // "LimnoroNG.Viewer.KDL-": the folder's name before its unique part
    TKVRecordingNamesPolicy Names;
    // The copy keeps whole records only; with this the bytes a cut file
    // loses are named in DamageText, else they go without a word.
    bool NoteCutFiles = false;
};

class TKVViewerWorkingCopy {
public:
    explicit TKVViewerWorkingCopy(const TKVWorkingCopyPolicy &aPolicy);
    ~TKVViewerWorkingCopy();
    TKVViewerWorkingCopy(const TKVViewerWorkingCopy &) = delete;
    TKVViewerWorkingCopy &operator=(const TKVViewerWorkingCopy &) = delete;

    const TKVWorkingCopyPolicy Policy;

    // Creates the folder below aTempFolder (empty: the system's); false
    // (LastError says why) when it cannot. The folder holds its owner's lock
    // while the viewer runs; those of viewers that were killed go when the
    // next one starts.
    bool Create(const QString &aTempFolder = QString());
    QString Folder() const;
    QString LastError() const { return fError; }
    // What the copies since the last ClearDamage left out of cut project
    // files (see NoteCutFiles): one paragraph per file; empty when all were
    // whole.
    QString DamageText() const { return fDamage; }
    void ClearDamage() { fDamage.clear(); }

protected:
    // The file set of the copy for the device file name aNameDEV; false
    // when there is no folder or the name is refused.
    bool MakeFiles(const QString &aNameDEV);
    const TKVRecordingFiles &Files() const { return fFiles; }
    // Copies aFrom onto aTo: cleaned with records of aRecSize bytes, as it
    // is for a size of 4 or less. False (LastError names aFrom, no copy
    // left) when it fails.
    bool CopyOne(const QString &aFrom, const QString &aTo, int aRecSize);
    bool HasFolder() const { return fDir != nullptr; }

private:
    std::unique_ptr<kvplatform::TKVWorkFolder> fDir;
    TKVRecordingFiles fFiles;
    QString fError;
    QString fDamage;
};

// The paragraph DamageText gives for one file of aSize bytes.
QString CutFileText(const QString &aPath, qint64 aSize, int aRecSize);

/*
 * Manages a temporary folder and fills it with copies of a recording's files. Create comes first;
 * MakeFiles then derives the paths below that folder, and CopyOne brings the files over one at a
 * time. Failures leave their cause in fError, while bytes lost from cut files are gathered in
 * fDamage.
 */
#include "conversion/KVViewerWorkingCopy.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Records of this size or less are no records: the file is copied as it is.
constexpr int kNoRecords = 4;
} // namespace

// For 1000 bytes in records of 12 the text names the last 4 bytes, as 83 records fill 996.
// aRecSize must not be 0.
QString CutFileText(const QString &aPath, qint64 aSize, int aRecSize) {
    return LangText(QStringLiteral("Die Datei %1 (%2 Bytes) ist kein Vielfaches der Datensatzgröße (%3 Bytes): "
                                   "die letzten %4 Bytes werden weder angezeigt noch konvertiert."),
                    QStringLiteral("The file %1 (%2 bytes) is not a multiple of the record size (%3 bytes): "
                                   "its last %4 bytes are neither shown nor converted."))
        .arg(aPath)
        .arg(aSize)
        .arg(aRecSize)
        .arg(aSize % aRecSize);
}

TKVViewerWorkingCopy::TKVViewerWorkingCopy(const TKVWorkingCopyPolicy &aPolicy) : Policy(aPolicy) {}
// Defined here because the header only declares TKVWorkFolder, and unique_ptr needs the full type
// to delete it.
TKVViewerWorkingCopy::~TKVViewerWorkingCopy() = default;

bool TKVViewerWorkingCopy::Create(const QString &aTempFolder) {
    const QString base = aTempFolder.isEmpty() ? QDir::tempPath() : aTempFolder;
    fDir = std::make_unique<kvplatform::TKVWorkFolder>();
    if (!fDir->Create(base, Policy.FolderPrefix)) {
        // The message is fetched before reset destroys the object that holds it.
        fError = fDir->ErrorString();
        fDir.reset();
        return false;
    }
    return true;
}

QString TKVViewerWorkingCopy::Folder() const { return fDir ? fDir->Path() : QString(); }

bool TKVViewerWorkingCopy::MakeFiles(const QString &aNameDEV) {
    if (!fDir)
        return false;
    if (!MakeRecordingFiles(fDir->Path(), aNameDEV, Policy.Names, fFiles)) {
        fError = aNameDEV;
        return false;
    }
    return true;
}

bool TKVViewerWorkingCopy::CopyOne(const QString &aFrom, const QString &aTo, int aRecSize) {
    QDir().mkpath(QFileInfo(aTo).path());
    // Done before the source is looked at, so a file since gone from the project leaves no stale
    // copy.
    QFile::remove(aTo);
    const QFileInfo from(aFrom);
    if (!from.isFile())
        return true; // nothing to copy: no copy
    const bool records = aRecSize > kNoRecords;
    if (Policy.NoteCutFiles && records && from.size() % aRecSize != 0) {
        if (!fDamage.isEmpty())
            fDamage += QStringLiteral("\n\n");
        fDamage += CutFileText(aFrom, from.size(), aRecSize);
    }
    // One pass: the cleaned records go straight into the copy.
    const bool ok = records ? CopyCleanedDataFile(aFrom, aTo, aRecSize) >= 0 : CopyFileByBlocks(aFrom, aTo);
    if (!ok) {
        // Removes whatever part was written, so that a later reader does not take it for a whole
        // file.
        QFile::remove(aTo);
        fError = aFrom;
        return false;
    }
    return true;
}

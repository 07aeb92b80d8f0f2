#pragma once
// Starting other programs and opening documents, where the Windows programs
// use the shell's "open" verb. A program gets its arguments as a list, each
// one passed to it as it stands: nothing is joined into one command text and
// no shell ever reads it, so a value from a command line or a file name can
// never become a second command. A program without a folder part is looked
// up in the search path. The started program runs on its own; nobody waits
// for it and no handle is kept.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kvplatform {

struct TKVLaunchResult {
    bool Ok = false;
    int64_t Pid = 0; // process id of the started program (0 for a document)
    QString Error;   // the system's reason when not Ok
};

// Starts aProgram with aArguments, detached, in aWorkDir (empty: the
// current folder). An empty program name fails with a reason.
TKVLaunchResult ShellStartProgram(const QString &aProgram, const QStringList &aArguments,
                                  const QString &aWorkDir = QString());

// Opens a local document with the program the desktop associates with its
// kind. A missing document fails with the system's "not found" text.
TKVLaunchResult ShellOpenDocument(const QString &aPath);

// Replaces the desktop's document opener (tests); an empty function
// restores it. The opener returns true when the document was handed over.
void SetShellDocumentOpener(std::function<bool(const QString &aPath)> aOpener);

} // namespace kvplatform

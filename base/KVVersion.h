#pragma once
// Version text of a program file, and the operating system's version read
// once at start.

#include <QString>

// "major.minor.release (Build n)" with build, else "major.minor.release";
// "0" for a file without version.
QString GetFileVersionStr(const QString &fileName, bool withBuild);

struct TOSVersionInfo {
    QString SystemName; // e.g. "Linux"
    QString Release;    // the kernel release text
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};

// The operating-system version, read at start; a failure there stops the
// start with "Error calling GetVersionEx".
const TOSVersionInfo &OSVersionInfo();
void InitOSVersionInfo();

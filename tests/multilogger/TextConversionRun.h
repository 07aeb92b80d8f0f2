#pragma once
// The text conversion of one stored logger recording, run to its end. Kept
// in a unit of its own: the conversion's column list and the logger table's
// column list share type names and do not meet in one unit.

#include <QString>
#include <QStringList>

namespace mltest {

// Units, modes and decimals of the value columns, as the table shows them.
struct TTextColumns {
    int PrsUnit = 36, PrsMode = 0, PrsPrec = 2;
    int TmpUnit = 51, TmpPrec = 2;
    int CndUnit = 67, CndPrec = 0;
    int AIPrec = 2;
};

struct TTextConversion {
    int Status = -1;  // the engine's end code
    QString Path;     // the file written
    QStringList Data; // the data lines, fields separated by ";"
};

// Converts the recording of device file aNameDEV below the project aRoot
// into aOutDir: date and time in the default formats, then every recorded
// channel.
TTextConversion ConvertToText(const QString &aRoot, const QString &aNameDEV, const QString &aOutDir,
                              const TTextColumns &aColumns);

} // namespace mltest

#pragma once
// What both data viewers share about the hub's command line and the files
// of one recording. Each viewer keeps its own texts and file names through
// a policy record; the parsing and the lookup are the same.
//
// Command line: NAME=VALUE arguments, keys compared without regard to case,
// a key given twice takes the last value. The project folder is kept as
// given (on Linux a path in other letters names another folder); the device
// file name is the suite's own and taken in upper case.
//
// Files: every name derives from the device file name N (its id is
// characters 2 to 8). They are created with the suite's upper-case names
// and looked up regardless of letter case, the suite's spelling winning
// where both exist.

#include <QChar>
#include <QString>
#include <QStringList>

struct TKVViewerCommandLine {
    bool IsAdmin = false;
    QString sNameDEV; // upper case; empty when missing
    QString sPrjPath; // as given, with a trailing "/" when not empty
    QString sPrjName;
    QString sPrjInfo;
    QString Parameters; // every argument followed by one blank
};

struct TKVViewerArgsPolicy {
    bool UnquoteValues = false; // a value in double quotes loses them
    bool UpperTexts = false;    // project name and info shown in upper case
};

TKVViewerCommandLine ParseViewerCommandLine(const QStringList &aArgs, const TKVViewerArgsPolicy &aPolicy);

struct TKVRecordingNamesPolicy {
    QChar DevLetter;          // the device letter the name must carry; null: any
    QString DataExt;          // ".KDL" / ".MDL"
    QString GraphExt;         // ".XML" / ".JSON"
    bool WithOptions = false; // "O<id>.XML" and "O<id>_MNG.XML" too
};

// The file set of one recording below a project folder (or a copy of one).
struct TKVRecordingFiles {
    QString Root; // ends with "/"
    QString DEV, Data, FDL, LOG, GRP, GRPMng, OPT, OPTMng;
    QString NameDEV, NameData, NameFDL, NameLOG, NameGRP, NameGRPMng, NameOPT, NameOPTMng;
};

// True for a bare device file name of the suite's pattern (no folder part)
// carrying the policy's device letter.
bool IsViewerDevFileName(const QString &aName, QChar aDevLetter);

// The file set below aRoot; false (and aFiles untouched) when the name is
// refused by IsViewerDevFileName or a folder cannot be looked up.
bool MakeRecordingFiles(const QString &aRoot, const QString &aNameDEV, const TKVRecordingNamesPolicy &aPolicy,
                        TKVRecordingFiles &aFiles);

#pragma once
// Files of user-defined conversion formats (".LFW"): the header lines and
// the data line of a text file the user-format converter writes.
//
// Layout (Windows-1252, CR LF after every line, no blanks around "="):
//   [Main]
//   Name="<format name>"
//   Comma=.            (or "Comma=," for a decimal comma)
//   [Header]
//   NumOfRows=<n>
//   [Row0]             one section per header row
//   NumOfItems=<k>
//   Item0=<iType>,<iLen>,<iPrec>,<iSensor>,<iAlignment>,<iUnit>,"<sText>","<sAltText>","<sFormat>","<sFill>","<sOutput>"
//   ...
//   [List]             the data-line elements, in the same form
//   NumOfItems=<k>
//   Item0=...
//
// The texts of an item are read from the first double quote after the sixth
// comma to the last one of the line and split at the four "," between them,
// so a text may hold commas and double quotes (the separators "," and the
// double quote, and their display texts). A value laid out otherwise (older
// hand-made lines) is split at every comma. A line break, a character outside
// the code page, or a text that would not read back as written (one holding
// the sequence ",") is refused when the format is saved (ECnvFormatText),
// and nothing is written.

#include "base/KVCnvElem.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVIniFile.h"

#include <QList>
#include <QString>
#include <cstdint>

using TCnvElemList = QList<TCnvElem>;
using TCnvRowList = QList<TCnvElemList>;

// A format text that the file could not give back as written.
class ECnvFormatText : public EKVFileError {
public:
    ECnvFormatText(const QString &aText, const QString &aPath);
};

// Bounds on what a format file may ask the reader to build.
inline constexpr int32_t kMaxFormatRows = 1000;
inline constexpr int32_t kMaxFormatItems = 1000;
inline constexpr int32_t kMaxItemFields = 15;

class TKVCnvIniFile : public TKVIniFile {
public:
    // Writes the default format to IniPath, replacing any file there.
    void MakeDefault();
    // The format's name: "Name" of section "Main".
    QString GetName();
    // Writes the whole format to AFileName (which becomes IniPath); AComma
    // not 0 writes "Comma=.". The file is replaced only when everything was
    // written; refused texts raise ECnvFormatText, file errors EInOutError.
    void SaveToFile(const QString &AFileName, const QString &AName, int32_t AComma, const TCnvRowList &AListOfRows,
                    const TCnvElemList &AListOfListItems);
    // Fills name, decimal flag (1 for ".") and both lists from the file;
    // missing keys and bad numbers give empty lists, zeros and empty texts.
    void ReadFromFile(const QString &AFileName, QString &AName, int32_t &AComma, TCnvRowList &AListOfRows,
                      TCnvElemList &AListOfListItems);
};

// The fields of an item value as a comma split gives them to a checker: the
// six numbers, then the five texts each within its double quotes (texts
// holding commas stay whole).
QStringList CnvItemFields(const QString &aValue);

// PadToLength for the user-format converter.
QString CnvPadToLength(const QString &aText, bool aLeft, int32_t aLen, const QString &aFill);

#pragma once
// A probe recording in a user-defined text format: header rows evaluated
// once, then the data-line definition evaluated once per record. Each row is
// a list of elements whose iType names a variable (a literal, a date, a
// sensor value, a name of the recording ...) and whose other fields say how
// to render it.

#include "base/KVCnvIniFile.h"
#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVOptCnvUsrKDL.h"

#include <array>

// One sensor of a kind: its index in the image and the position of its
// value in a record (-1 when the sensor is missing or not recorded).
struct TCnvSenPos {
    int32_t Index = -1;
    int32_t Pos = -1;
};
using TCnvSenArr = std::array<TCnvSenPos, 8>;

class TKVCnvUsrKDL : public TKVCnvBaseKDL {
public:
    TKVOptCnvUsrKDL fOptions;
    // The format, filled by the dialog (for instance through LoadFormat).
    TCnvRowList fListOfRows;
    TCnvElemList fListOfListItems;
    int32_t fComma = 0;       // not 0: every "," of a number becomes "."
    int32_t fNameOptions = 3; // option NameOptions
    bool fEditName = false;   // not option NameInput
    int32_t fBytesOfAll = 0;

    // Reads a format file into the lists and fComma; a file that cannot be
    // read leaves the lists empty, and the run then ends with code 22. So
    // does a damaged file (cut short, fewer items than it announces, a
    // number that does not parse): fFormatError then names the file and
    // the line, and the run ends before anything is written.
    void LoadFormat(const QString &APath);
    QString fFormatError;
    // What is wrong with a format file, "" when nothing: the sections of
    // the header rows and of the data line with their counts, every item
    // they announce, whole, with numbers where the format has numbers.
    static QString CheckFormatFile(const QString &APath);
    // The options into fNameOptions, fEditName, fNameExt and fRootTXT.
    void ApplyOptions();

    QString GetLine(const TCnvElemList &AList);
    QString Comma(const QString &AString) const;
    void AssignTargetSensors();
    int32_t PercentOfAll() const;

    TCnvSenArr fSenArr, fPrsArr, fTmpArr, fCndArr, fPhvArr, fRdxArr, fAmpArr, fAmpArr_420mA, fVltArr;

protected:
    QString MakeTargetName() override;
    bool IsFileAuto() const override { return true; }
    bool IsOverwriteOption() const override { return fOptions.Overwrite; }
    bool AsksForTarget() const override { return fEditName; }
    int32_t CheckTarget(QString &AText) override;
    bool RequiresRecords() const override { return false; }
    void AppendHeader(QString &AOut) override;
    void AppendLine(QString &AOut) override;
    void RunStep() override;

private:
    void AppendElem(QString &AOut, const TCnvElem &AElem);
    QString Pad(const TCnvElem &AElem, const QString &AText) const;
    QString Number(const TCnvElem &AElem, double AValue) const;
    // The recorded sensor of an entry, or nullptr (the raw value in ARaw).
    TSensor *Recorded(const TCnvSenPos &APos, uint16_t &ARaw) const;
    void AppendSensorValue(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, bool ARelative);
    void AppendDatum(QString &AOut, const TCnvElem &AElem, int32_t AMode);
    void AppendAnalog(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, int32_t AKind);
    void AppendRange(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr);
};

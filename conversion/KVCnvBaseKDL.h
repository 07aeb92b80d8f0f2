#pragma once
// What the probe-data conversion engines share: the input fields a dialog
// sets, the step sequence (locate the files, check the target, scan and
// header, one chunk per tick, end), the scan of the data file, the chunked
// reading with the period filter, the progress figures and the value chain
// of one recorded sensor value.
//
// A data file is headerless: fixed-size records of a 4-byte time (u32, bit
// 31 marks a log marker record) followed by one u16 of digits per recorded
// sensor, little-endian. The record size comes from the DEV file.
//
// The target is written to a uniquely named temporary file in the target
// folder (created exclusively, no link followed), synced and renamed over
// the target only when it is complete, so an existing target survives a
// failed or aborted conversion and "OK" means the target is on the disk.
//
// Only whole records are converted: a data file cut inside a record gives
// its times from the whole records before the cut, and the run ends "OK"
// with the cut tail named in fWarning.

#include "base/KVValue.h"
#include "conversion/KVCnvStep.h"
#include "device/KVSectionTOC.h"
#include "device/KVTarget.h"
#include "platform/KVFormat.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Asks whether the existing file APath may be overwritten: 6 yes, 12 yes to
// all, 7 no (choose another target), anything else cancels.
using TWrnOverwriteProc = std::function<int32_t(const QString &APath)>;
// Lets the user choose a target path; false when cancelled.
using TSelectDstProc = std::function<bool(QString &APath)>;

inline constexpr int32_t kMrYes = 6;
inline constexpr int32_t kMrNo = 7;
inline constexpr int32_t kMrAll = 12;

// Bytes of data file read per step.
inline constexpr int32_t kCnvChunkBytes = 4096;
// Target bytes gathered before they are written.
inline constexpr int32_t kCnvWriteBlockBytes = 256 * 1024;
// Pause between two steps.
inline constexpr int kCnvStepMs = 10;
// The whole period: fFrom 0, fTo this.
inline constexpr int32_t kCnvAllTo = 2147483647;
// Bit 31 of a record time marks a log marker record.
inline constexpr uint32_t kRecMarkerBit = 0x80000000u;

class TKVCnvBaseKDL : public TKVCnvStep {
public:
    TKVCnvBaseKDL();
    ~TKVCnvBaseKDL() override;

    TKVTarget *Target() const { return fTarget; }
    void SetTarget(TKVTarget *ATarget) { fTarget = ATarget; }

    virtual int32_t PercentOfFile() const;
    // Scans the data file (count, first and last time, effective period);
    // false (code 20, the run ended) when it cannot be read.
    bool GetDTAData();

    // ---- inputs, set before Start
    TKVTarget *fTarget = nullptr; // owned by the dialog
    QString fRootDTA;             // project root of the data, ends with "/"
    QString fNameDEV;             // DEV file name
    QString fRootTXT;             // target folder, ends with "/"
    QString fNameExt;             // extension of text targets, without dot
    bool fUseFDL = false;
    int32_t fFrom = 0;
    int32_t fTo = kCnvAllTo;
    bool fAll = true;
    bool fOverwrite = false;
    bool fWrn = false;
    TWrnOverwriteProc fWrnOverwrite;
    TSelectDstProc fSelectDst;
    TKVTOCSectionList *fTOCSectionList = nullptr; // optional, not owned

    // ---- working state, read by the dialogs
    QString fPathDEV;
    QString fNameDTA, fPathDTA;
    QString fNameTXT, fPathTXT;
    int32_t fMaxInBuf = 0;
    int32_t fIndexDTA = 0;
    int32_t fSizeDTA = 0;
    int32_t fSize = 0;
    int32_t fNumOfRec = 0;
    int32_t fFirst = -1, fLast = -1;
    int32_t fFromIs = 0, fToIs = 0;
    int32_t fActual = 0;
    TRecBuffer fRecBuffer;
    int32_t fIndexTXT = 0;
    int32_t fFirstTXT = 0;
    int32_t fPrevTXT = 0;
    int32_t fBytes = 0;
    // What a failed run adds to the text of its code (which file, which
    // line); empty when the code says it all.
    QString fStatusText;
    // What a run passed over without failing (a cut record at the end of
    // the data file); empty when nothing.
    QString fWarning;

    // The text of fStatus in the current language, with fStatusText.
    QString StatusText() const;
    // Drops an unfinished temporary target (a run stopped from outside).
    void RemoveTemp();

protected:
    // ---- what an engine adds to the frame
    // Target file name (without folder) by the engine's rule.
    virtual QString MakeTargetName() = 0;
    // Option FileAuto (the user-defined engine counts as automatic) and
    // option Overwrite.
    virtual bool IsFileAuto() const = 0;
    virtual bool IsOverwriteOption() const = 0;
    // Whether the user chooses the target (fSelectDst) before the
    // overwrite question; by default when naming is not automatic.
    virtual bool AsksForTarget() const { return !IsFileAuto(); }
    // Right after the DEV file has been read: 0, or a code that ends the run
    // (AText then becomes fStatusText).
    virtual int32_t CheckTarget(QString &AText) {
        (void)AText;
        return 0;
    }
    // AquaInfo and Hydra always clamp the period to the file's records.
    virtual bool AlwaysClampPeriod() const { return false; }
    // False: an empty data file still gets its header (user-defined).
    virtual bool RequiresRecords() const { return true; }
    // Header lines (each ends with CR LF) before the first chunk.
    virtual void AppendHeader(QString &AOut) = 0;
    // The data line of fRecBuffer, without its line end.
    virtual void AppendLine(QString &AOut) = 0;
    // The same as Windows-1252 bytes appended to AOut; engines with many
    // lines write their bytes directly, the others are encoded from
    // AppendLine.
    virtual void AppendLineAnsi(std::string &AOut);
    // Lines (with CR LF) after the last chunk.
    virtual void AppendFooter(QString &) {}

    // Shared steps; the Excel engine has its own sequence.
    void RunStep() override;
    void StepStart();
    bool StepLocate();
    bool StepTargetCheck();
    // Ends the run with a result code and removes an unfinished temporary
    // target.
    void Fail(int32_t ACode, const QString &AText = QString());
    // Arms the timer for the next step.
    void Next(int AStep) { SetTimerTo(kCnvStepMs, AStep); }

    // ---- the value chain
    // The working parameter set (WRITE.PARAM) of every recorded sensor gets
    // the base values of its READ.PARAM.
    void LoadWorkingSets();
    // ValToBaseUnit(sensor unit, DigitValToSensorVal(raw)), through the
    // sensor's chain looked up at the scan.
    double BaseValue(TSensor *ASen, uint16_t ARaw) const;
    // ValFromBaseUnit(AUnit, ABase), through the output unit looked up at
    // the scan.
    double FromBase(int32_t AUnit, double ABase) const {
        return AUnit >= 0 && AUnit < kUnitIds ? fUnits[size_t(AUnit)].FromBase(ABase) : ValFromBaseUnit(AUnit, ABase);
    }
    static bool IsMissing(uint16_t ARaw) { return ARaw >= kNoValueDigits; }
    // Datum modes 2 (ROK), 3 (GOK) and 4 (above sea level) of a pressure or
    // level sensor in AUnit. False when the datum is not defined (AOutside
    // false) or the record lies outside every section (AOutside true).
    bool DatumValue(TSensor *ASen, int32_t AMode, int32_t AUnit, double ABase, bool AUseSections, double &AValue,
                    bool &AOutside) const;
    bool DatumDefined(int32_t AMode) const;
    // Pressure in mode 0: the base value in AUnit, divided by cos(angle)
    // when the sensor is inclined.
    double LevelValue(TSensor *ASen, int32_t AUnit, double ABase) const;
    // Analog input in modes 0, 1, 2 (5 is the caller's); false when the mode
    // cannot give a value.
    static bool AnalogValue(TSensor *ASen, int32_t AMode, double ABase, double &AValue);
    // Local time for UTC devices, else the device time as is.
    double RecordDateTime(uint32_t ATime) const;
    bool SectionsUsed(bool AOption) const { return AOption && fTOCSectionList != nullptr; }

    // The unit chains of a run, looked up once at the scan: per recorded
    // sensor (by its place in the record) the digits-to-base step, and
    // every output unit.
    struct TSensorChain {
        TSensor *Sensor = nullptr;
        TUnitConversion ToBase;
        bool Linear = false; // digits map straight onto the range
    };
    static constexpr int kUnitIds = 256;
    std::array<TSensorChain, 8> fChains{};
    std::array<TUnitConversion, kUnitIds> fUnits{};
    void ResolveChains();

    // Reads one chunk of records into fChunk; false on a read failure.
    bool ReadChunk();
    QByteArray fChunk;
    int32_t fRecSize = 0;
    QString fPathTMP;
    // The data file, open from the scan to the end of the run.
    int fInFd = -1;
    bool OpenInput();
    void CloseFiles();

    // ---- the text targets
    bool WriteTarget(const QString &AText, bool ACreate);
    bool WriteTargetBytes(const QByteArray &ABytes, bool ACreate);
    bool CommitTarget();
    // The target and the system's text of the last failed write.
    QString fWriteError;
    QString WriteErrorText(int AErrno) const;
    // The temporary target, open from its header to the commit, and what
    // is written to it in large blocks. The chunks' lines are made straight
    // into fOutBuf, and a flush empties it without giving its memory back,
    // so one block buffer serves the whole run.
    int fOutFd = -1;
    off_t fOutAt = 0; // bytes written to it
    std::string fOutBuf;
    bool FlushTarget();
    bool OpenTarget();

private:
    void StepHeader();
    void StepChunk();
    void StepEnd();
};

// Format helpers of the text engines.
namespace KVCnvFmt {
// Windows-1252 of a text, ASCII on a quick path.
QByteArray Ansi(const QString &AText);
void AppendAnsi(QByteArray &AOut, const QString &AText);
// Fixed-point with at most `precision` significant digits and `decimals`
// decimals, with the given decimal separator.
QString Fixed(double AValue, int32_t ADecimals, QChar ASep, int32_t APrecision = 10);
// Appends the same to AOut.
void AppendFixed(QString &AOut, double AValue, int32_t ADecimals, QChar ASep, int32_t APrecision = 10);
// "dd.mm.yyyy, hh:mm:ss" of a device time (local time for UTC devices).
QString PeriodText(const TKVTarget &ATarget, uint32_t ATime);

// A date or time format of numbers and texts, written as digits straight
// into the line: the same bytes as the format renders. Formats with names,
// the 12-hour clock or nested formats give Ok false: the caller renders
// those through the format.
class TDigitDateFormat {
public:
    TDigitDateFormat() = default;
    explicit TDigitDateFormat(const kvplatform::TKVDateTimeFormat &AFormat);
    bool Ok() const { return fOk; }
    void Append(std::string &AOut, const kvplatform::TDecodedDateTime &ADate) const;

private:
    using TKind = kvplatform::TKVDateTimeFormat::TDigitField;
    struct TOp {
        TKind Kind;
        uint8_t Width;  // zero-padded width of a number
        size_t At, Len; // a text: its bytes in fText
    };
    std::vector<TOp> fOps;
    std::string fText;
    bool fOk = false;
};

// The decoded local date and time of record times, as
// DecodeDateTime(RecordDateTime(time)) gives them: for a device without UTC
// the date of a day is decoded once and the time of day is taken from the
// seconds directly.
class TRecordTimeDecoder {
public:
    kvplatform::TDecodedDateTime Decode(const TKVTarget &ATarget, uint32_t ATime) {
        return Decode(ATarget.IsUTC(), ATime);
    }
    // AUTC: the device counts UTC seconds (a logger's or a probe's).
    kvplatform::TDecodedDateTime Decode(bool AUTC, uint32_t ATime);

private:
    int64_t fDay = -1;
    kvplatform::TDecodedDateTime fDate;
};
} // namespace KVCnvFmt

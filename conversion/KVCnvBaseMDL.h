#pragma once
// What the conversion engines of logger recordings share: the fields a
// dialog sets, the step sequence (read the DEV file and build the columns,
// check the target, scan and header, one block of records per tick, end),
// the scan of the data file and the value chain of one recorded channel.
//
// The data file (.MDL) is headerless: fixed-size records as described in
// KVTarget_MDLV2.h (u32 time, bit 31 a flag; u16 values), little-endian.
// The record size comes from the DEV file and is taken only when the
// recorded channels fill it exactly and it is at most 4096 bytes.
//
// Text targets are written to a uniquely named temporary file beside the
// target and put in its place only when complete, so an existing target
// survives a failed or cancelled conversion.
//
// Only whole records are converted. A data file whose size is not a
// multiple of the record size (cut inside a record, or written with another
// recording configuration) converts its whole records, and the run ends OK
// with the bytes left over named in fWarning.

#include "base/KVFileTools.h"
#include "conversion/KVCnvBaseKDL.h"
#include "conversion/KVCnvStep.h"
#include "conversion/KVPad_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Largest record the engines decode.
inline constexpr int32_t kMaxRecSizeMDL = 4096;

class TKVCnvBaseMDL : public TKVCnvStep {
public:
    TKVCnvBaseMDL();
    ~TKVCnvBaseMDL() override;

    TKVTarget_MDLV2 *Target() const { return fTarget; }
    void SetTarget(TKVTarget_MDLV2 *ATarget) { fTarget = ATarget; }
    const TKVCnvPad_MDLV2 &Pad() const { return fPad; }
    int32_t ExeFrom() const { return fFromIs; }
    int32_t ExeTo() const { return fToIs; }

    int32_t PercentOfFile() const;
    // Scans the data file: record count, first and last time, effective
    // period. False (code 20, the run ended) when it cannot be read.
    bool GetDTAData();
    // The text of fStatus in the current language.
    QString StatusText() const;
    // Drops an unfinished temporary target (a run stopped from outside).
    void RemoveTemp();

    // ---- inputs, set before Start
    TKVTarget_MDLV2 *fTarget = nullptr; // the dialog's, not owned
    QString fNameDEV;
    QString fRootDTA; // project root, ends with "/"
    QString fRootTXT; // target folder, ends with "/"
    int32_t fFrom = 0;
    int32_t fTo = kCnvAllTo;
    bool fAll = true;
    bool fOverwrite = false;
    bool fWrn = true;
    TSelectDstProc fSelectDst;
    TWrnOverwriteProc fWrnOverwrite;

    // ---- working state, read by the dialogs
    int32_t fBytes = 0;
    QString fPathDEV;
    QString fNameDTA, fPathDTA;
    QString fNameTXT, fPathTXT;
    int32_t fIndexDTA = 0;
    int32_t fSizeDTA = 0;
    int32_t fMaxInBuf = 0;
    int32_t fNumOfRec = 0;
    int32_t fSize = 0;
    int32_t fFirst = -1, fLast = -1;
    int32_t fFromIs = 0, fToIs = 0;
    int32_t fActual = 0;
    int32_t fIndexTXT = 0;
    int32_t fFirstTXT = 0;
    int32_t fPrevTXT = 0;
    TKVCnvPad_MDLV2 fPad;
    // What a run passed over without failing; empty when nothing.
    QString fWarning;

protected:
    // ---- what an engine adds
    virtual void BuildPad() = 0;
    // Target file name without folder.
    virtual QString MakeTargetName() = 0;
    virtual bool IsFileAuto() const = 0;
    virtual bool IsOverwriteOption() const = 0;
    // Header lines (each with CR LF) in the system's ANSI code page.
    virtual void AppendHeader(QByteArray &AOut) = 0;
    // One data line without its line end, in the system's ANSI code page.
    virtual void AppendLine(const TValueRecMDL &ARec, std::string &AOut) = 0;
    virtual void AppendFooter(QByteArray &) {}

    void RunStep() override;
    void StepStart();
    bool StepLocate();
    bool StepTargetCheck();
    void Fail(int32_t ACode);
    void Next(int AStep) { SetTimerTo(kCnvStepMs, AStep); }

    // The device file's base name of 8 characters (kind 2) for the
    // automatic target names.
    QString DeviceBaseName() const;
    // A name from the logger made usable as a file name.
    QString SafeName(const QString &AName, const QString &AExt) const;

    // Reads the next block of records into fBlock; false on a read error.
    bool ReadBlock();
    // The data file, open from the first block to the end of the run.
    int fInFd = -1;
    void CloseInput();
    QByteArray fBlock;
    int32_t fBlockRecs = 0;
    std::string fText; // the lines of a block, kept for the next one
    int32_t fRecSize = 0;

    // Device time as a day count (local time for UTC recordings).
    double RecordDateTime(uint32_t ATime) const;
    // "dd.mm.yyyy, hh:mm:ss" of a device time.
    QString PeriodText(uint32_t ATime) const;

    // The value of a recorded channel in the unit and mode of column
    // AColumn. False when the digits carry no value (missing, broken loop)
    // or the chain gives no finite number; AUndefined is set for a datum
    // mode whose parameters the pressure sensor lacks.
    bool ChannelValue(int32_t AColumn, int32_t ADigits, double &AValue, bool &AUndefined) const {
        AUndefined = false;
        const TKVCnvPadItemMDL &it = fPad.Items[size_t(AColumn)];
        const TSenMDL *sen = it.Sensor;
        if (!sen || ADigits >= kNoValueMDL || sen->IsNoValue(ADigits))
            return false;
        if (it.Group == kGroupPB && sen->IsPrsSensor() && it.ModeID != 0 && !sen->IsParamDefined()) {
            AUndefined = true;
            return false;
        }
        const double v = fChains[size_t(AColumn)].DigVal2EndVal(ADigits);
        if (!std::isfinite(v))
            return false;
        AValue = v;
        return true;
    }

private:
    // The value chain of every column, resolved once the columns are built.
    std::vector<TSenChainMDL> fChains;
    void ResolveChains();
    bool RecordSizeRefused() const;
    void StepHeader();
    void StepBlock();
    void StepEnd();
    std::unique_ptr<TKVReplaceFile> fOut;
};

namespace KVCnvMDL {

// Fits a text to ALen characters: ALen 0 keeps it, a longer one is cut to
// its first ALen characters, a shorter one gets AFill before it (right
// alignment) or after it; a null AFill leaves it unchanged.
QString FitToLen(const QString &AText, int32_t ALen, bool ARight, QChar AFill);

} // namespace KVCnvMDL

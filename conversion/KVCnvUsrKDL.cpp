#include "conversion/KVCnvUsrKDL.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVTime.h"
#include "base/KVValue.h"
#include "conversion/KVCnvDecl.h"
#include "conversion/KVCnvUtil.h"
#include "platform/KVFormat.h"

#include <cmath>

namespace {

constexpr double kDegToRad = M_PI / 180.0;
constexpr int32_t kUnitMinutes = 246, kUnitHours = 247, kUnitM = 36;
constexpr double kDensityScale = 1000.0;

} // namespace

void TKVCnvUsrKDL::LoadFormat(const QString &APath) {
    fListOfRows.clear();
    fListOfListItems.clear();
    fComma = 0;
    try {
        TKVCnvIniFile ini;
        QString name;
        ini.ReadFromFile(APath, name, fComma, fListOfRows, fListOfListItems);
    } catch (const std::exception &) {
        fListOfRows.clear();
        fListOfListItems.clear();
    }
}

void TKVCnvUsrKDL::ApplyOptions() {
    fNameOptions = fOptions.NameOptions;
    fEditName = fOptions.NameInput == 0;
    fNameExt = fOptions.Extension;
    fRootTXT = fOptions.Path;
}

void TKVCnvUsrKDL::RunStep() {
    if (Action == 0)
        fBytesOfAll = 0;
    TKVCnvBaseKDL::RunStep();
}

int32_t TKVCnvUsrKDL::PercentOfAll() const {
    if (fBytesOfAll <= 0)
        return 0;
    return int32_t(std::nearbyint(double(fBytes) / double(fBytesOfAll) * 100.0));
}

int32_t TKVCnvUsrKDL::CheckTarget() {
    AssignTargetSensors();
    // A format without a data line (a file that could not be read gives
    // none) would write nothing but empty lines.
    return fListOfListItems.isEmpty() ? kCnvErrFormatFile : 0;
}

QString TKVCnvUsrKDL::MakeTargetName() {
    const TKVTarget &t = *fTarget;
    const QString base = MakeFileBaseName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, false);
    const QString ext = QLatin1Char('.') + fNameExt;
    switch (fNameOptions) {
    case 0: return KVCnvUtil::SafeFileName(t.READ.sName, base) + ext;
    case 1: return KVCnvUtil::SafeFileName(t.READ.INFO.sMPName, base) + ext;
    case 2: return KVCnvUtil::SafeFileName(t.READ.INFO.sTSName, base) + ext;
    case 3: return base + ext;
    default: return KVCnvUtil::SafeFileName(fNameDEV.left(8), base) + ext;
    }
}

void TKVCnvUsrKDL::AssignTargetSensors() {
    for (TCnvSenArr *a : {&fSenArr, &fPrsArr, &fTmpArr, &fCndArr, &fPhvArr, &fRdxArr, &fAmpArr, &fAmpArr_420mA, &fVltArr})
        a->fill(TCnvSenPos{});
    int counts[9] = {};
    int recorded = 0;
    for (int i = 0; i < fTarget->iNumOfSen && i < kMaxSensors; ++i) {
        const TSensor *s = fTarget->Sen(i);
        const int32_t pos = s->bIsRec ? recorded++ : -1;
        const TCnvSenPos entry{i, pos};
        fSenArr[size_t(i)] = entry;
        TCnvSenArr *kind = nullptr;
        int slot = 0;
        if (s->IsPrsSensor()) {
            kind = &fPrsArr;
            slot = 1;
        } else {
            switch (s->iSensorID) {
            case 48: kind = &fTmpArr; slot = 2; break;
            case 64: kind = &fCndArr; slot = 3; break;
            case 80: kind = &fPhvArr; slot = 4; break;
            case 96: kind = &fRdxArr; slot = 5; break;
            case 224: kind = &fAmpArr; slot = 6; break;
            case 225: kind = &fAmpArr_420mA; slot = 7; break;
            case 232: kind = &fVltArr; slot = 8; break;
            default: break;
            }
        }
        if (kind && counts[slot] < 8)
            (*kind)[size_t(counts[slot]++)] = entry;
    }
}

QString TKVCnvUsrKDL::Comma(const QString &AString) const { return fComma != 0 ? CommaToDot(AString) : AString; }

QString TKVCnvUsrKDL::Pad(const TCnvElem &AElem, const QString &AText) const {
    return KVCnvUtil::PadToLength(AText, AElem.iAlignment != 0, AElem.iLen, AElem.sFill);
}

QString TKVCnvUsrKDL::Number(const TCnvElem &AElem, double AValue) const {
    return Pad(AElem, Comma(kvplatform::FloatToStrFixed(AValue, 10, AElem.iPrec)));
}

TSensor *TKVCnvUsrKDL::Recorded(const TCnvSenPos &APos, uint16_t &ARaw) const {
    if (APos.Index < 0 || APos.Pos < 0 || APos.Pos >= kMaxSensors)
        return nullptr;
    ARaw = fRecBuffer.Value[APos.Pos];
    return fTarget->Sen(APos.Index);
}

void TKVCnvUsrKDL::AppendHeader(QString &AOut) {
    for (const TCnvElemList &row : fListOfRows)
        AOut += GetLine(row) + QStringLiteral("\r\n");
}

void TKVCnvUsrKDL::AppendLine(QString &AOut) { AOut += GetLine(fListOfListItems); }

QString TKVCnvUsrKDL::GetLine(const TCnvElemList &AList) {
    LoadWorkingSets();
    QString line;
    for (const TCnvElem &e : AList)
        AppendElem(line, e);
    return line;
}

void TKVCnvUsrKDL::AppendSensorValue(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, bool ARelative) {
    if (AElem.iSensor < 0 || AElem.iSensor >= 8) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    uint16_t raw = 0;
    TSensor *s = Recorded(AArr[size_t(AElem.iSensor)], raw);
    if (!s || IsMissing(raw) || (ARelative && !s->IsCalcDefined())) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    double base = BaseValue(s, raw);
    if (s->iSensorID == 64 && s->bIsLF20)
        base = CondToLF20(base);
    if (!ARelative) {
        AOut += Number(AElem, ValFromBaseUnit(AElem.iUnit, base));
        return;
    }
    TParamSet &w = s->WRITE.PARAM;
    w.ConvertToUnitID(uint8_t(AElem.iUnit));
    AOut += Number(AElem, s->UnitValToOptionVal(1, ValFromBaseUnit(AElem.iUnit, base), w.GetONE(), 0, 0, 0));
}

void TKVCnvUsrKDL::AppendDatum(QString &AOut, const TCnvElem &AElem, int32_t AMode) {
    uint16_t raw = 0;
    TSensor *s = Recorded(fPrsArr[0], raw);
    if (!s || IsMissing(raw) || !DatumDefined(AMode)) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    double v = 0;
    bool outside = false;
    if (!DatumValue(s, AMode, AElem.iUnit, BaseValue(s, raw), SectionsUsed(fOptions.TOCSection), v, outside)) {
        AOut += Pad(AElem, outside ? QStringLiteral("-") : AElem.sAltText);
        return;
    }
    AOut += Number(AElem, v);
}

void TKVCnvUsrKDL::AppendAnalog(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr, int32_t AKind) {
    if (AElem.iSensor < 0 || AElem.iSensor >= 8) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    uint16_t raw = 0;
    TSensor *s = Recorded(AArr[size_t(AElem.iSensor)], raw);
    double v = 0;
    // AKind 0 value, 1 relative value, 2 datum
    if (!s || IsMissing(raw) || !AnalogValue(s, AKind, BaseValue(s, raw), v)) {
        AOut += Pad(AElem, AElem.sAltText);
        return;
    }
    AOut += Number(AElem, v);
}

void TKVCnvUsrKDL::AppendRange(QString &AOut, const TCnvElem &AElem, const TCnvSenArr &AArr) {
    const bool present = AElem.iSensor >= 0 && AElem.iSensor < 8 && AArr[size_t(AElem.iSensor)].Index >= 0;
    AOut += Pad(AElem, present ? fTarget->Sen(AArr[size_t(AElem.iSensor)].Index)->GetBaseRangeStr() : AElem.sAltText);
}

void TKVCnvUsrKDL::AppendElem(QString &AOut, const TCnvElem &e) {
    const TKVTarget &t = *fTarget;
    const uint32_t time = fRecBuffer.Time & ~kRecMarkerBit;
    auto interval = [&](int32_t since) {
        double d = double(int64_t(time) - since);
        if (d <= 0)
            d = 0;
        if (e.iUnit == kUnitMinutes)
            d /= 60.0;
        else if (e.iUnit == kUnitHours)
            d /= 3600.0;
        AOut += Number(e, d);
    };
    auto height = [&](bool defined, int32_t unit, int32_t value) {
        if (defined)
            AOut += Number(e, ValFromBaseUnit(e.iUnit, ValToBaseUnit(unit, value)));
        else
            AOut += e.sAltText;
    };
    auto datumParam = [&](bool one) {
        uint16_t raw = 0;
        TSensor *s = Recorded(fPrsArr[0], raw);
        if (!s || !t.IsTOCDefined()) {
            AOut += e.sAltText;
            return;
        }
        s->WRITE.PARAM.ConvertToUnitID(kUnitM);
        AOut += Number(e, one ? s->WRITE.PARAM.GetONE() : s->WRITE.PARAM.GetTWO());
    };
    switch (e.iType) {
    case 16:
    case 32: AOut += e.sText; break;
    case 48: AOut += Pad(e, QString::number(fIndexTXT)); break;
    case 49:
    case 50: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(time)); break;
    case 51: interval(fFirstTXT); break;
    case 52: interval(fPrevTXT); break;
    case 64: {
        uint16_t raw = 0;
        TSensor *s = (e.iSensor >= 0 && e.iSensor < 8) ? Recorded(fPrsArr[size_t(e.iSensor)], raw) : nullptr;
        if (!s || IsMissing(raw)) {
            AOut += Pad(e, e.sAltText);
            break;
        }
        double v = ValFromBaseUnit(e.iUnit, BaseValue(s, raw));
        const double angle = s->WRITE.PARAM.GetAngle();
        if (angle > 0)
            v /= std::cos(angle * kDegToRad);
        AOut += Number(e, v);
        break;
    }
    case 65: AppendDatum(AOut, e, 4); break;
    case 66: AppendDatum(AOut, e, 2); break;
    case 67: AppendDatum(AOut, e, 3); break;
    case 68: AppendSensorValue(AOut, e, fRdxArr, false); break;
    case 69: AppendSensorValue(AOut, e, fRdxArr, true); break;
    case 80: AppendSensorValue(AOut, e, fTmpArr, false); break;
    case 81: AppendSensorValue(AOut, e, fTmpArr, true); break;
    case 82: AppendSensorValue(AOut, e, fCndArr, false); break;
    case 83: AppendSensorValue(AOut, e, fCndArr, true); break;
    case 84: AppendSensorValue(AOut, e, fPhvArr, false); break;
    case 85: AppendSensorValue(AOut, e, fPhvArr, true); break;
    case 86: AppendAnalog(AOut, e, fAmpArr, 0); break;
    case 87: AppendAnalog(AOut, e, fAmpArr, 1); break;
    case 88: AppendAnalog(AOut, e, fAmpArr_420mA, 0); break;
    case 89: AppendAnalog(AOut, e, fAmpArr_420mA, 1); break;
    case 90: AppendAnalog(AOut, e, fVltArr, 0); break;
    case 91: AppendAnalog(AOut, e, fVltArr, 1); break;
    case 92: AppendAnalog(AOut, e, fAmpArr, 2); break;
    case 93: AppendAnalog(AOut, e, fAmpArr_420mA, 2); break;
    case 94: AppendAnalog(AOut, e, fVltArr, 2); break;
    case 96: AOut += Pad(e, t.READ.INFO.sTSName); break;
    case 97: AOut += Pad(e, t.READ.INFO.sMPName); break;
    case 98: AOut += Pad(e, t.READ.sName); break;
    case 99: height(t.IsROKDefined(), t.READ.INFO.iROKUnit, t.READ.INFO.iROK); break;
    case 100: height(t.IsGOKDefined(), t.READ.INFO.iGOKUnit, t.READ.INFO.iGOK); break;
    case 101: AOut += t.IsTOCDefined() ? e.sText : e.sAltText; break;
    case 102: datumParam(true); break;
    case 103: datumParam(false); break;
    case 104: AOut += Number(e, t.READ.INFO.iMediaDensity / kDensityScale); break;
    case 105: AOut += Number(e, t.READ.INFO.dAngle); break;
    case 112:
    case 114: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(uint32_t(fFirst))); break;
    case 113:
    case 115: AOut += kvplatform::FormatDateTime(e.sFormat, DevTimeToDateTime(uint32_t(fLast))); break;
    case 116: AOut += Pad(e, QString::number(fNumOfRec)); break;
    case 120: AOut += Pad(e, TypeIDToModelCode(t.MAIN.iTypeID)); break;
    case 121: AOut += Pad(e, QString::number(t.MAIN.iSerialID)); break;
    case 128: AOut += Pad(e, QString::number(t.iNumOfSen)); break;
    case 129:
    case 130:
        if (e.iSensor >= 0 && e.iSensor < t.iNumOfSen) {
            const TSensor *s = t.Sen(e.iSensor);
            AOut += Pad(e, e.iType == 129 ? SensorIDToName(s->iSensorID) : s->GetBaseRangeStr());
        } else {
            AOut += e.sAltText;
        }
        break;
    case 131: AppendRange(AOut, e, fPrsArr); break;
    case 132: AppendRange(AOut, e, fTmpArr); break;
    case 133: AppendRange(AOut, e, fCndArr); break;
    case 134: AppendRange(AOut, e, fPhvArr); break;
    case 135: AppendRange(AOut, e, fAmpArr); break;
    case 136: AppendRange(AOut, e, fAmpArr_420mA); break;
    case 137: AppendRange(AOut, e, fVltArr); break;
    case 144: AppendRange(AOut, e, fRdxArr); break;
    default: break;
    }
}

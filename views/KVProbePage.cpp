#include "views/KVProbePage.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVTarget.h"

#include <cmath>

namespace ProbePage {

namespace {
constexpr uint16_t kNoValue = 65520;
} // namespace

TBatteryText BatteryLabelText(int p)
{
    const QString percent = QStringLiteral("[%1%]").arg(p);
    if (p <= 0)
        return {LangText(" Batterie leer! ", " Battery empty! ") + percent, Qt::red};
    if (p <= 5)
        return {LangText(" Batterie fast leer! ", " Battery almost empty! ") + percent, Qt::red};
    if (p <= 10)
        return {LangText(" Batterie schwach! ", " Battery weak! ") + percent, Qt::black};
    if (p <= 90)
        return {QStringLiteral("%1%").arg(p), Qt::black};
    return {QStringLiteral("%1%").arg(p), QColor(0x00, 0x80, 0x00)};
}

bool IsPressureRow(uint8_t id) { return id == 16 || id == 17 || id == 32; }

std::vector<uint8_t> RowModes(uint8_t aSensorID)
{
    if (IsPressureRow(aSensorID))
        return {0, 2, 3, 4};
    return {0, 1};
}

QString SensorValueText(TKVTarget &aTarget, int aChannel, uint8_t aMode)
{
    TSensor *s = aTarget.Sen(aChannel);
    if (!s)
        return QString();
    if (s->bIsError || (s->bIsParamError && s->READ.OUTPUT.iModeID != 0))
        return QStringLiteral("ERROR");
    bool possible = true;
    switch (aMode) {
    case 1: possible = aTarget.CanDoREL(aChannel); break;
    case 2: possible = aTarget.CanDoROK(aChannel); break;
    case 3: possible = aTarget.CanDoGOK(aChannel); break;
    case 4: possible = aTarget.CanDoNN(aChannel); break;
    default: break;
    }
    if (!possible)
        return QStringLiteral("-");
    if (s->iValueDig >= kNoValue)
        return QStringLiteral("ERROR");
    bool valid = true;
    const double v = s->DigitValToOutputVal(s->iValueDig, aMode, &valid);
    if (!valid)
        return QStringLiteral("ERROR");
    return QString::number(v, 'f', s->READ.OUTPUT.iPrec);
}

QString SensorUnitText(const TKVTarget &aTarget, int aChannel)
{
    const TSensor *s = aTarget.Sen(aChannel);
    if (!s)
        return QString();
    if (s->IsAI() && !s->READ.ALIAS.sAliasUnit.isEmpty())
        return s->READ.ALIAS.sAliasUnit;
    const QString unit = UnitIDToSymbol(s->READ.OUTPUT.iUnitID);
    return s->IsLF20() ? unit + QStringLiteral(" (20C)") : unit;
}

} // namespace ProbePage

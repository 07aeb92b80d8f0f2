/*
 * Turns a sensor's recorded digits into values in the chosen unit and mode, and draws the matching
 * scale on screen and on paper. CalcValue serves single records and CalcLimit the ends of the data
 * and of the sensor's range; both convert the digits first and then apply the mode, with reference
 * values from fPARAM or from a water-level section. Init has to follow a change of sensor, unit,
 * mode or references, because it renews the limits and drops the cached pixel rows. Paint and
 * Print both take their labels from ScaleLabels.
 */
#include "views/KVAxisYKVL.h"

#include "base/KVPrinter.h"
#include "base/KVValue.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVSectionTOC.h"
#include "device/KVSensor.h"
#include "platform/KVFormat.h"
#include "views/KVGraphPaint.h"
#include "views/KVViewPaint.h"

#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kScaleStrip = 16; // width of the caption strip left of the scale
constexpr int32_t kLabelTop = 20;   // no value label above this
constexpr int32_t kPrintLabelTop = 100;
constexpr int32_t kLabelEvery = 10; // a value label at every tenth mark
constexpr uint32_t kTimeMask = 0x7FFFFFFFu;

bool IsPressureOrLevel(uint8_t id) { return id == kSenRelPressure || id == kSenAbsPressure || id == kSenLevel; }

} // namespace

TKVAxisY::TKVAxisY(QWidget *parent) : QWidget(parent) {
    resize(75, 150);
    hide();
}

bool TKVAxisY::UsesSections() const {
    const uint8_t m = fOUTPUT.iModeID;
    return (m == 2 || m == 3 || m == 4) && pTOCSectionList && bUseTOCSection;
}

// Analog inputs count as independent even in a datum mode, because CalcValue takes their
// references from fPARAM and looks up no section. Without a sensor the answer is false.
bool TKVAxisY::IsTimeIndependent() const { return fSensor && (fSensor->IsAI() || !UsesSections()); }

bool TKVAxisY::ParamsAt(uint32_t aTime, double &aONE, double &aTWO) const {
    if (!fSensor || fSensor->IsAI() || !UsesSections()) {
        aONE = fPARAM.GetONE();
        aTWO = fPARAM.GetTWO();
        return true;
    }
    // The top bit of the time is cleared before the search. When no section is found, aONE and
    // aTWO keep what the caller put in them.
    const auto *sec = pTOCSectionList->FindSection(aTime & kTimeMask);
    if (!sec)
        return false;
    // Section data is held in the base unit, while the mode step works on values already in the
    // output unit, so both references are converted first.
    aONE = ValFromBaseUnit(fOUTPUT.iUnitID, sec->ParamTOC);
    aTWO = ValFromBaseUnit(fOUTPUT.iUnitID, sec->ParamPUS);
    return true;
}

// The digits pass through the sensor's own unit and the base unit, then UnitValToLF20Val, and
// reach the output unit last. fSensor is used unchecked here and in AnalogValue, ModeValue and
// CalcLimit, so callers test it first.
double TKVAxisY::UnitValue(uint16_t aDigits) {
    const double x = fSensor->SensorValToBaseVal(fSensor->iSensorUnitID, fSensor->DigitValToSensorVal(aDigits));
    return fSensor->BaseValToUnitVal(fOUTPUT.iUnitID, fSensor->UnitValToLF20Val(x));
}

double TKVAxisY::AnalogValue(uint16_t aDigits) {
    const double x = fSensor->SensorValToBaseVal(fSensor->iSensorUnitID, fSensor->DigitValToSensorVal(aDigits));
    return fSensor->BaseValToAnalogVal(x, fSensor->READ.ALIAS.dAliasMin, fSensor->READ.ALIAS.dAliasMax);
}

double TKVAxisY::ModeValue(double aValue, double aONE, double aTWO) const {
    return fSensor->UnitValToOptionVal(fOUTPUT.iModeID, aValue, aONE, aTWO, fPARAM.GetROK(), fPARAM.GetGOK());
}

double TKVAxisY::CalcValue(uint32_t aTime, uint16_t aValueDig, bool &aInvalid) {
    if (!fSensor || aValueDig >= kNoValueDigits)
        return 0;
    // The flag is first written here, past the early return, so a caller must initialise it before
    // the call.
    aInvalid = false;
    if (fSensor->IsAI())
        return fSensor->UnitValToOptionValAI(fOUTPUT.iModeID, AnalogValue(aValueDig), fPARAM.GetONE(), fPARAM.GetTWO());
    const double v = UnitValue(aValueDig);
    double one = 0, two = 0;
    if (!ParamsAt(aTime, one, two)) {
        aInvalid = true;
        return 0;
    }
    return ModeValue(v, one, two);
}

// Tests the few digits where a part begins or ends instead of all of them. Time 0 can stand for
// any record, since IsTimeIndependent has already ruled out sections.
int32_t TKVAxisY::MonotoneDigitsFrom(bool aAdjust, bool aPrint, int32_t aHeight) {
    if (!fSensor || !IsTimeIndependent() || (aAdjust && fSensor->bAI420Adjust))
        return -1;
    // Every step of the chain is a sum, product or quotient with constants,
    // rounded each time, so it keeps the order of the digits (or turns it
    // round); a 4..20 mA input below 2 mA is broken and gives one value.
    int32_t from = 0;
    if (fSensor->iSensorID == kSenAI_4_20mA)
        from = int32_t(std::min<uint32_t>(fSensor->iDigitsMin / 2, kNoValueDigits));
    // Rows exist at the ends of each part, so they exist between them.
    const int32_t ends[] = {0, from - 1, from, int32_t(kNoValueDigits) - 1};
    for (const int32_t d : ends) {
        if (d < 0 || d >= int32_t(kNoValueDigits))
            continue;
        bool invalid = false;
        const double v = CalcValue(0, uint16_t(d), invalid);
        if (invalid || !std::isfinite(v) || !HasRow(v, aHeight, aPrint))
            return -1;
    }
    return from;
}

// Picks the digits and the reference section that give one end of the scale: the recorded MIN and
// MAX for the Value kinds, 0 and the full digit count for the Range kinds.
double TKVAxisY::CalcLimit(LimitKind aKind) {
    const uint8_t mode = fOUTPUT.iModeID;
    const uint16_t dmax = fSensor->MAX.Value;
    const uint16_t dmin = fSensor->MIN.Value;
    // Capped before the cast, because a count of 65536 would otherwise wrap to 0 and collapse the
    // range.
    const uint16_t D = static_cast<uint16_t>(std::min<uint32_t>(fSensor->iDigits, 0xFFFF));
    const bool upper = aKind == LimitKind::ValueMax || aKind == LimitKind::RangeMax;
    const bool range = aKind == LimitKind::RangeMax || aKind == LimitKind::RangeMin;
    const uint16_t hiDig = range ? D : dmax;
    const uint16_t loDig = range ? 0 : dmin;

    if (fSensor->IsAI()) {
        // Mode 2 (depth to water) turns the scale round.
        uint16_t d = upper ? hiDig : loDig;
        if (mode == 2)
            d = upper ? loDig : hiDig;
        const double x = AnalogValue(d);
        if (mode == 1 || mode == 2)
            return fSensor->UnitValToOptionValAI(mode, x, fPARAM.GetONE(), fPARAM.GetTWO());
        return x;
    }

    uint16_t d = upper ? hiDig : loDig;
    if (mode == 0 || mode > 4)
        return UnitValue(d);
    // These modes turn the scale round, so the upper limit comes from the lowest digits. Mode 4
    // keeps the digit order.
    if (mode == 2 || mode == 3)
        d = upper ? loDig : hiDig;
    double one = fPARAM.GetONE(), two = fPARAM.GetTWO();
    // Modes 0 and above 4 have already returned, so this means modes 2 to 4. If the list yields no
    // section, the references from fPARAM stay in use.
    if (mode >= 2 && pTOCSectionList && bUseTOCSection) {
        // The section that gives the extreme: the largest datum for the
        // upper limits of modes 2 and 3, the smallest for mode 4, and the
        // other way round for the lower limits.
        const bool wantMax = (mode == 4) ? !upper : upper;
        const auto *sec = wantMax ? pTOCSectionList->FindMax() : pTOCSectionList->FindMin();
        if (sec) {
            one = ValFromBaseUnit(fOUTPUT.iUnitID, sec->ParamTOC);
            two = ValFromBaseUnit(fOUTPUT.iUnitID, sec->ParamPUS);
        }
    }
    return ModeValue(UnitValue(d), one, two);
}

void TKVAxisY::CalcValueMAX() {
    if (!fSensor)
        return;
    // Adding 1 before truncating gives a whole number that is never below the data: 12.3 becomes
    // 13, and -3.4 becomes -2.
    fMaxValue = fSensor->IsDI() ? 0 : std::trunc(CalcLimit(LimitKind::ValueMax) + 1);
}

void TKVAxisY::CalcValueMIN() {
    if (!fSensor)
        return;
    // The mirror of the maximum: 2.7 becomes 1 and -3.4 becomes -4, so the lowest recorded value
    // stays on the scale.
    fMinValue = fSensor->IsDI() ? 0 : std::trunc(CalcLimit(LimitKind::ValueMin) - 1);
}

void TKVAxisY::CalcRangeMAX() {
    if (!fSensor)
        return;
    fMaxRange = fSensor->IsDI() ? 0 : std::trunc(CalcLimit(LimitKind::RangeMax) + 1);
}

void TKVAxisY::CalcRangeMIN() {
    if (!fSensor)
        return;
    // No margin is taken off here, so a range that begins at 0 keeps 0 as its lower end.
    fMinRange = fSensor->IsDI() ? 0 : std::trunc(CalcLimit(LimitKind::RangeMin));
}

uint64_t TKVAxisY::DigitRowsKey(bool aAdjust) const {
    // FNV-1a over the values; 0 is kept for "none".
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void *p, size_t n) {
        const auto *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    // Values are gathered in arrays of one type, so no padding bytes with random content get into
    // the hash.
    const double values[] = {fOffset, fFactor, fPARAM.GetONE(), fPARAM.GetTWO(), fPARAM.GetROK(), fPARAM.GetGOK()};
    mix(values, sizeof values);
    const int32_t ints[] = {AxisHeight(), fInverse, fOUTPUT.iUnitID, fOUTPUT.iModeID, aAdjust};
    mix(ints, sizeof ints);
    // The sensor enters by address alone. A change inside the same sensor object leaves the key as
    // it was, and Init must be called to discard the rows.
    const TSensor *sen = fSensor;
    mix(&sen, sizeof sen);
    return h ? h : 1;
}

// The scroll bars come last, after the limits that zooming and scrolling work from. Without a
// sensor the four limits keep their former values.
void TKVAxisY::Init() {
    fDigitRowsKey = 0;
    CalcValueMAX();
    CalcValueMIN();
    CalcRangeMAX();
    CalcRangeMIN();
    CalcScrollBars();
}

// Chooses between the lowest recorded value and the lower end of the sensor's range. Pressure and
// level sensors use the recorded value in the datum modes 2 to 4, where the references shift the
// scale; in mode 1 they still start at the range.
double TKVAxisY::GetZoomAndScrollMin() const {
    if (!fSensor)
        return fMinRange;
    const uint8_t id = fSensor->iSensorID;
    const uint8_t mode = fOUTPUT.iModeID;
    if (IsPressureOrLevel(id))
        return (mode == 2 || mode == 3 || mode == 4) ? fMinValue : fMinRange;
    if (id == kSenTemperature || id == kSenPH || id == kSenRedox)
        return fMinValue;
    if (id == kSenAI_0_20mA || id == kSenAI_4_20mA || id == kSenAI_0_10V)
        return mode == 2 ? fMinValue : fMinRange;
    return fMinRange;
}

double TKVAxisY::MarkValue(int32_t aStep) const {
    // An inverse scale counts down from the offset at the bottom edge: offset 10 and factor 0.5
    // give 5 at mark 10.
    const double v = fInverse ? fOffset - aStep * fFactor : fOffset + aStep * fFactor;
    // A mark that lies on zero but misses it by a rounding error would read "-0.00".
    return std::fabs(v) < std::fabs(fFactor) / 2 ? 0.0 : v;
}

int TKVAxisY::LabelDecimals(double aFactor) {
    // Offsets are multiples of the factor (1, 2 or 5 times a power of ten),
    // so each label needs the factor's decimals and no more.
    constexpr int kMaxDecimals = 4;
    // Written as a negated comparison so that NaN is caught as well as zero and negative factors.
    if (!(aFactor > 0) || !std::isfinite(aFactor))
        return kMaxDecimals;
    // A factor of 0.05 gives 1.3 and so 2 decimals; 20 gives a negative count, clamped to 0. The
    // small subtraction keeps a rounding error in the logarithm of 0.1 from raising 1 decimal to
    // 2.
    const int dec = static_cast<int>(std::ceil(-std::log10(aFactor) - 1e-9));
    return std::clamp(dec, 0, kMaxDecimals);
}

QString TKVAxisY::ScaleText(double v, int aDecimals) { return kvplatform::FloatToStrFixed(v, 8, aDecimals); }

std::vector<TKVAxisY::TScaleLabel> TKVAxisY::ScaleLabels(int32_t aHeight, int32_t aDist, int32_t aTop) const {
    std::vector<TScaleLabel> labels;
    // A distance of zero or less would keep the loop below from ever reaching aTop.
    if (aDist <= 0)
        return labels;
    const int decimals = LabelDecimals(fFactor);
    int32_t k = 0;
    // Marks count from the bottom pixel row: height 150, distance 5 and top 20 give labels at y
    // 149, 99 and 49.
    for (int32_t y = aHeight - 1; y > aTop; y -= aDist, ++k)
        if (k % kLabelEvery == 0)
            labels.push_back({y, ScaleText(MarkValue(k), decimals)});
    return labels;
}

void TKVAxisY::paintEvent(QPaintEvent *) {
    QPainter c(this);
    Paint(c);
}

void TKVAxisY::Paint(QPainter &c) {
    if (!fIsActive)
        return;
    // Marks and numbers stand on the button face, in its text colour (black
    // in a light palette); the caption stands on the silver strip, in black.
    const QColor onStrip =
        fUseChnCol ? KVGraphDeclKVL::ColorRefToQColor(iColor) : (bIsBlackBG ? kvviews::kSilver : QColor(Qt::black));
    const QColor axisColor = fUseChnCol || bIsBlackBG ? onStrip : kvviews::ButtonText();
    // Packed with red in the low byte, the same order as iColor: red 255, green 128, blue 0
    // becomes 0x0080FF.
    iColorAxis = fUseChnCol ? iColor : int32_t(axisColor.red() | axisColor.green() << 8 | axisColor.blue() << 16);
    KVGraphDeclKVL::SetGraphFont(c, QFontDatabase::families());
    c.setPen(QPen(axisColor, 0));
    const QColor bg = bIsBlackBG ? QColor(Qt::black) : kvviews::ButtonFace();
    c.fillRect(rect(), bg);
    const int32_t W = width();
    const int32_t H = height();
    const bool digital = fSensor && fSensor->IsDI();
    int k = 0;
    for (int32_t y = H - 1; y >= 0; y -= kMarkDist, ++k) {
        if (digital) {
            // Digital inputs get lines just at the values 0 and 1000. Rounding first lets a mark
            // match even when the multiplication lands slightly beside them.
            const double r = std::nearbyint(fOffset + k * fFactor);
            if (y > kLabelTop && (r == 0 || r == 1000))
                c.drawLine(W - 1, y, kScaleStrip, y);
            continue;
        }
        // The same test as in ScaleLabels, so each long line has its number. The two must change
        // together.
        const bool labelled = k % kLabelEvery == 0 && y > kLabelTop;
        c.drawLine(W - 1, y, labelled ? kScaleStrip : W - 1 - (k % kMainDivider == 0 ? 10 : 5), y);
    }
    if (!digital)
        for (const TScaleLabel &l : ScaleLabels(H, kMarkDist, kLabelTop))
            kvviews::TextOutBottom(c, 18, l.y, l.text);
    // Filled after the marks and numbers, so nothing drawn before shows through behind the
    // caption.
    c.fillRect(0, 0, kScaleStrip, H, bIsBlackBG ? QColor(Qt::black) : kvviews::kSilver);
    c.setPen(QPen(onStrip, 0));
    QString caption = sAxis;
    if (bIsAdmin)
        caption += QStringLiteral(" SCmax=%1 SCpos=%2 Fac=%3 Ofs=%4")
                       .arg(iScrollMax)
                       .arg(iScrollPos)
                       .arg(kvplatform::FloatToStrFixed(fFactor, 15, 2), kvplatform::FloatToStrFixed(fOffset, 15, 2));
    if (c.font().family() != QLatin1String("MS Sans Serif")) {
        const int height = static_cast<int>(std::lround(1.5 * std::max(1, c.font().pointSize())));
        QFont f = c.font();
        f.setPixelSize(std::max(1, height));
        const int tw = QFontMetrics(f).horizontalAdvance(caption);
        // The rotated text runs upwards from its start, so it begins half its length below the
        // middle: height 150 and text length 60 start it at y 105.
        KVGraphDeclKVL::TextOutRotated(c, 1, H / 2 + tw / 2, 90, height, caption);
    }
    c.setPen(QPen(axisColor, 0));
    c.drawLine(0, H - 1, W, H - 1);
    c.drawLine(kScaleStrip, 0, kScaleStrip, H);
}

void TKVAxisY::Print(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight, bool ANoColors) {
    QPainter *pc = fPrinter ? fPrinter->Canvas() : nullptr;
    if (!pc || !fIsActive)
        return;
    QPainter &c = *pc;
    // The canvas is borrowed from the printer, so the pen and brush set below are put back by the
    // restore at the end.
    c.save();
    const QColor col = (ANoColors || !fUseChnCol) ? QColor(Qt::black) : KVGraphDeclKVL::ColorRefToQColor(iColor);
    c.setPen(QPen(col, 1, Qt::SolidLine));
    c.setBrush(Qt::NoBrush);
    const int32_t E = ALeft + AWidth;
    const bool digital = fSensor && fSensor->IsDI();
    if (digital) {
        int k = 0;
        for (int32_t n = AHeight - 1; n >= 0; n -= 4, ++k) {
            const double r = std::nearbyint(fOffset + k * fFactor);
            if (n > 20 && (r == 0 || r == 1000))
                c.drawLine(E, ATop + n, ALeft, ATop + n);
        }
    } else {
        int k = 0;
        for (int32_t n = AHeight - 1; n >= 0; n -= kPrnMarkDist, ++k) {
            const bool labelled = k % kLabelEvery == 0 && n > kPrintLabelTop;
            c.drawLine(E, ATop + n, labelled ? ALeft : E - (k % kMainDivider == 0 ? 30 : 15), ATop + n);
        }
        for (const TScaleLabel &l : ScaleLabels(AHeight, kPrnMarkDist, kPrintLabelTop))
            kvviews::TextOutBottom(c, ALeft + 2, ATop + l.y, l.text);
    }
    if (c.font().family() != QLatin1String("MS Sans Serif")) {
        // The caption in the printer font's size, in the page's units.
        const int points = std::max(1, fPrinter->Font().pointSize());
        // A point is 1/72 inch: 10 points at 600 units per inch give 83 units.
        const int height = std::max(1, points * TKVPrint::UnitsPerInch(fPrinter->Scaling()) / 72);
        QFont f = c.font();
        f.setPixelSize(height);
        // Measured for the canvas's device, since screen metrics could give another length and put
        // the caption off centre.
        const int tw = QFontMetrics(f, c.device()).horizontalAdvance(sAxis);
        KVGraphDeclKVL::TextOutRotated(c, 1, ATop + AHeight / 2 + tw / 2, 90, height, sAxis);
    }
    c.drawLine(0, ATop + AHeight - 1, AWidth, ATop + AHeight - 1);
    c.drawLine(ALeft, ATop, ALeft, ATop + AHeight);
    c.restore();
}

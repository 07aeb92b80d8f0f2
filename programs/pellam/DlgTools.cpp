/*
 * Shared helpers of the programming dialogs. Names are filtered down to the permitted characters,
 * picked local times become device times once they are known to exist, and heights and limits are
 * rounded and checked against 32 bits before they are stored. Failed conversions return an empty
 * optional, so the caller decides on the message. The rest builds radio groups, time choices,
 * button rows and form rows whose object names let the controls be found by name.
 */
#include "programs/pellam/DlgTools.h"

#include "base/EditGOKDlg.h"
#include "base/EditROKDlg.h"
#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <memory>

namespace Pellam {

namespace {
constexpr int32_t kUnitTenthMm = 32;
constexpr int32_t kUnitMetre = 36;
const QDate kDayZero(1899, 12, 30);

// The gaps leave out 46, 47, 58 and 92, and everything above 122 is rejected.
bool Allowed(ushort c) {
    return (c >= 32 && c <= 45) || (c >= 48 && c <= 57) || (c >= 59 && c <= 91) || (c >= 93 && c <= 122);
}
} // namespace

// With a hook set no window opens, and the hook's return value stands for the button pressed.
int Say(const TMessageFn &aHook, const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons) {
    return aHook ? aHook(aText, aType, aButtons) : ShowMsgDlg(aText, aType, aButtons);
}

// Cutting comes last, so dropped characters take no room: "a.bc" with a length of 2 gives "AB".
// Upper case is the ASCII distance of 32, 'a' 97 to 'A' 65.
QString FilterProbeName(const QString &aText, int aMaxLen) {
    QString out;
    for (QChar ch : aText) {
        const ushort c = ch.unicode();
        if (!Allowed(c))
            continue;
        out += (c >= 'a' && c <= 'z') ? QChar(ushort(c - 32)) : ch;
    }
    return out.left(aMaxLen);
}

// Corrects the text in place rather than rejecting it, so it always reports Acceptable. The cursor
// moves to the filtered length of the text before it: in "a.b" with the cursor at 2, "a." becomes
// "A" and the cursor goes to 1.
QValidator::State TProbeNameValidator::validate(QString &aInput, int &aPos) const {
    const QString before = aInput.left(aPos);
    aInput = FilterProbeName(aInput, fMaxLen);
    aPos = std::min<int>(int(FilterProbeName(before, fMaxLen).size()), int(aInput.size()));
    return Acceptable;
}

void MakeNameBox(QComboBox *aBox, int aMaxLen) {
    // Must come first, because a combo box has no line edit until it is editable.
    aBox->setEditable(true);
    aBox->setInsertPolicy(QComboBox::NoInsert);
    aBox->lineEdit()->setMaxLength(aMaxLen);
    aBox->setValidator(new TProbeNameValidator(aMaxLen, aBox));
}

// Whole days plus the fraction of the day: noon on 1899-12-31 gives 1.5.
TDateTime PickedDateTime(const QDate &aDate, const QTime &aTime) {
    return double(kDayZero.daysTo(aDate)) + double(aTime.msecsSinceStartOfDay()) / 86400000.0;
}

bool LocalTimeExists(const QDate &aDate, const QTime &aTime) {
    // Local -> UTC -> local comes back to the same time only when it exists.
    const TDateTime local = PickedDateTime(aDate, aTime);
    const TDateTime back = UTCToLocalDateTime(LocalToUTCDateTime(local));
    // The difference is in days, so it is scaled to seconds. Half a second absorbs floating-point
    // rounding, while a clock change is far larger.
    return std::fabs(back - local) * 86400.0 < 0.5;
}

std::optional<uint32_t> PickedToDevTime(const QDate &aDate, const QTime &aTime, bool aToUTC) {
    // Tested even when no conversion to UTC is wanted, since a skipped local time is no valid
    // entry for a probe on local time either.
    if (!LocalTimeExists(aDate, aTime))
        return std::nullopt;
    const TDateTime local = PickedDateTime(aDate, aTime);
    return DateTimeToDevTime(aToUTC ? LocalToUTCDateTime(local) : local);
}

uint32_t NowAsDevTime(bool aUTC) {
    const QDateTime now = aUTC ? QDateTime::currentDateTimeUtc() : QDateTime::currentDateTime();
    return DateTimeToDevTime(PickedDateTime(now.date(), now.time()));
}

QDateTime DevTimeToPicker(uint32_t aDevTime, bool aFromUTC) { return DevTimeToLocalDateTime(aDevTime, aFromUTC); }

QString DevTimeConfirmText(uint32_t aDevTime, bool aFromUTC) {
    return DevTimeToLocalDateTime(aDevTime, aFromUTC).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// 12.34567 m is 123456.7 tenths of a millimetre and gives 123457. The range is tested before the
// cast, because casting an infinite, NaN or too large double to an integer is undefined.
std::optional<int32_t> MetresToTenthMm(double aMetres) {
    const double v = std::round(ValToBaseUnit(kUnitMetre, aMetres));
    if (!std::isfinite(v) || v > double(std::numeric_limits<int32_t>::max()) ||
        v < double(std::numeric_limits<int32_t>::min()))
        return std::nullopt;
    return int32_t(v);
}

// Converts by way of the base unit, so a height stored in another unit also comes out in metres.
// Unit 0 marks an undefined height.
double HeightMetres(int32_t aValue, uint8_t aUnitID) {
    return aUnitID == 0 ? 0.0 : ValFromBaseUnit(kUnitMetre, ValToBaseUnit(aUnitID, aValue));
}

QString HeightLabel(int32_t aValue, uint8_t aUnitID) {
    if (aUnitID == 0)
        return LangText("nicht def.", "not def.");
    return QString::asprintf("%.2f m", HeightMetres(aValue, aUnitID));
}

// Value, unit and base-unit height describe one height and have to change together.
void SetROK(TInfo &aInfo, int32_t aTenthMm) {
    aInfo.iROK = aTenthMm;
    aInfo.iROKUnit = kUnitTenthMm;
    aInfo.dROKInBaseUnit = ValToBaseUnit(kUnitTenthMm, aTenthMm);
}

void SetGOK(TInfo &aInfo, int32_t aTenthMm) {
    aInfo.iGOK = aTenthMm;
    aInfo.iGOKUnit = kUnitTenthMm;
    aInfo.dGOKInBaseUnit = ValToBaseUnit(kUnitTenthMm, aTenthMm);
}

QString HeightOutOfRangeText() {
    return LangText("Der Wert liegt außerhalb des Bereichs, den die Sonde speichern kann.",
                    "The value is outside the range the probe can store.");
}

bool EnterHeight(QWidget *aParent, const THeightRow &aRow, bool aROK, const THeightDialogFn &aHook,
                 const TMessageFn &aSay) {
    const TInfo &i = *aRow.Info;
    std::unique_ptr<TKVEditValueDlgForm> dlg;
    if (aROK) {
        dlg = std::make_unique<TEditROKDlgForm>(aParent);
        dlg->SetValue(i.iROKUnit != 0 ? HeightMetres(i.iROK, i.iROKUnit) : 0.0);
    } else {
        dlg = std::make_unique<TEditGOKDlgForm>(aParent);
        // Without a ground level the casing height is the preset, and if that is undefined too,
        // HeightMetres gives 0.
        dlg->SetValue(i.iGOKUnit != 0 ? HeightMetres(i.iGOK, i.iGOKUnit) : HeightMetres(i.iROK, i.iROKUnit));
    }
    // Anything but mrOk leaves the programming data and the labels as they were.
    if ((aHook ? aHook(*dlg) : dlg->ShowModal()) != mrOk)
        return false;
    return ApplyHeight(aRow, aROK, dlg->Value(), aSay);
}

// Converts before touching anything, so a refused height changes neither data nor label. The label
// rounds more coarsely than the stored value: 12.3456 m shows "12.35 m" but is stored as 123456.
bool ApplyHeight(const THeightRow &aRow, bool aROK, double aMetres, const TMessageFn &aSay) {
    const auto v = MetresToTenthMm(aMetres);
    if (!v) {
        Say(aSay, HeightOutOfRangeText(), mtError, {mbOK});
        return false;
    }
    if (aROK) {
        SetROK(*aRow.Info, *v);
        aRow.LabelROK->setText(QString::asprintf("%.2f m", aMetres));
        aRow.BtnGOK->setEnabled(true);
    } else {
        SetGOK(*aRow.Info, *v);
        aRow.LabelGOK->setText(QString::asprintf("%.2f m", aMetres));
    }
    return true;
}

std::optional<int32_t> BaseValueToField(double aBaseValue) {
    const double v = std::round(aBaseValue);
    if (!std::isfinite(v) || v > double(std::numeric_limits<int32_t>::max()) ||
        v < double(std::numeric_limits<int32_t>::min()))
        return std::nullopt;
    return int32_t(v);
}

// Button group and layout are children of the box and are deleted with it, not with this object.
TRadioChoice::TRadioChoice(QGroupBox *aBox)
    : Box(aBox), fGroup(new QButtonGroup(aBox)), fLayout(new QVBoxLayout(aBox)) {}

// Replaces the old buttons and numbers the new ones from 0, so a button's id is its list position.
// The first choice ends up selected.
void TRadioChoice::SetItems(const QStringList &aItems) {
    const QList<QAbstractButton *> old = fGroup->buttons();
    for (QAbstractButton *b : old) {
        fGroup->removeButton(b);
        delete b;
    }
    for (int i = 0; i < aItems.size(); ++i) {
        auto *r = new QRadioButton(aItems[i], Box);
        r->setObjectName(QStringLiteral("%1_%2").arg(Box->objectName()).arg(i));
        fGroup->addButton(r, i);
        fLayout->addWidget(r);
    }
    SetIndex(0);
}

// The group reports -1 when nothing is checked, which is read as the first choice.
int TRadioChoice::Index() const { return std::max(0, fGroup->checkedId()); }

// An index without a button selects the first one; an empty group stays as it is.
void TRadioChoice::SetIndex(int aIndex) {
    if (QAbstractButton *b = fGroup->button(aIndex))
        b->setChecked(true);
    else if (QAbstractButton *first = fGroup->button(0))
        first->setChecked(true);
}

int TRadioChoice::Count() const { return int(fGroup->buttons().size()); }

TTimeChoice MakeTimeChoice(QWidget *aParent, const QString &aWhat, const QString &aFirstName, const QString &aTitle,
                           const QString &aFirstText, const QString &aAtText) {
    TTimeChoice c;
    c.Group = new QGroupBox(aTitle, aParent);
    c.Group->setObjectName(QStringLiteral("Group") + aWhat);
    auto *grid = new QGridLayout(c.Group);
    c.RadioFirst = new QRadioButton(aFirstText, c.Group);
    c.RadioFirst->setObjectName(QStringLiteral("Radio") + aWhat + aFirstName);
    c.RadioAt = new QRadioButton(aAtText, c.Group);
    c.RadioAt->setObjectName(QStringLiteral("Radio") + aWhat + QStringLiteral("At"));
    c.Date = new QDateEdit(c.Group);
    c.Date->setObjectName(QStringLiteral("Edit") + aWhat + QStringLiteral("Date"));
    c.Date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    c.Date->setCalendarPopup(true);
    c.Time = new QTimeEdit(c.Group);
    c.Time->setObjectName(QStringLiteral("Edit") + aWhat + QStringLiteral("Time"));
    c.Time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(c.RadioFirst, 0, 0);
    grid->addWidget(c.RadioAt, 1, 0);
    grid->addWidget(c.Date, 1, 1);
    grid->addWidget(c.Time, 1, 2);
    grid->setColumnStretch(3, 1);
    // The lambda keeps a copy of the pointers, and with the group box as context the connection
    // ends when the box is destroyed.
    QObject::connect(c.RadioAt, &QRadioButton::toggled, c.Group, [c](bool on) {
        c.Date->setEnabled(on);
        c.Time->setEnabled(on);
    });
    c.RadioFirst->setChecked(true);
    // RadioAt was never checked, so selecting the other button does not toggle it and the pickers
    // must be disabled here by hand.
    c.Date->setEnabled(false);
    c.Time->setEnabled(false);
    return c;
}

// Sets only the pickers and leaves the radio buttons alone, so a preset time does not select
// itself.
void SetPicker(const TTimeChoice &aChoice, const QDateTime &aValue) {
    aChoice.Date->setDate(aValue.date());
    aChoice.Time->setTime(aValue.time());
}

TWizardButtons AddWizardButtons(QWidget *aDialog, QVBoxLayout *aOuter, const QString &aPrev, const QString &aNext) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    TWizardButtons b{new QPushButton(LangText("Abbruch", "Cancel"), aDialog), new QPushButton(aPrev, aDialog),
                     new QPushButton(aNext, aDialog)};
    b.Cancel->setObjectName(QStringLiteral("BtnCancel"));
    b.Prev->setObjectName(QStringLiteral("BtnPrev"));
    b.Next->setObjectName(QStringLiteral("BtnNext"));
    b.Next->setDefault(true);
    for (QPushButton *p : {b.Cancel, b.Prev, b.Next})
        row->addWidget(p);
    aOuter->addLayout(row);
    return b;
}

void AddFormRows(QWidget *aParent, QGridLayout *aGrid, std::initializer_list<TFormRow> aRows) {
    int r = 0;
    for (const TFormRow &row : aRows) {
        auto *l = new QLabel(LangText(QString::fromUtf8(row.German), QString::fromUtf8(row.English)), aParent);
        l->setBuddy(row.Control);
        aGrid->addWidget(l, r, 0);
        // The row advances only here, after label and control have both used it.
        aGrid->addWidget(row.Control, r++, 1);
    }
}

// 3 with index 1 gives 3 * 3600 = 10800. Weeks pass 32 bits quickly, 8000 of them being 4838400000
// seconds, hence the 64-bit factors.
int64_t CountTimesUnit(int64_t aCount, int aUnitIndex) {
    static const int64_t kFactor[] = {60, 3600, 86400, 604800};
    return aCount * (aUnitIndex >= 0 && aUnitIndex < 4 ? kFactor[aUnitIndex] : 1);
}

} // namespace Pellam

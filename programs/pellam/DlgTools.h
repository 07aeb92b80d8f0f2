#pragma once
// Pieces the programming dialogs of the Pellam program share: their
// message boxes (tests answer them), the name boxes' character filter, the
// conversion of a picked local date and time to device time, and the
// heights of the measurement point entered in metres.

#include "base/KVMessageBox.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QValidator>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;
class TKVEditValueDlgForm;
class QDateEdit;
class QRadioButton;
class QTimeEdit;
class QComboBox;
class QGroupBox;
class QVBoxLayout;
class QWidget;

namespace Pellam {

// A message box; tests replace it with their own answer.
using TMessageFn = std::function<int(const QString &, TMsgDlgType, TMsgDlgButtons)>;
int Say(const TMessageFn &aHook, const QString &aText, TMsgDlgType aType, TMsgDlgButtons aButtons);

// The characters a name typed for the probe may hold: blank to "-",
// digits, ";" to "[" and "]" to "z", lower case turned to upper case;
// everything else (".", "/", ":", "\", umlauts, control characters) is
// dropped. The result is cut to aMaxLen characters.
QString FilterProbeName(const QString &aText, int aMaxLen);

// Filters a name box as it is typed.
class TProbeNameValidator : public QValidator {
public:
    TProbeNameValidator(int aMaxLen, QObject *parent) : QValidator(parent), fMaxLen(aMaxLen) {}
    State validate(QString &aInput, int &aPos) const override;

private:
    int fMaxLen;
};
// An editable name box with the filter and its field width.
void MakeNameBox(QComboBox *aBox, int aMaxLen);

// A picked date and time of day as a date-time value (days since 1899-12-30).
TDateTime PickedDateTime(const QDate &aDate, const QTime &aTime);
// Whether a local time exists: a time in the hour the clocks skip when
// daylight saving begins does not.
bool LocalTimeExists(const QDate &aDate, const QTime &aTime);
// A picked local time as device time; aToUTC converts it with the offset
// valid at that moment. Nothing for a local time that does not exist.
std::optional<uint32_t> PickedToDevTime(const QDate &aDate, const QTime &aTime, bool aToUTC);
// The PC's present time as device time, in UTC or local time.
uint32_t NowAsDevTime(bool aUTC);
// A device time as date-time value for the pickers; aFromUTC converts a
// UTC time to local time.
QDateTime DevTimeToPicker(uint32_t aDevTime, bool aFromUTC);
// "dd.mm.yyyy hh:mm:ss" of a device time, in local time when aFromUTC.
QString DevTimeConfirmText(uint32_t aDevTime, bool aFromUTC);

// Heights: the probe takes them as signed 32-bit numbers in 1/10 mm.
// A height in metres whose 1/10 mm do not fit gives nothing.
std::optional<int32_t> MetresToTenthMm(double aMetres);
// A stored height in metres (0 for an undefined unit).
double HeightMetres(int32_t aValue, uint8_t aUnitID);
// "%.2f m" of a height, or "nicht def." / "not def." when undefined.
QString HeightLabel(int32_t aValue, uint8_t aUnitID);
// Sets the top of casing or the ground level of aInfo to aTenthMm, unit 32,
// the base-unit height with it.
void SetROK(TInfo &aInfo, int32_t aTenthMm);
void SetGOK(TInfo &aInfo, int32_t aTenthMm);
// The message for a height out of the probe's range.
QString HeightOutOfRangeText();
// The ROK and GOK buttons of the record wizard and the location dialog on
// aInfo (the programming data): the entry dialog preset in metres (the GOK
// from the ROK while it has none), then ApplyHeight: the label shows
// "%.2f m", the height goes in as 1/10 mm with unit 32, and a ROK enables
// the GOK button. A height that does not fit is refused with a message.
using THeightDialogFn = std::function<int(TKVEditValueDlgForm &)>;
struct THeightRow {
    TInfo *Info = nullptr;
    QLabel *LabelROK = nullptr, *LabelGOK = nullptr;
    QPushButton *BtnGOK = nullptr;
};
bool EnterHeight(QWidget *aParent, const THeightRow &aRow, bool aROK, const THeightDialogFn &aHook,
                 const TMessageFn &aSay);
bool ApplyHeight(const THeightRow &aRow, bool aROK, double aMetres, const TMessageFn &aSay);

// A base-unit value (limit, hysteresis) that fits the probe's 32-bit field.
std::optional<int32_t> BaseValueToField(double aBaseValue);

// A radio group whose choices are set at each opening (the time units).
class TRadioChoice {
public:
    TRadioChoice(QGroupBox *aBox);
    void SetItems(const QStringList &aItems);
    int Index() const;
    void SetIndex(int aIndex);
    int Count() const;
    QGroupBox *Box;

private:
    QButtonGroup *fGroup;
    QVBoxLayout *fLayout;
};

// A start or stop choice: at once / never, or at a picked date and time
// (pickers enabled only while that choice is selected). Object names:
// Group<aWhat>, Radio<aWhat><aFirstName>, Radio<aWhat>At, Edit<aWhat>Date,
// Edit<aWhat>Time.
struct TTimeChoice {
    QGroupBox *Group;
    QRadioButton *RadioFirst, *RadioAt;
    QDateEdit *Date;
    QTimeEdit *Time;
};
TTimeChoice MakeTimeChoice(QWidget *aParent, const QString &aWhat, const QString &aFirstName, const QString &aTitle,
                           const QString &aFirstText, const QString &aAtText);
void SetPicker(const TTimeChoice &aChoice, const QDateTime &aValue);

// The "Abbruch", back and next buttons at the bottom right of a wizard;
// next is the default button.
struct TWizardButtons {
    QPushButton *Cancel, *Prev, *Next;
};
TWizardButtons AddWizardButtons(QWidget *aDialog, QVBoxLayout *aOuter, const QString &aPrev, const QString &aNext);

// Rows 0.. of a form: a label in the user's language leading to its control.
struct TFormRow {
    const char *German, *English; // UTF-8
    QWidget *Control;
};
void AddFormRows(QWidget *aParent, QGridLayout *aGrid, std::initializer_list<TFormRow> aRows);

// Interval of a count and a unit index of the minute/hour/day/week list, in
// seconds, computed without overflow; indexes beyond take seconds.
int64_t CountTimesUnit(int64_t aCount, int aUnitIndex);

} // namespace Pellam

#pragma once
// Options of one analog input (alias, alias unit, decimals, range, median
// filter) and of one digital input (alias and the texts of its two states).
// The main window fills the exchange fields, shows the dialog and, after
// OK, writes the fields into the sensor's parameter set.

#include "base/KVDialogForm.h"

#include <QString>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
struct TSenMDLParam;

namespace MultiV2 {

inline constexpr int kMaxAliasLen = 16;
inline constexpr int kMaxAliasUnitLen = 8;
inline constexpr int kMaxStateTextLen = 8;
inline constexpr int kMaxInputComma = 7;
inline constexpr int kMaxMedian = 15;

// A median filter length the logger takes: 0 (off) or odd from 3 to 15.
bool MedianLengthValid(int aLength);

class TOptionsAIDlgForm : public TKVDialogForm {
public:
    explicit TOptionsAIDlgForm(QWidget *owner = nullptr);

    QString InfoStr, Alias, AliasUnit;
    double Min = 0, Max = 0;
    int Comma = 0;
    int Median = 0;
    bool CanDoMedian = false;
    // The fields from the input's set, and the set to write: the whole set
    // goes (also the display length), so it starts from aRead.
    void SetFrom(const TSenMDLParam &aRead);
    TSenMDLParam Written(const TSenMDLParam &aRead) const;
    // Refusals go here when set (the tests answer them).
    std::function<void(const QString &)> OnError;

    QLineEdit *EditAlias, *EditAliasUnit;
    QSpinBox *SpinComma, *SpinMedian;
    QDoubleSpinBox *EditMin, *EditMax;

    void FormShow();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

class TOptionsDIDlgForm : public TKVDialogForm {
public:
    explicit TOptionsDIDlgForm(QWidget *owner = nullptr);

    QString InfoStr, Alias, AliasOFF, AliasON;
    void SetFrom(const TSenMDLParam &aRead);
    TSenMDLParam Written(const TSenMDLParam &aRead) const;
    QLineEdit *EditAlias, *EditOFF, *EditON;

    void FormShow();
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
};

// Captions with the channel counted from 1.
QString AIOptionsCaption(int aChannel);
QString DIOptionsCaption(int aChannel);

} // namespace MultiV2

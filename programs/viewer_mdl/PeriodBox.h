#pragma once
// The data choice of the filter and conversion dialogs: "&Alle Daten" or
// "von &Zeitraum" with date and time pickers for the period (device times).

#include <QString>
#include <cstdint>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

namespace Viewer::MDL {

// The device time that stands for "up to the last record".
inline constexpr uint32_t kPeriodAllTo = 2147483647u;

struct TPeriodBox {
    QButtonGroup *RGroup = nullptr; // 0 all data, 1 a period
    QGroupBox *GroupData = nullptr, *GroupPeriod = nullptr;
    QDateEdit *EditFromDate = nullptr, *EditToDate = nullptr;
    QTimeEdit *EditFromTime = nullptr, *EditToTime = nullptr;

    // Adds both groups to aLayout; aParent owns them.
    void Build(QWidget *aParent, QVBoxLayout *aLayout);
    void SetPickers(uint32_t aFrom, uint32_t aTo) const;
    uint32_t From() const;
    uint32_t To() const;
    bool IsPeriod() const;
    void SetPeriod(bool aPeriod) const;
    // Enables the period group only for a period; the pickers yellow then.
    void Update() const;
};

// "The specified time period is invalid!" in the current language.
QString InvalidPeriodText();

} // namespace Viewer::MDL

/*
 * Offers a choice between all data and a period, and converts between device times and pairs of
 * date and time pickers. Build must run first, since the other methods use the widgets it creates.
 * The radio buttons hold the only state: IsPeriod reads it and Update derives the enabled pickers
 * from it. From and To read the pickers whichever choice is active, so callers ask IsPeriod first.
 */
#include "programs/viewer_mdl/PeriodBox.h"

#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "views/KVDatePick.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Viewer::MDL {

namespace {

const TKVTextPairs kPairs{
    {"Daten", "Data"},
    {"&Alle Daten", "&All data"},
    {"von &Zeitraum", "From &time period"},
    {"bis", "to"},
};

// Caps the result at the value that stands for an open end: 3000000000 becomes 2147483647.
uint32_t DevTimeOf(TDateTime aValue) { return std::min(DateTimeToDevTime(aValue), kPeriodAllTo); }

} // namespace

QString InvalidPeriodText() {
    return LangText(QStringLiteral("Der angegebene Zeitraum ist ungültig !"),
                    QStringLiteral("The specified time period is invalid!"));
}

void TPeriodBox::Build(QWidget *aParent, QVBoxLayout *aLayout) {
    GroupData = new QGroupBox(QStringLiteral("Daten"), aParent);
    GroupData->setObjectName(QStringLiteral("GroupData"));
    auto *dl = new QVBoxLayout(GroupData);
    RGroup = new QButtonGroup(GroupData);
    auto *all = new QRadioButton(QStringLiteral("&Alle Daten"));
    all->setObjectName(QStringLiteral("RadioAll"));
    auto *period = new QRadioButton(QStringLiteral("von &Zeitraum"));
    period->setObjectName(QStringLiteral("RadioPeriod"));
    // IsPeriod and SetPeriod rely on these ids.
    RGroup->addButton(all, 0);
    RGroup->addButton(period, 1);
    dl->addWidget(all);
    dl->addWidget(period);
    GroupPeriod = new QGroupBox(QStringLiteral("Zeitraum"), aParent);
    GroupPeriod->setObjectName(QStringLiteral("GroupPeriod"));
    auto *pl = new QGridLayout(GroupPeriod);
    EditFromDate = NewDatePicker("EditFromDate");
    EditFromTime = NewTimePicker("EditFromTime");
    EditToDate = NewDatePicker("EditToDate");
    EditToTime = NewTimePicker("EditToTime");
    pl->addWidget(new QLabel(QStringLiteral("von")), 0, 0);
    pl->addWidget(EditFromDate, 0, 1);
    pl->addWidget(EditFromTime, 0, 2);
    pl->addWidget(new QLabel(QStringLiteral("bis")), 1, 0);
    pl->addWidget(EditToDate, 1, 1);
    pl->addWidget(EditToTime, 1, 2);
    aLayout->addWidget(GroupData);
    aLayout->addWidget(GroupPeriod);
    // The lambda keeps the address of this struct, so it must not be moved or destroyed while
    // GroupData exists. The connection ends with GroupData.
    QObject::connect(RGroup, &QButtonGroup::idClicked, GroupData, [this] { Update(); });
}

void TPeriodBox::SetPickers(uint32_t aFrom, uint32_t aTo) const {
    ShowInPickers(DevTimeToDateTime(aFrom), EditFromDate, EditFromTime);
    // The end is capped as in DevTimeOf, so a larger value shows as the latest time To can return.
    ShowInPickers(DevTimeToDateTime(std::min(aTo, kPeriodAllTo)), EditToDate, EditToTime);
}

uint32_t TPeriodBox::From() const { return DevTimeOf(FromPickers(EditFromDate, EditFromTime)); }
uint32_t TPeriodBox::To() const { return DevTimeOf(FromPickers(EditToDate, EditToTime)); }
// With no button checked the id is -1, which counts as all data.
bool TPeriodBox::IsPeriod() const { return RGroup->checkedId() == 1; }

void TPeriodBox::SetPeriod(bool aPeriod) const {
    RGroup->button(aPeriod ? 1 : 0)->setChecked(true);
    // setChecked does not emit idClicked, so the pickers need this explicit refresh.
    Update();
}

void TPeriodBox::Update() const {
    const bool on = IsPeriod();
    GroupPeriod->setEnabled(on);
    // The element type is spelled out because date and time editors are different classes and only
    // share the QWidget base.
    for (QWidget *w : std::initializer_list<QWidget *>{EditFromDate, EditFromTime, EditToDate, EditToTime})
        MarkEditable(w, on);
}

} // namespace Viewer::MDL

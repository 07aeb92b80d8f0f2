/*
 * Builds the value area of a tab: three status lines, then for each sensor a row with two
 * captioned value panels, a unit panel and its buttons. Widgets are placed by fixed coordinates,
 * belong to the tab and are found again only by their object names, which carry the sensor index.
 * The value panels stay empty and the buttons disabled here. Nothing already on the tab is
 * removed, so a second call would add a second set under the same names.
 */
#include "programs/probe/PlexaPage.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "programs/probe/Draw.h"
#include "programs/probe/Strings.h"
#include "views/KVModulePictures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace Probe {

namespace {

constexpr int kStatusTop = 10;
constexpr int kStatusStep = 16;
constexpr int kUnitLeft = 454;
// The button columns are 116 apart: 108 for the button and 8 for the gap.
constexpr int kModeButtonLeft = 537;
constexpr int kOptionsButtonLeft = 653;
constexpr int kAlarmButtonLeft = 769;
constexpr int kValuePointSize = 18; // the value and unit panels

QLabel *Label(QWidget *parent, const QString &name, const QRect &r, const QString &family, int size, bool bold) {
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Keeps Qt from reading a text that looks like markup as rich text.
    l->setTextFormat(Qt::PlainText);
    QFont f(family);
    f.setPointSize(size);
    f.setBold(bold);
    l->setFont(f);
    l->setGeometry(r);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    l->show();
    return l;
}

void Bevel(QWidget *parent, const QString &name, int y) {
    auto *b = new QFrame(parent);
    b->setObjectName(name);
    b->setFrameShape(QFrame::HLine);
    b->setFrameShadow(QFrame::Sunken);
    b->setGeometry(kPlexaBevelLeft, y, kPlexaBevelWidth, 2);
    b->show();
}

// The inputs' icons: colour groups other than 0..2 get the grey one.
QIcon InputIcon(const QString &aBase, int aGroup) {
    if (aGroup < 0 || aGroup > 2)
        return QIcon(ToolIconPixmap(aBase + QStringLiteral("-dis"), 24));
    return ToolIcon(aBase, aGroup);
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                    const QIcon &icon, int left, int top, int width) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setGeometry(left, top, width, 32);
    // Starts disabled, and no click handler is connected here. Whoever fills the row with live
    // values has to find the button by name and do both.
    b->setEnabled(false);
    b->show();
    return b;
}

} // namespace

uint8_t PlexaSecondMode(const TSensor &s) { return s.IsAI_asAbstich() ? 2 : 1; }

// Panel 0 shows mode 0 and panel 1 mode 1, except that an analog input used as a datum gets the
// short datum caption. This must agree with PlexaSecondMode, which supplies the mode for the
// tooltip.
QString PlexaModeCaption(const TSensor &s, int aPanel) {
    if (aPanel == 1 && s.IsAI_asAbstich())
        return Strings::Datum();
    return ModeIDToLongText(aPanel == 0 ? 0 : 1, s.iSensorID);
}

void BuildPlexaValueArea(QWidget *aTab, const TKVTarget &t, int aGroup, const QString &aFont) {
    const char *const status[] = {"LABEL_REC_STATUS", "LABEL_FLAG_STATUS", "LABEL_ERR_STATUS"};
    for (int k = 0; k < 3; ++k)
        Label(aTab, QString::fromLatin1(status[k]), QRect(kPlexaValueLeft, kStatusTop + kStatusStep * k, 300, 16),
              aFont, 10, true);
    // Sensors beyond kMaxSensors get no row.
    const int n = std::min<int>(t.iNumOfSen, kMaxSensors);
    for (int i = 0; i < n; ++i) {
        const TSensor *s = t.Sen(i);
        if (!s)
            continue;
        // Computed from the sensor index, so a sensor that is skipped leaves a gap and the rows
        // after it keep their places.
        const int y = kPlexaFirstRowTop + kRowStep * i;
        Bevel(aTab, QStringLiteral("BEVEL_VAL_%1").arg(i), y - 1);
        // A level row shows the level and its datum, the others the value
        // and the normalised value (or an analog input's datum); the names
        // are the probe page's, so the live values find them.
        const bool level = IsPressureRow(s->iSensorID);
        // A level row reads entries 0 and 1 without a bounds check, so RowModes has to return at
        // least two modes for it.
        const std::vector<uint8_t> modes = RowModes(s->iSensorID);
        const QString kind = level ? QStringLiteral("LVL") : QStringLiteral("SEN");
        for (int j = 0; j < 2; ++j) {
            const int x = kPlexaValueLeft + kPanelStep * j;
            const uint8_t mode = level ? modes[size_t(j)] : (j == 0 ? 0 : PlexaSecondMode(*s));
            // The captions are long mode texts: the second may reach over the
            // unit, whose panel starts below it.
            const int captionWidth = j == 0 ? kPanelStep - 4 : 2 * kPanelStep - 4;
            Label(aTab, QStringLiteral("PROBE_MODE_%1_%2_%3").arg(i).arg(kind).arg(j), QRect(x, y, captionWidth, 14),
                  aFont, 8, false)
                ->setText(level ? ModeIDToLongText(mode, s->iSensorID) : PlexaModeCaption(*s, j));
            QLabel *val = Label(aTab, QStringLiteral("PROBE_VAL_%1_%2_%3").arg(i).arg(kind).arg(j),
                                QRect(x, y + 15, 90, 32), aFont, kValuePointSize, true);
            val->setAutoFillBackground(true);
            val->setStyleSheet(QStringLiteral("background: white; padding-left: 2px;"));
            val->setToolTip(ModeIDToLongText(mode, s->iSensorID));
        }
        Label(aTab, QStringLiteral("PROBE_UNIT_%1").arg(i), QRect(kUnitLeft, y + 15, 75, 32), aFont, kValuePointSize,
              true);
        // Decides whether the mode button sets a datum or normalises, and so picks its caption,
        // hint and icon together.
        const bool datum = level || (s->IsAI() && s->IsAI_asAbstich());
        Button(aTab, QStringLiteral("BUTTON_MODE_%1").arg(i), datum ? Strings::Datum() : Strings::Normalization(),
               datum ? Strings::SetDatum() : Strings::Normalization(),
               InputIcon(datum ? QStringLiteral("set-toc") : QStringLiteral("check-val"), aGroup), kModeButtonLeft,
               y + 15, 108);
        Button(aTab, QStringLiteral("BUTTON_OPTIONS_%1").arg(i), Strings::Setting(), Strings::SensorSettings(),
               InputIcon(QStringLiteral("opt-ai"), aGroup), kOptionsButtonLeft, y + 15, 108);
        if (t.UseAlarmOption())
            Button(aTab, QStringLiteral("PROBE_ALARM_SPDBTN_%1").arg(i), QString(), Strings::AlarmNotActive(),
                   ToolIcon(QStringLiteral("alarm"), aGroup), kAlarmButtonLeft, y + 15, 32);
    }
    // The closing line under the last row takes the next free number: with three sensors the rows
    // use 0 to 2 and this one is 3.
    Bevel(aTab, QStringLiteral("BEVEL_VAL_%1").arg(n), kPlexaFirstRowTop + kRowStep * n - 1);
}

} // namespace Probe

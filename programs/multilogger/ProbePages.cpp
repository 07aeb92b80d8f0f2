/*
 * Shows the probes of a logger as a module picture with value rows, in two forms: a narrow
 * overview column made by free functions, and TProbePage with one row per display mode, header and
 * well picture. Both work in phases: clear the old labels, build new ones for the probe's sensors,
 * then refresh their texts as readings arrive. Building and refreshing are linked only by object
 * names, so both must compose a name in the same way. When the sensors change, the labels have to
 * be rebuilt; a refresh fills existing ones. Analog inputs get similar panels.
 */
#include "programs/multilogger/ProbePages.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "mdl/KVTarget_MDLV2.h"
#include "platform/KVFormat.h"
#include "programs/multilogger/ActionStates.h"
#include "programs/multilogger/Strings.h"
#include "views/KVGroundWater.h"
#include "views/KVModulePictures.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace MultiV2 {

namespace {

constexpr int kTile = 48;
// Raw values from here upwards make the well picture show its error state instead of a level.
constexpr int32_t kNoValue = 65520;
constexpr int kTypePellam = 9;
constexpr int kTypeInterface = 6;
constexpr int kUnitTenthMm = 32;
constexpr int kUnitMetre = 36;
constexpr int kRowHeight = 48;
// Largest size of the overview's value texts; smaller where a text is long.
constexpr int kColumnValuePt = 14;
constexpr int kCaptionPt = 9;

QString Suffix() { return QString::fromLatin1(kSuffixProbePage); }

// Modes of the rows of a sensor: level sensors 0, 2, 3, 4; others 0, 1.
QList<int> RowModes(const TSenMDL &s) { return s.IsPrsSensor() ? QList<int>{0, 2, 3, 4} : QList<int>{0, 1}; }

// Creates a label at a fixed place, owned and deleted by its owner. Plain text keeps characters
// such as < in a probe or sensor name from being read as markup. The explicit show is needed
// because a child added to a window already on screen stays hidden otherwise.
QLabel *MakeLabel(QWidget *owner, const QString &name, int x, int y, int w, int h, const QString &text = {}) {
    auto *l = new QLabel(text, owner);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(x, y, w, h);
    l->setWordWrap(true);
    l->show();
    return l;
}

QLabel *AddPictureTile(QWidget *owner, const QString &name, int x, int y, const QString &image) {
    QLabel *l = MakeLabel(owner, name, x, y, kTile, kTile);
    l->setPixmap(ModulePicture(image)); // an unknown picture leaves the tile empty
    return l;
}

// A value panel's text in bold, the font made smaller until the text fits
// the panel (down to 6 points); the whole text also as tool tip.
void FitText(QLabel *l, const QString &aText, int aMaxPt) {
    QFont f = l->font();
    f.setBold(true);
    int pt = aMaxPt;
    f.setPointSize(pt);
    // Four pixels of the width stay free: a panel 104 wide takes text up to 100. At 6 points the
    // loop stops even if the text is still too long, and the tool tip then holds the full value.
    while (pt > 6 &&
           (QFontMetrics(f).horizontalAdvance(aText) > l->width() - 4 || QFontMetrics(f).height() > l->height())) {
        f.setPointSize(--pt);
    }
    l->setFont(f);
    l->setText(aText);
    l->setToolTip(aText);
}

// A caption in at most 9 points, smaller where it would not fit.
void FitCaption(QLabel *l, const QString &aText) {
    QFont f = l->font();
    int pt = kCaptionPt;
    f.setPointSize(pt);
    while (pt > 6 && QFontMetrics(f).horizontalAdvance(aText) > l->width())
        f.setPointSize(--pt);
    l->setFont(f);
    l->setText(aText);
    l->setToolTip(aText);
}

// Written as the well picture beside the rows writes its values (fixed
// point, 10 significant digits, the suite's rounding of a decimal half away
// from zero), so that one reading never reads 2.500 in a row and 2.501 in
// the picture.
constexpr int kValueDigits = 10;

QString ValueText(double v, const TSenMDL &s) {
    // The decimals are limited in the same way as for the well picture in UpdateProbeWell, so a
    // stored 12 gives nine in both places.
    return kvplatform::FloatToStrFixed(v, kValueDigits, std::clamp(s.READ.iPrec, 0, 9)) + QLatin1Char(' ') +
           UnitIDToSymbol(s.READ.iUnitID);
}

} // namespace

// Stacks the picture from the cable down to the tail and returns the top of the first sensor tile,
// so that callers can line up their rows with it. With Y = 10 the battery tile is at 106, the
// logger at 154 and the sensors start at 250. NumOfSen must not exceed the entries of SEN, as it
// is used as the loop limit as it stands.
int DrawProbePicture(QWidget *aPanel, const TPbMDL &p, int X, int Y, bool aTexts, int &aBatteryTop, int &aLoggerTop,
                     int &aBottom) {
    // Tiles stacked at x = X + 40 from y = Y; texts at X and X + 96.
    const int x = X + 40;
    AddPictureTile(aPanel, QStringLiteral("IMAGE_TOP_1"), x, Y, QStringLiteral("CABLE"));
    AddPictureTile(aPanel, QStringLiteral("IMAGE_TOP_2"), x, Y + 48, QStringLiteral("TOP_UPDATE"));
    AddPictureTile(aPanel, QStringLiteral("IMAGE_BATT"), x, Y + 96, QStringLiteral("MOD_SEP"));
    AddPictureTile(aPanel, QStringLiteral("IMAGE_DL_1"), x, Y + 144, QStringLiteral("MOD_UPDATE"));
    AddPictureTile(aPanel, QStringLiteral("IMAGE_DL_2"), x, Y + 192, QStringLiteral("MOD_SEP"));
    aBatteryTop = Y + 96;
    aLoggerTop = Y + 144;
    const int sensorTop = Y + 240;
    if (aTexts)
        MakeLabel(aPanel, QStringLiteral("TYPE_DL"), X, Y + 146, 40, 32,
                  TypeIDToModelCode(p.iTypeID) + QStringLiteral(" #") + QString::number(p.iSerialID));
    // y moves on only when a tile is drawn, while the names below are placed by sensor index. With
    // sensors from 250 and no tile for the second of three, the tiles are at 250 and 298, the
    // names at 250, 298 and 346.
    int y = sensorTop;
    for (int i = 0; i < p.NumOfSen; ++i) {
        const TSenMDL &s = p.SEN[size_t(i)];
        QString tile;
        bool label = true;
        // The sensor id selects the tile, within the first group refined by the sensor's type. An
        // id not listed leaves the tile name empty, and the picture then skips that sensor.
        switch (s.SensorID) {
        case 16:
        case 17:
        case 32:
            tile = s.iTypeID == 20 || s.iTypeID == 21 ? QStringLiteral("MOD_UPDATE") : QStringLiteral("MOD_SEP");
            break;
        case 48:
        case 208:
            tile = QStringLiteral("MOD_SEP");
            // For these two ids the model code is written only for type 30; with other types the
            // tile stands without one.
            label = s.iTypeID == 30;
            break;
        case 64: tile = QStringLiteral("MOD_CND_WTW_UPDATE"); break;
        case 80:
        case 96: tile = QStringLiteral("MOD_PHV_UPDATE"); break;
        default: break;
        }
        if (!tile.isEmpty()) {
            AddPictureTile(aPanel, QStringLiteral("IMAGE_SEN_%1").arg(i), x, y, tile);
            if (aTexts && label)
                FitCaption(MakeLabel(aPanel, QStringLiteral("TYPE_SEN_%1").arg(i), X, y, 40, 32),
                           TypeIDToModelCode(s.iTypeID));
            y += kTile;
        }
        if (aTexts) {
            // An alias stored in the probe takes precedence over the general sensor name.
            const QString name = s.READ.sAlias.isEmpty() ? SensorIDToName(s.SensorID) : s.READ.sAlias;
            // Up to three lines (a long sensor name wraps) within the tile.
            QLabel *l = MakeLabel(aPanel, QStringLiteral("NAME_SEN_%1").arg(i), X + 96, sensorTop + 48 * i, 100, 46,
                                  name + QLatin1Char('\n') + s.RangeStr());
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            QFont f = l->font();
            f.setPointSize(8);
            l->setFont(f);
        }
    }
    // The tail has to match the module above it, so the last sensor's type decides: 20 to 31 gives
    // the rectangular form. The test for a count above 0 comes first, as the index would be -1
    // without sensors.
    const bool rect =
        p.NumOfSen > 0 && p.SEN[size_t(p.NumOfSen - 1)].iTypeID >= 20 && p.SEN[size_t(p.NumOfSen - 1)].iTypeID <= 31;
    AddPictureTile(aPanel, QStringLiteral("IMAGE_TAIL"), x, y,
                   rect ? QStringLiteral("MOD_TAIL_RECT_UPDATE") : QStringLiteral("MOD_TAIL_ROUND_WC_UPDATE"));
    if (aTexts) {
        MakeLabel(aPanel, QStringLiteral("NAME_BATT"), X + 96, aBatteryTop, 80, 32, LangText("Batterie", "Battery"));
        MakeLabel(aPanel, QStringLiteral("NAME_DL"), X + 96, aLoggerTop, 80, 32,
                  p.iTypeID == kTypeInterface ? LangText("Schnittstelle", "Interface")
                                              : LangText("Datenlogger", "Data logger"));
    }
    // Lower edge of the tail tile. Two sensors with tiles and Y = 10 put the tail at 250 + 96 =
    // 346 and the bottom at 394.
    aBottom = y + kTile;
    return sensorTop;
}

namespace {
// The level sensors (16, 17, 32) show their level over the sensor in the
// overview; the datum row below them shows the depth relative to the top
// of casing.
bool IsLevelRowSensor(const TSenMDL &s) { return s.SensorID == 16 || s.SensorID == 17 || s.SensorID == 32; }

// A negative index leaves the number off; the datum row uses this, as a column has just one.
QString ColumnName(const char *aPart, const QString &aSuffix, int i) {
    return QString::fromLatin1(aPart) + aSuffix + (i >= 0 ? QString::number(i) : QString());
}

// One caption with an empty value panel below it: 13 + 28 = 41 pixels, which fits the 48 pixel
// pitch of the picture tiles. UpdateProbeColumn fills in the value later.
void ColumnRow(QWidget *aColumn, const QString &aMode, const QString &aValue, int top, const QString &aCaption) {
    QLabel *m = MakeLabel(aColumn, aMode, 88, top, 104, 13);
    m->setWordWrap(false);
    FitCaption(m, aCaption);
    QLabel *v = MakeLabel(aColumn, aValue, 88, top + 13, 104, 28);
    v->setWordWrap(false);
    v->setStyleSheet(QStringLiteral("background: white"));
}
} // namespace

// Expects a cleared column. Labels left from an earlier build would carry the same names, and the
// search in UpdateProbeColumn could find the old ones.
void BuildProbeColumn(TPbMDL &p, QWidget *aColumn, const QString &aSuffix) {
    if (p.NumOfSen <= 0)
        return;
    int batteryTop = 0, loggerTop = 0, bottom = 0;
    // X = -30 puts the tiles at x = 10 to 58, left of the rows that start at 88. The picture's own
    // texts are left out, since the rows take their place.
    const int sensorTop = DrawProbePicture(aColumn, p, -30, 10, false, batteryTop, loggerTop, bottom);
    // Limits the rows, and must match the limit in UpdateProbeColumn.
    const int n = std::clamp(p.NumOfSen, 0, kMaxSenPerPB);
    for (int i = 0; i < n; ++i) {
        const TSenMDL &s = p.SEN[size_t(i)];
        const int top = sensorTop + 48 * i;
        // A one-pixel line above each sensor, to the column's right edge.
        auto *bevel = new QFrame(aColumn);
        bevel->setObjectName(ColumnName("BEVEL_VAL_", aSuffix, i));
        bevel->setFrameShape(QFrame::HLine);
        bevel->setFrameShadow(QFrame::Plain);
        bevel->setGeometry(83, top - 2, std::max(1, aColumn->width() - 83), 1);
        bevel->show();
        ColumnRow(aColumn, ColumnName("PROBE_MODE_", aSuffix, i), ColumnName("PROBE_VAL_", aSuffix, i), top,
                  IsLevelRowSensor(s) ? ModeIDToLongText(0, s.SensorID) : SensorIDToName(s.SensorID));
    }
    bottom = std::max(bottom, sensorTop + 48 * n);
    // The datum row follows the last sensor and exists only when the first pressure sensor is one
    // of the level sensors shown. Its caption stays empty until the first update.
    const int prs = p.FirstPrsSensor();
    if (prs >= 0 && prs < n && IsLevelRowSensor(p.SEN[size_t(prs)])) {
        ColumnRow(aColumn, ColumnName("PROBE_MODE_ROK_", aSuffix, -1), ColumnName("PROBE_VAL_ROK_", aSuffix, -1),
                  sensorTop + 48 * n, QString());
        bottom = std::max(bottom, sensorTop + 48 * (n + 1));
    }
    // The taller of picture and rows counts. With two sensors that have tiles, the rows end at
    // 346, or at 394 with a datum row; the tail also ends at 394, so the column needs 404.
    aColumn->setMinimumHeight(bottom + 10);
}

// QLabel is derived from QFrame, so one search finds the labels and the lines. It takes every
// frame placed directly in the column, including one that BuildProbeColumn did not make. Deleting
// inside the loop works because findChildren returns a separate list.
void ClearProbeColumn(QWidget *aColumn) {
    // Tiles, labels, value panels and separator lines.
    for (QFrame *f : aColumn->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        delete f;
}

// Writes the current readings into the panels BuildProbeColumn made, without moving or creating
// any. A panel that is not found is skipped, and the datum labels may be absent altogether.
void UpdateProbeColumn(TPbMDL &p, QWidget *aColumn, const QString &aSuffix) {
    QLabel *rokMode = aColumn->findChild<QLabel *>(ColumnName("PROBE_MODE_ROK_", aSuffix, -1));
    QLabel *rokValue = aColumn->findChild<QLabel *>(ColumnName("PROBE_VAL_ROK_", aSuffix, -1));
    for (int i = 0; i < std::clamp(p.NumOfSen, 0, kMaxSenPerPB); ++i) {
        QLabel *v = aColumn->findChild<QLabel *>(ColumnName("PROBE_VAL_", aSuffix, i));
        if (!v)
            continue;
        const TSenMDL &s = p.SEN[size_t(i)];
        const bool missing = s.IsNoValue(s.ValueDig);
        // Other sensors are shown in the display mode they are set to; level sensors take the path
        // below, which ignores that mode.
        if (!IsLevelRowSensor(s)) {
            FitText(v,
                    missing ? QStringLiteral("ERROR")
                            : ValueText(s.DigVal2EndVal(s.READ.iModeID, s.READ.iUnitID, s.ValueDig), s),
                    kColumnValuePt);
            continue;
        }
        // Level over the sensor whatever display mode the sensor keeps.
        const double base = s.SenVal2BasVal(s.UnitID, s.DigVal2SenVal(s.ValueDig));
        FitText(v, missing ? QStringLiteral("ERROR") : ValueText(s.BasVal2EndVal(s.READ.iUnitID, base), s),
                kColumnValuePt);
        if (rokMode)
            FitCaption(rokMode, ModeIDToLongText(2, s.SensorID));
        if (rokValue) {
            // Stays empty when the probe lacks what the depth calculation needs, which clears an
            // older value from the panel. A missing reading is tested first and shows ERROR even
            // then.
            QString text;
            if (missing)
                text = QStringLiteral("ERROR");
            else if (p.CanDoROK(i))
                text = ValueText(
                    s.BasVal2EndVal(s.READ.iUnitID, s.BasVal2OptVal(2, base, s.READ.dParam1, s.READ.dParam2,
                                                                    p.READ.ROKInBaseUnit, p.READ.GOKInBaseUnit)),
                    s);
            FitText(rokValue, text, kColumnValuePt);
        }
    }
}

// Chooses text and colours for the battery label from the probe type. An interface returns the
// state as constructed, because it has no battery to report.
TBatteryState BatteryState(const TPbMDL &p) {
    TBatteryState b;
    if (p.iTypeID == kTypeInterface)
        return b;
    if (p.iTypeID == kTypePellam) {
        // For this type the percentage is computed by BatteryPercent from the stored value. The
        // limits are inclusive: 5 is almost empty, 10 is weak, 11 to 90 shows the bare number in
        // black, and from 91 it is green.
        const int pct = BatteryPercent(p.Battery);
        const QString tail = QStringLiteral("[%1%]").arg(pct);
        if (pct <= 0)
            b = {TxtBatteryEmpty() + tail, Qt::white, QStringLiteral("red"), false};
        else if (pct <= 5)
            b = {TxtBatteryAlmostEmpty() + tail, Qt::white, QStringLiteral("red"), false};
        else if (pct <= 10)
            b = {TxtBatteryWeak() + tail, Qt::black, QStringLiteral("yellow"), false};
        else
            b = {QStringLiteral("%1%").arg(pct), pct < 91 ? Qt::black : Qt::darkGreen, QString(), pct >= 91};
        return b;
    }
    // Here Battery already is the percentage and BatteryVolt counts tenths of a volt: 36 and 25
    // give "3.6V = 25%", white on red. From 30 to 90 the colours stay as constructed.
    b.Text = QStringLiteral("%1V = %2%").arg(QString::number(p.BatteryVolt / 10.0, 'f', 1)).arg(p.Battery);
    if (p.Battery <= 29)
        b.Font = Qt::white, b.Background = QStringLiteral("red");
    else if (p.Battery >= 91)
        b.Font = Qt::darkGreen, b.Green = true;
    return b;
}

// Text of one sensor in one display mode, or "-" when the probe lacks the data for that mode. Mode
// 0 has no such condition. The index i must be a valid sensor of p, as it is used unchecked.
QString ProbeRowText(TPbMDL &p, int i, int mode) {
    const TSenMDL &s = p.SEN[size_t(i)];
    const bool possible = mode == 2   ? p.CanDoROK(i)
                          : mode == 3 ? p.CanDoGOK(i)
                          : mode == 4 ? p.CanDoNN(i)
                          : mode == 1 ? p.CanDoREL(i)
                                      : true;
    if (!possible)
        return QStringLiteral("-");
    const double v = s.DigVal2EndVal(mode, s.READ.iUnitID, s.ValueDig);
    // A missing value is shown as "-", never as a number made from its marker.
    if (s.IsNoValue(s.ValueDig))
        return QStringLiteral("-");
    return ValueText(v, s);
}

namespace {
// A slot's entry: the cell as the style fills it, its text at 5, 2 and a
// black line closing it at its bottom edge.
class TProbeListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kTextX = 5, kTextY = 2;
    QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        const QSize s = QStyledItemDelegate::sizeHint(o, i);
        // Adds the room paint needs: the text offset at the left, and above and below the text 2
        // pixels each plus 1 for the line. A height of 17 becomes 22.
        return {s.width() + kTextX, std::max(s.height(), o.fontMetrics.height()) + 2 * kTextY + 1};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override {
        QStyleOptionViewItem opt = o;
        initStyleOption(&opt, i);
        const QString text = opt.text;
        // With the text removed, the style draws only the background and the selection; otherwise
        // the text would appear twice, at the style's position and at this one.
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect r = o.rect;
        // The view paints all entries with one painter, so the pen must be put back for the next.
        p->save();
        p->setPen(o.state & QStyle::State_Selected ? o.palette.highlightedText().color() : o.palette.text().color());
        // drawText with a point takes the baseline, so the ascent is added to bring the top of the
        // text to kTextY.
        p->drawText(QPoint(r.left() + kTextX, r.top() + kTextY + o.fontMetrics.ascent()), text);
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};
} // namespace

TProbePage::TProbePage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabPBi8144"));
    auto *lay = new QHBoxLayout(this);
    ListBoxPBi8144 = new QListWidget(this);
    ListBoxPBi8144->setObjectName(QStringLiteral("ListBoxPBi8144"));
    ListBoxPBi8144->setMaximumWidth(220);
    // A view does not take ownership of its delegate; the list as parent makes sure it is deleted.
    ListBoxPBi8144->setItemDelegate(new TProbeListDelegate(ListBoxPBi8144));
    lay->addWidget(ListBoxPBi8144);
    PanelPBi8144 = new QWidget(this);
    PanelPBi8144->setObjectName(QStringLiteral("PanelPBi8144"));
    // Leaves room for the picture's texts: the sensor names start at 10 + 96 = 106 and are 100
    // wide, so they end at 206.
    PanelPBi8144->setFixedWidth(230);
    PanelPBi8144->setAutoFillBackground(true);
    QPalette p = PanelPBi8144->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    PanelPBi8144->setPalette(p);
    lay->addWidget(PanelPBi8144);
    auto *right = new QVBoxLayout;
    auto *header = new QGridLayout;
    // Adds a caption and an empty value label as one header row and returns the value label, which
    // ShowProbeDetailHeader fills.
    const auto head = [this, header](const char *name, const QString &caption, int row) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        header->addWidget(new QLabel(caption, this), row, 0);
        header->addWidget(l, row, 1);
        return l;
    };
    LabelPBi8144Name = head("LabelPBi8144Name", LangText("Messstelle", "Measurement point"), 0);
    LabelPBi8144ROK = head("LabelPBi8144ROK", LangText("ROK", "Top of casing"), 1);
    LabelPBi8144GOK = head("LabelPBi8144GOK", LangText("GOK", "Ground level"), 2);
    LabelPBi8144Density = head("LabelPBi8144Density", LangText("Dichte", "Density"), 3);
    LabelPBi8144TOCDefined = head("LabelPBi8144TOCDefined", LangText("Abstich", "Datum"), 4);
    right->addLayout(header);
    auto *values = new QHBoxLayout;
    PanelPBi8144Parent = new QWidget(this);
    PanelPBi8144Parent->setObjectName(QStringLiteral("PanelPBi8144Parent"));
    PanelPBi8144Parent->setMinimumSize(380, 420);
    values->addWidget(PanelPBi8144Parent, 1);
    auto *well = new QVBoxLayout;
    WaterPBi8144 = new TKVGroundWater(this);
    WaterPBi8144->setObjectName(QStringLiteral("WaterPBi8144"));
    WaterPBi8144->setMinimumHeight(360); // its width is what its texts need
    PanelPBi8144Water = new QLabel(this);
    PanelPBi8144Water->setObjectName(QStringLiteral("PanelPBi8144Water"));
    PanelPBi8144Water->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    well->addWidget(WaterPBi8144, 1);
    well->addWidget(PanelPBi8144Water);
    values->addLayout(well);
    right->addLayout(values, 1);
    lay->addLayout(right, 1);
    connect(ListBoxPBi8144, &QListWidget::currentRowChanged, this, [this](int) {});
}

// The picture panel is searched first, then the value rows. The result is null when the current
// probe has no such label, so callers must test it.
QLabel *TProbePage::Find(const QString &aName) const {
    QLabel *l = PanelPBi8144->findChild<QLabel *>(aName);
    return l ? l : PanelPBi8144Parent->findChild<QLabel *>(aName);
}

// Starts the page afresh for a target, with its first probe shown. The probe's labels must exist
// before the update calls, which only fill them. Entry 0 of t.PB must exist, as it is built
// without a test of NumPB.
void TProbePage::BuildProbePages(TKVTarget_MDLV2 &t) {
    ListBoxPBi8144->clear();
    for (int n = 0; n < t.NumPB(); ++n)
        ListBoxPBi8144->addItem(t.GetFullNameOfPBi8144(n));
    // The list keeps room for its entries (up to its maximum width) when
    // the well picture beside it asks for more.
    ListBoxPBi8144->setMinimumWidth(std::min(ListBoxPBi8144->maximumWidth(),
                                             ListBoxPBi8144->sizeHintForColumn(0) + 2 * ListBoxPBi8144->frameWidth() +
                                                 ListBoxPBi8144->style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    ListBoxPBi8144->setCurrentRow(0);
    ListBoxPBi8144ItemIndexAct = 0;
    ClearProbeDetail();
    BuildProbeDetail(t, 0);
    ShowProbeDetailHeader(t);
    UpdateProbeDetail(t);
    UpdateProbeWell(t);
}

// Returns true only when another probe is now shown. Selecting the current slot again does
// nothing, which spares rebuilding its labels. The list's own selection is not changed here.
bool TProbePage::SelectSlot(TKVTarget_MDLV2 &t, int aSlot) {
    if (aSlot == ListBoxPBi8144ItemIndexAct || aSlot < 0 || aSlot >= t.NumPB())
        return false;
    ClearProbeDetail();
    BuildProbeDetail(t, aSlot);
    ListBoxPBi8144ItemIndexAct = aSlot;
    ShowProbeDetailHeader(t);
    UpdateProbeDetail(t);
    UpdateProbeWell(t);
    return true;
}

// Refreshes the list entry for any slot, but the rest of the page only for the slot on view.
// aRebuild is for changes in the sensors, as the label names contain sensor index and kind; for
// new values or settings alone the existing labels suffice.
void TProbePage::SlotChanged(TKVTarget_MDLV2 &t, int aSlot, bool aRebuild) {
    if (QListWidgetItem *it = ListBoxPBi8144->item(aSlot))
        it->setText(t.GetFullNameOfPBi8144(aSlot));
    if (aSlot != ListBoxPBi8144ItemIndexAct)
        return;
    if (aRebuild) {
        ClearProbeDetail();
        BuildProbeDetail(t, aSlot);
    }
    ShowProbeDetailHeader(t);
    UpdateProbeDetail(t);
    UpdateProbeWell(t);
}

// Removes the direct child labels of both panels. The header labels belong to the page itself and
// stay.
void TProbePage::ClearProbeDetail() {
    for (QWidget *host : {PanelPBi8144, PanelPBi8144Parent})
        for (QLabel *l : host->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            delete l;
}

void TProbePage::BuildProbeDetail(TKVTarget_MDLV2 &t, int aSlot) {
    // Stored before the sensor count is tested, so a probe without sensors still becomes the
    // current one, with a header but no rows.
    ListBoxPBi8144ItemIndexAct = aSlot;
    TPbMDL &p = t.PB[size_t(aSlot)];
    if (p.NumOfSen <= 0)
        return;
    int batteryTop = 0, loggerTop = 0, bottom = 0;
    DrawProbePicture(PanelPBi8144, p, 10, 10, true, batteryTop, loggerTop, bottom);
    PanelPBi8144->setMinimumHeight(bottom + 10);

    // An interface has no battery, and the probe data of a V3 logger carry
    // no battery state.
    if (p.iTypeID != kTypeInterface && !t.MAIN.bV3xx)
        MakeLabel(PanelPBi8144Parent, QStringLiteral("LABEL_VAL_BATT_") + Suffix(), 0, HeaderHeight, 240, 20);
    // A row per sensor and mode.
    int row = 0;
    for (int i = 0; i < p.NumOfSen; ++i) {
        const TSenMDL &s = p.SEN[size_t(i)];
        const QList<int> modes = RowModes(s);
        const QString kind = s.IsPrsSensor() ? QStringLiteral("_LVL_") : QStringLiteral("_SEN_");
        for (int j = 0; j < modes.size(); ++j, ++row) {
            const int top = HeaderHeight + 24 + kRowHeight * row;
            const QString mode = ModeIDToLongText(modes[j], s.SensorID);
            // j is the position in the mode list, not the mode itself: mode 2 of a pressure sensor
            // has j = 1. UpdateProbeDetail must form the names from the same three parts.
            MakeLabel(PanelPBi8144Parent, QStringLiteral("PROBE_MODE_%1%2%3_").arg(i).arg(kind).arg(j) + Suffix(), 0,
                      top, 360, 14, mode);
            QLabel *v =
                MakeLabel(PanelPBi8144Parent, QStringLiteral("PROBE_VAL_%1%2%3_").arg(i).arg(kind).arg(j) + Suffix(), 0,
                          top + 15, 360, 30);
            v->setToolTip(mode);
            v->setWordWrap(false);
            v->setStyleSheet(QStringLiteral("background: white; font-size: 14pt; font-weight: bold"));
        }
    }
    PanelPBi8144Parent->setMinimumHeight(HeaderHeight + 24 + kRowHeight * row);
}

// Rewrites the texts of the labels on view and leaves their layout alone. It does nothing when the
// current slot is no longer among the target's probes.
void TProbePage::UpdateProbeDetail(TKVTarget_MDLV2 &t) {
    if (ListBoxPBi8144ItemIndexAct < 0 || ListBoxPBi8144ItemIndexAct >= t.NumPB())
        return;
    TPbMDL &p = t.PB[size_t(ListBoxPBi8144ItemIndexAct)];
    // Interfaces and V3 loggers have no such label, so the battery state is worked out only where
    // it can be shown.
    if (QLabel *b = Find(QStringLiteral("LABEL_VAL_BATT_") + Suffix())) {
        const TBatteryState s = BatteryState(p);
        b->setText(s.Text);
        QString css = QStringLiteral("font-weight: bold; color: %1;")
                          .arg(s.Font == Qt::white ? "white"
                               : s.Green           ? "green"
                                                   : "black");
        if (!s.Background.isEmpty())
            css += QStringLiteral("background: %1;").arg(s.Background);
        b->setStyleSheet(css);
    }
    for (int i = 0; i < p.NumOfSen; ++i) {
        const TSenMDL &s = p.SEN[size_t(i)];
        const QList<int> modes = RowModes(s);
        const QString kind = s.IsPrsSensor() ? QStringLiteral("_LVL_") : QStringLiteral("_SEN_");
        for (int j = 0; j < modes.size(); ++j)
            if (QLabel *v = Find(QStringLiteral("PROBE_VAL_%1%2%3_").arg(i).arg(kind).arg(j) + Suffix()))
                v->setText(ProbeRowText(p, i, modes[j]));
    }
}

// Hands the probe's level reading to the well picture, or hides the picture when there is no
// usable pressure sensor. The sensor index is checked against NumOfSen before it is used.
void TProbePage::UpdateProbeWell(TKVTarget_MDLV2 &t) {
    if (ListBoxPBi8144ItemIndexAct < 0 || ListBoxPBi8144ItemIndexAct >= t.NumPB())
        return;
    TPbMDL &p = t.PB[size_t(ListBoxPBi8144ItemIndexAct)];
    TKVGroundWater &w = *WaterPBi8144;
    w.ExistPrs = p.PrsExist;
    const int k = p.PrsSenIdx;
    if (!p.PrsExist || p.NumOfSen <= 0 || k < 0 || k >= p.NumOfSen) {
        w.hide();
        PanelPBi8144Water->clear();
        return;
    }
    w.show();
    const TSenMDL &s = p.SEN[size_t(k)];
    if (s.ValueDig >= kNoValue) {
        // Only the error flag is set here; a later valid reading clears it below, once the other
        // values are in place.
        w.IsError = true;
        w.update();
        return;
    }
    w.IsTOCDefined = p.IsTOCDefined();
    w.MaxValue = w.IsTOCDefined ? s.READ.dParam1 + s.READ.dParam2 : 1.5 * ValToBaseUnit(s.UnitID, s.RangeMax);
    w.UnitID = uint8_t(s.READ.iUnitID);
    w.Comma = uint8_t(std::clamp(s.READ.iPrec, 0, 9));
    w.IsROKDefined = p.IsROKDefined();
    w.IsGOKDefined = p.IsGOKDefined();
    w.ROK = int32_t(p.READ.ROKInBaseUnit);
    w.GOK = int32_t(p.READ.GOKInBaseUnit);
    // The same raw value in modes 0, 2, 3 and 4, the ones a pressure sensor's rows use, all in the
    // unit the sensor is displayed in.
    w.Value = s.DigVal2EndVal(0, s.READ.iUnitID, s.ValueDig);
    w.AbstichROK = s.DigVal2EndVal(2, s.READ.iUnitID, s.ValueDig);
    w.AbstichGOK = s.DigVal2EndVal(3, s.READ.iUnitID, s.ValueDig);
    w.ValueNN = s.DigVal2EndVal(4, s.READ.iUnitID, s.ValueDig);
    // Raw values 0 to 4 count as out of the water, so 5 is the first that is in it.
    w.IsInWater = s.ValueDig > 4;
    w.IsError = false;
    w.updateGeometry(); // wider values want a wider picture
    w.update();
    // Being out of the water is reported only with a defined datum, and before the upper limit is
    // considered. When neither applies, an older message is removed.
    if (!w.IsInWater && w.IsTOCDefined)
        PanelPBi8144Water->setText(TxtFallenDry());
    else if (w.Value >= w.MaxValue)
        PanelPBi8144Water->setText(TxtFlooded());
    else
        PanelPBi8144Water->clear();
}

TProbeHeader ProbeHeaderTexts(const TPbMDL &p, bool aShort) {
    TProbeHeader h;
    // Looked up, not taken from PrsSenIdx: the header is drawn from a const slot.
    const int k = p.FirstPrsSensor();
    if (p.IsTOCDefined() && k >= 0) {
        const TSenMDL &s = p.SEN[size_t(k)];
        h.TOCDef = TxtDatumFormat()
                       .arg(ConvertUnit(kUnitTenthMm, kUnitMetre, s.READ.dParam1), 0, 'f', 2)
                       .arg(ConvertUnit(kUnitTenthMm, kUnitMetre, s.READ.dParam2), 0, 'f', 2);
    } else {
        h.TOCDef = TxtNotDefined();
    }
    // The short form is used for ground level and top of casing only; an undefined datum above has
    // its full text in either case.
    const QString none = aShort ? QStringLiteral("n.def.") : TxtNotDefined();
    const auto height = [&none](int unit, int value) {
        // Unit 0 marks a height that was not entered. The unit is tested and not the value, so a
        // height of 0 with a unit shows as "0.00 m".
        return unit != 0 ? QStringLiteral("%1 m").arg(ConvertUnit(unit, kUnitMetre, value), 0, 'f', 2) : none;
    };
    h.GOK = height(p.READ.GOKUnit, p.READ.GOK);
    h.ROK = height(p.READ.ROKUnit, p.READ.ROK);
    // Stored in thousandths: 998200 gives "998.20 kg/m3".
    h.Density = QStringLiteral("%1 kg/m3").arg(p.READ.MediaDensity / 1000.0, 0, 'f', 2);
    return h;
}

void TProbePage::ShowProbeDetailHeader(TKVTarget_MDLV2 &t) {
    if (ListBoxPBi8144ItemIndexAct < 0 || ListBoxPBi8144ItemIndexAct >= t.NumPB())
        return;
    TPbMDL &p = t.PB[size_t(ListBoxPBi8144ItemIndexAct)];
    LabelPBi8144Name->setText(p.READ.Name);
    const TProbeHeader h = ProbeHeaderTexts(p, false);
    LabelPBi8144TOCDefined->setText(h.TOCDef);
    LabelPBi8144GOK->setText(h.GOK);
    LabelPBi8144ROK->setText(h.ROK);
    LabelPBi8144Density->setText(h.Density);
}

namespace {
constexpr int kMaxOverviewAI = 8;
QString AIName(const QString &aSuffix, int i) { return QStringLiteral("AI_NAME_") + aSuffix + QString::number(i); }
QString AIValue(const QString &aSuffix, int i) { return QStringLiteral("AI_VAL_") + aSuffix + QString::number(i); }
} // namespace

// Makes a name and a value panel for up to eight analog inputs, 48 pixels apart: the third has its
// name at 196 and its value at 211. The values stay empty until UpdateAIPanels runs. Existing
// panels must be removed first, or their names would occur twice.
void CreateAIPanels(QWidget *aOwner, const TKVTarget_MDLV2 &t, const QString &aSuffix) {
    for (int i = 0; i < std::min(t.NumAI(), kMaxOverviewAI); ++i) {
        const TSenMDL &s = t.AI[size_t(i)];
        QLabel *n = MakeLabel(aOwner, AIName(aSuffix, i), 8, 100 + 48 * i, 160, 16,
                              s.GetSensorStr() + QStringLiteral(" [") + s.GetUnitStr() + QStringLiteral("]"));
        n->setWordWrap(false);
        n->setToolTip(n->text());
        n->setStyleSheet(QStringLiteral("background: rgb(255, 128, 0); font-size: 8pt"));
        QLabel *v = MakeLabel(aOwner, AIValue(aSuffix, i), 8, 115 + 48 * i, 160, 28);
        v->setWordWrap(false);
        v->setStyleSheet(QStringLiteral("background: white"));
    }
}

void RemoveAIPanels(QWidget *aOwner, const QString &aSuffix) {
    // Runs to the maximum and not to the present number of inputs, which may have been higher when
    // the panels were made. Deleting the null result of a failed search has no effect.
    for (int i = 0; i < kMaxOverviewAI; ++i)
        for (const QString &name : {AIName(aSuffix, i), AIValue(aSuffix, i)})
            delete aOwner->findChild<QLabel *>(name, Qt::FindDirectChildrenOnly);
}

// Fills the panels by name, with the same limit as their creation; an input whose panel is not
// there is skipped. Missing readings show ERROR, and the font may start two points larger than in
// the probe columns.
void UpdateAIPanels(QWidget *aOwner, const TKVTarget_MDLV2 &t, const QString &aSuffix) {
    for (int i = 0; i < std::min(t.NumAI(), kMaxOverviewAI); ++i) {
        QLabel *v = aOwner->findChild<QLabel *>(AIValue(aSuffix, i), Qt::FindDirectChildrenOnly);
        if (!v)
            continue;
        const TSenMDL &s = t.AI[size_t(i)];
        FitText(v,
                s.IsNoValue(s.ValueDig) ? QStringLiteral("ERROR")
                                        : ValueText(s.DigVal2EndVal(s.READ.iModeID, s.READ.iUnitID, s.ValueDig), s),
                kColumnValuePt + 2);
    }
}

} // namespace MultiV2

/*
 * Lets the user tie a port name to a serial device, by picking from a two-column popup or by
 * typing a path. SetPortName fills the edit with the stored or the proposed path; a change of its
 * text then refreshes the labels and emits ChosenPathChanged. The edit's text is the choice
 * itself: ChosenPath, Changed and Store read it anew, and nothing is written before Store is
 * called. The constructor leaves the device list empty, so the owner calls RefreshDevices, after
 * setting sDevRoot and sSysRoot where the defaults don't fit.
 */
#include "base/KVComPortChooser.h"

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "platform/KVSerialApi.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

namespace {

constexpr int kDeviceColumn = 0;
constexpr int kDescriptionColumn = 1;
// The list of devices may be wider than the dialog; a long path is cut in
// its middle (its tool tip tells it whole) so the description stays in view.
constexpr int kMaxPathColumnWidth = 380;
constexpr int kMaxDescriptionColumnWidth = 360;
constexpr int kPopupMargin = 24;
// Room the path label asks for at least, in average characters.
constexpr int kPathLabelMinChars = 16;

// A path shown whole where there is room for it, else cut in its middle
// (its tool tip tells it whole); the label's text is always the whole path.
class TPathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel would ask for the width of its whole text, so a long path would keep the dialog from
    // being made narrower. Only the width is replaced; the height stays QLabel's.
    QSize minimumSizeHint() const override {
        QSize s = QLabel::minimumSizeHint();
        s.setWidth(fontMetrics().averageCharWidth() * kPathLabelMinChars);
        return s;
    }

protected:
    // The cut is made while painting, against the width of the moment, so resizing shows more or
    // less of the path and text() is left untouched.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QRect r = contentsRect();
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()), foregroundRole());
    }
};

QString TextDevice() { return LangText(QStringLiteral("Gerät:"), QStringLiteral("Device:")); }
QString TextOpens() { return LangText(QStringLiteral("Öffnet:"), QStringLiteral("Opens:")); }
QString TextRefresh() { return LangText(QStringLiteral("Aktualisieren"), QStringLiteral("Refresh")); }
QString TextMissing() { return LangText(QStringLiteral("(nicht vorhanden)"), QStringLiteral("(not present)")); }
QString TextUnmapped() {
    return LangText(QStringLiteral("(keinem Gerät zugeordnet)"), QStringLiteral("(not mapped to a device)"));
}
// Shown in the empty edit: what an empty entry opens.
QString TextDefaultHint(const QString &aDefault) {
    return LangText(QStringLiteral("leer: Standard %1"), QStringLiteral("empty: default %1")).arg(aDefault);
}
QString TextChooseHint() { return LangText(QStringLiteral("Gerät wählen"), QStringLiteral("Choose a device")); }

} // namespace

TKVComPortChooser::TKVComPortChooser(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ComPortChooser"));
    fGrid = new QGridLayout(this);
    fGrid->setContentsMargins(0, 0, 0, 0);

    ComboBoxDevice = new QComboBox(this);
    ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
    ComboBoxDevice->setEditable(true);
    // Return in the edit would otherwise add the typed text as a row; the list is to hold just the
    // devices found.
    ComboBoxDevice->setInsertPolicy(QComboBox::NoInsert);
    // Keeps a long by-id path from setting the combo box's width; the minimum length below does
    // that instead.
    ComboBoxDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxDevice->setMinimumContentsLength(28);
    // The popup lists each device beside what the system tells of it; the
    // edit shows the path, which is what gets stored.
    fModel = new QStandardItemModel(0, 2, this);
    ComboBoxDevice->setModel(fModel);
    auto *view = new QTreeView(ComboBoxDevice);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setUniformRowHeights(true);
    view->setTextElideMode(Qt::ElideMiddle);
    ComboBoxDevice->setView(view);
    // The edit and currentText() take their text from this column, so picking a row yields the
    // bare path without its description.
    ComboBoxDevice->setModelColumn(kDeviceColumn);

    ButtonRefresh = new QPushButton(TextRefresh(), this);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    auto *deviceRow = new QHBoxLayout;
    deviceRow->addWidget(ComboBoxDevice, 1);
    deviceRow->addWidget(ButtonRefresh);
    auto *deviceLabel = new QLabel(TextDevice(), this);
    deviceLabel->setBuddy(ComboBoxDevice);
    fGrid->addWidget(deviceLabel, 1, 0);
    fGrid->addLayout(deviceRow, 1, 1);

    LabelPath = new TPathLabel(this);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    // Paths and product texts may contain characters such as "<", which QLabel's automatic
    // detection could take for rich text.
    LabelPath->setTextFormat(Qt::PlainText);
    LabelPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fGrid->addWidget(new QLabel(TextOpens(), this), 2, 0);
    fGrid->addWidget(LabelPath, 2, 1);
    LabelDescription = new QLabel(this);
    LabelDescription->setObjectName(QStringLiteral("LabelDescription"));
    LabelDescription->setTextFormat(Qt::PlainText);
    LabelDescription->setWordWrap(true);
    LabelDescription->setForegroundRole(QPalette::PlaceholderText);
    fGrid->addWidget(LabelDescription, 3, 1);
    fGrid->setColumnStretch(1, 1);

    // The labels are brought up to date first, so a receiver of the signal finds them matching
    // ChosenPath().
    connect(ComboBoxDevice, &QComboBox::currentTextChanged, this, [this] {
        UpdatePathLabel();
        Q_EMIT ChosenPathChanged();
    });
    connect(ButtonRefresh, &QPushButton::clicked, this, [this] { RefreshDevices(); });
}

void TKVComPortChooser::RefreshDevices() {
    const QString text = ComboBoxDevice->currentText();
    // Emptying and refilling the model can move the current row and overwrite the edit. The
    // signals stay blocked until the saved text is back, so the owner sees no change of the
    // choice.
    ComboBoxDevice->blockSignals(true);
    fModel->removeRows(0, fModel->rowCount());
    for (const QString &path : ListSerialDevices(sDevRoot)) {
        const QString description = SerialDeviceDescription(path, sSysRoot);
        auto *device = new QStandardItem(path);
        auto *about = new QStandardItem(description);
        const QString tip = description.isEmpty() ? path : path + QLatin1Char('\n') + description;
        device->setToolTip(tip);
        about->setToolTip(tip);
        about->setForeground(palette().brush(QPalette::PlaceholderText));
        fModel->appendRow({device, about});
    }
    // The cast relies on the QTreeView set in the constructor; another kind of view there must
    // change this line too.
    auto *view = static_cast<QTreeView *>(ComboBoxDevice->view());
    view->resizeColumnToContents(kDeviceColumn);
    view->resizeColumnToContents(kDescriptionColumn);
    view->setColumnWidth(kDeviceColumn, std::min(view->columnWidth(kDeviceColumn), kMaxPathColumnWidth));
    view->setColumnWidth(kDescriptionColumn,
                         std::min(view->columnWidth(kDescriptionColumn), kMaxDescriptionColumnWidth));
    // The popup may be wider than the combo box: columns of 380 and 200 pixels ask for 380 + 200 +
    // 24 = 604.
    view->setMinimumWidth(view->columnWidth(kDeviceColumn) + view->columnWidth(kDescriptionColumn) + kPopupMargin);
    ComboBoxDevice->setEditText(text);
    ComboBoxDevice->blockSignals(false);
    // Called by hand because the signals were blocked; the text is the same, but its device may
    // have appeared or gone since.
    UpdatePathLabel();
}

void TKVComPortChooser::SetPortName(const QString &aPortName) {
    fPortName = aPortName.trimmed();
    // A proposal goes into the edit like a typed path. As nothing is stored then, Changed() is
    // true at once and Store() saves the proposal even if the user touched nothing.
    QString path = StoredComPortPath(fPortName);
    if (path.isEmpty())
        path = ProposedComPortPath(fPortName, sDevRoot);
    ComboBoxDevice->lineEdit()->setPlaceholderText(
        IsComPortNumberName(fPortName) ? TextDefaultHint(KVSerial::ResolvePortName(fPortName)) : TextChooseHint());
    ComboBoxDevice->setEditText(path);
    // The name may have changed while the edit's text stayed equal, in which case no change signal
    // runs this.
    UpdatePathLabel();
}

QString TKVComPortChooser::ChosenPath() const { return ComboBoxDevice->currentText().trimmed(); }

// Reads the registry on each call. Both sides are trimmed, so blanks around a path make no
// difference.
bool TKVComPortChooser::Changed() const { return ChosenPath() != StoredComPortPath(fPortName); }

// An unchanged choice writes nothing, so it can't fail on settings that are not writable.
void TKVComPortChooser::Store() const {
    if (Changed())
        StoreComPortPath(fPortName, ChosenPath());
}

void TKVComPortChooser::UpdatePathLabel() {
    const QString typed = ChosenPath();
    // With nothing typed, a name that is neither a COM number nor mapped has no device to show.
    if (typed.isEmpty() && !IsComPortNumberName(fPortName) && !IsComPortMapped(fPortName)) {
        LabelPath->setText(TextUnmapped());
        LabelDescription->clear();
        return;
    }
    const QString path = typed.isEmpty() ? ComPortDevicePath(fPortName) : typed;
    // The check follows links, so a by-id link whose device node is gone counts as not present.
    const QString shown = QFileInfo::exists(path) ? path : path + QLatin1Char(' ') + TextMissing();
    LabelPath->setText(shown);
    LabelPath->setToolTip(shown);
    // Asks with the plain path; the shown text may carry the "not present" note.
    LabelDescription->setText(SerialDeviceDescription(path, sSysRoot));
}

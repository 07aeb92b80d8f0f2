/*
 * Supplies a help text in German and English for each page and shows the panel that belongs to the
 * front page. Create makes the host and has to run before Add, which puts its labels into the
 * host's layout. ShowInfoPanels decides for each entry whether it may be shown and stores that in
 * Shown; Follow then lets only the panel of the front page appear. When just the front page
 * changes, Follow alone is enough.
 */
#include "programs/multilogger/HelpPanels.h"

#include "base/KVLocalization.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace MultiV2 {

QString TxtHelpOverview() {
    return LangText(
        "Übersicht: aktuelle Werte der Sondenbus-Kanäle 1 bis 4 und der analogen Eingänge, mit Messstelle "
        "(ROK, GOK, Dichte, Abstich) je Kanal. F1 blendet die Hilfezeilen aus.",
        "Overview: current values of probe-bus channels 1 to 4 and of the analog inputs, with the measuring "
        "point (ROK, GOK, density, datum) of each channel. F1 hides the help lines.");
}

QString TxtHelpLogger() {
    return LangText("MDL: Kennung und Aufzeichnungsstatus des Datenloggers, seine Uhrzeit und die Sekunden bis zur "
                    "nächsten Messung; unter \"2-Steuerung\" die Steuerungsaufträge.",
                    "MDL: identity and recording state of the data logger, its clock and the seconds to the next "
                    "measurement; the control jobs under \"2-Control\".");
}

QString TxtHelpProbes() {
    return LangText("Sonden: Sonde in der Liste wählen (Strg+Ab / Strg+Auf); Werte in allen Anzeigearten, Batterie, "
                    "Brunnenbild und Messstelle der gewählten Sonde.",
                    "Probes: choose a probe in the list (Ctrl+Down / Ctrl+Up); values in every display mode, battery, "
                    "well picture and measuring point of the chosen probe.");
}

QString TxtHelpAI() {
    return LangText("Analog-IN: Messwert, Rohwert und Messbereich jedes analogen Eingangs; \"Aufz.\" zeigt, ob er "
                    "aufgezeichnet wird.",
                    "Analog-IN: measured value, raw value and range of every analog input; \"Rec.\" tells whether it "
                    "is recorded.");
}

QString TxtHelpDI() {
    return LangText("Digital-IN: aktueller Zustand jedes Schalteingangs.",
                    "Digital-IN: current state of every switch input.");
}

QString TxtHelpSensors() {
    return LangText("Sensorwerte: rechte Maustaste fügt Anzeigeelemente hinzu, stellt sie ein oder entfernt sie; "
                    "Elemente mit der Maus verschieben; \"Speichern\" schreibt die Seiten in den Datenlogger.",
                    "Sensor values: the right mouse button adds, sets up or removes display elements; drag elements "
                    "with the mouse; \"Save\" writes the pages into the data logger.");
}

QString TxtHelpTable() {
    return LangText("Tabelle: die ausgelesenen Messdaten der Aufzeichnung; die Spalten für Zeit und Index legen die "
                    "Tabellenoptionen fest.",
                    "Table: the measurement data read from the recording; the table options choose the time and "
                    "index columns.");
}

QString TxtHelpLog() {
    return LangText("Protokoll: die Ereignisse der Aufzeichnung (Start, Pause, Steuerung, Protokolltexte) mit Uhrzeit.",
                    "Log: the events of the recording (start, pause, control, log texts) with their time.");
}

// The Ctrl keys named here are handled by TGraphPage::HotKey. A key changed there has to be
// changed in both languages here.
QString TxtHelpGraph() {
    return LangText("Grafik: Zoom mit F8 / F9 / F10 (mit Umschalt kleiner, mit Strg alles), Blättern mit den "
                    "Pfeiltasten, Strg+N neu, Strg+B bearbeiten, Strg+E entfernen, Strg+S an den MDL senden.",
                    "Graph: zoom with F8 / F9 / F10 (with Shift out, with Ctrl all), scroll with the arrow keys, "
                    "Ctrl+N new, Ctrl+B edit, Ctrl+E remove, Ctrl+S send to the MDL.");
}

void THelpPanels::Create(QWidget *aParent) {
    // The host belongs to aParent. Without margins and spacing it adds no empty border around its
    // panels.
    Host = new QWidget(aParent);
    Host->setObjectName(QStringLiteral("PanelInfos"));
    auto *lay = new QVBoxLayout(Host);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
}

// The page is only compared by its address, while the label belongs to Host. aAlways lets the
// panel count as shown even if the page's tab is hidden. The text is handed over once, so a later
// change has to go through the returned label.
QLabel *THelpPanels::Add(QWidget *aPage, const QString &aName, const QString &aText, bool aAlways) {
    auto *l = new QLabel(aText, Host);
    l->setObjectName(aName);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Background and text colour are both fixed, so the text stays readable whatever palette the
    // desktop uses.
    l->setStyleSheet(QStringLiteral("background: #FFFFE1; color: black; border: 1px solid #A0A0A0; padding: 3px"));
    // Stays hidden until ShowInfoPanels and Follow let it appear; the entry below starts as not
    // shown to match.
    l->hide();
    Host->layout()->addWidget(l);
    fPanels.push_back({aPage, l, aAlways, false});
    return l;
}

void THelpPanels::ShowInfoPanels(QTabWidget *aPages, bool aFlag, bool aConnected) {
    // The help has to be switched on, the connection has to stand and the tab widget has to be
    // visible; if one fails, no entry is shown, not even one marked Always.
    const bool on = aFlag && aConnected && aPages && aPages->isVisible();
    for (TEntry &e : fPanels) {
        // A page that is not in the tab widget gives -1, and its tab is then not asked for. Such
        // an entry can be shown only with Always.
        const int tab = aPages ? aPages->indexOf(e.Page) : -1;
        e.Shown = on && (e.Always || (tab >= 0 && aPages->isTabVisible(tab)));
    }
    Follow(aPages);
}

// Leaves Shown untouched, so a panel hidden because its page went to the back returns when the
// page comes to the front again.
void THelpPanels::Follow(QTabWidget *aPages) {
    const QWidget *front = aPages && aPages->isVisible() ? aPages->currentWidget() : nullptr;
    for (TEntry &e : fPanels)
        e.Panel->setVisible(e.Shown && e.Page == front);
}

// Tells the stored decision, not what is on the screen: a page behind another one can give true. A
// page without an entry gives false.
bool THelpPanels::IsShown(const QWidget *aPage) const {
    for (const TEntry &e : fPanels)
        if (e.Page == aPage)
            return e.Shown;
    return false;
}

// The first entry of the page counts, and a page without a panel gives nullptr. The label stays
// the property of Host.
QLabel *THelpPanels::PanelOf(const QWidget *aPage) const {
    for (const TEntry &e : fPanels)
        if (e.Page == aPage)
            return e.Panel;
    return nullptr;
}

} // namespace MultiV2

#pragma once
// The help lines of the main window's pages: one panel per page, shown
// under the pages while the option asks for them (F1 toggles it), the
// connection is up and the page's tab is offered. Only the panel of the
// page in front is on screen.

#include <QString>

#include <vector>

class QLabel;
class QTabWidget;
class QWidget;

namespace MultiV2 {

// The help texts of the pages.
QString TxtHelpOverview();
QString TxtHelpLogger();
QString TxtHelpProbes();
QString TxtHelpAI();
QString TxtHelpDI();
QString TxtHelpTable();
QString TxtHelpLog();
QString TxtHelpGraph();
QString TxtHelpSensors();

class THelpPanels {
public:
    // The widget under the pages that holds the panels.
    QWidget *Host = nullptr;

    void Create(QWidget *aParent);
    // A panel for a page of aPages; aAlways: shown with the option whatever
    // the tab (the overview and the logger page).
    QLabel *Add(QWidget *aPage, const QString &aName, const QString &aText, bool aAlways = false);
    // Hides every panel; with aFlag, the connection up and the pages
    // visible, marks the panels of the offered pages shown.
    void ShowInfoPanels(QTabWidget *aPages, bool aFlag, bool aConnected);
    // Puts the shown panel of the page in front on screen (after a change of
    // page).
    void Follow(QTabWidget *aPages);
    bool IsShown(const QWidget *aPage) const;
    QLabel *PanelOf(const QWidget *aPage) const;

private:
    struct TEntry {
        QWidget *Page;
        QLabel *Panel;
        bool Always;
        bool Shown;
    };
    std::vector<TEntry> fPanels;
};

} // namespace MultiV2

#pragma once
// A page of a wizard notebook: a bold title above the page's own controls.

class QStackedWidget;
class QVBoxLayout;
class QWidget;

// Adds a page named aName with the title aTitle (UTF-8, a design text) to
// aBook; aBody receives the page's layout below the title.
QWidget *AddWizardPage(QStackedWidget *aBook, const char *aName, const char *aTitle, QVBoxLayout *&aBody);

#pragma once
// TKVAbout: shows the about box with the program's names and version.

#include <QObject>
#include <QString>

#include <functional>

class TAboutBox;

class TKVAbout : public QObject {
public:
    explicit TKVAbout(QObject *owner = nullptr) : QObject(owner) {}

    QString ProductMain; // product family, first line
    QString ProductName; // the program; the application's title when empty
    QString Version;     // as shown

    // Shows the box modally; true when it was closed with OK.
    bool Execute();

    // Called with the filled box before it is shown (for tests and renders).
    std::function<void(TAboutBox *)> OnBoxReady;
};

#pragma once
// Main window of the device-database program: an empty window that holds
// the environment and the database, and shows the manager over itself when
// it is shown; the program ends when the manager closes.

#include "base/KVEnv.h"
#include "base/KVStyles.h"
#include "devicedb/KVDbsModule.h"

#include <QDialog>
#include <QWidget>
#include <functional>

// The device-database program's own units (several programs have a
// TMainForm, and the hub links more than one program's library).
namespace DevManager {

class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);

    TKVEnv *ENV;
    TKVDbsModul *Dbs;
    TKVStyles *STYLE;

    void FormCreate();
    // Finds the folders, loads the database and runs the manager. False when
    // the database could not be loaded (the message has been shown).
    bool FormShow();

    // Set by tests: called with the manager just before it is shown modally
    // (the manager is shown with exec() otherwise).
    std::function<void(QDialog *)> OnManagerShown;

protected:
    void showEvent(QShowEvent *e) override;

private:
    bool started_ = false;
};

} // namespace DevManager

/*
 * Declares a dialog with one page for devices and one for access points, each with its grid,
 * navigator and buttons, and an area that shows which devices belong to an access point. The
 * database is reached through the module pointer given to the constructor. Clicks, scrolling,
 * showing and closing each have a plain method of their own.
 */
#pragma once
// The manager window of the device-database program: registers devices,
// creates and edits access points, and assigns devices to access points.

#include "devicedb/KVDBControls.h"
#include "devicedb/KVDbsEditAP.h"
#include "devicedb/KVDbsEditDev.h"
#include "devicedb/KVDbsSelectDev.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

class TKVDbsModul;

class TKVDbsManagerForm : public QDialog {
    Q_OBJECT
public:
    TKVDbsManagerForm(QWidget *AOwner, TKVDbsModul *ADbs);
    // Takes its after-scroll handlers off the tables, which outlive it.
    ~TKVDbsManagerForm() override;

    TKVDbsEditAP *EditAP;
    TKVDbsEditDev *EditDev;
    TKVDbsSelectDev *SelectDev;

    QPushButton *BtnOK;
    QTabWidget *Pages;
    QWidget *TabDevice;
    QWidget *TabAP;
    kvplatform::TKVDBGrid *DBGridDev;
    kvplatform::TKVDBNavigator *DBNavigatorDev;
    QPushButton *BtnNewDevice;
    QPushButton *BtnEditDevice;
    QPushButton *BtnDelDevice;
    kvplatform::TKVDBGrid *DBGridAP;
    kvplatform::TKVDBNavigator *DBNavigatorAP;
    kvplatform::TKVDBText *LabelInformation;
    kvplatform::TKVDBText *LabelLocation;
    kvplatform::TKVDBText *LabelIP;
    kvplatform::TKVDBText *LabelPort;
    QWidget *PanelCOM;
    QLabel *LabelCOM;
    QWidget *PanelIP;
    QPushButton *BtnNewAP;
    QPushButton *BtnEditAP;
    QPushButton *BtnDelAP;
    // A stacked widget shows one page at a time, so the grid and the "no link" label take turns in
    // the same place.
    QStackedWidget *LinkArea;
    kvplatform::TKVDBGrid *DBGridLinks;
    QLabel *LabelNoLink;
    QPushButton *BtnLink;
    QPushButton *BtnUnlink;

    void FormShow();
    void FormClose();
    void TabDeviceShow();
    void TabAPShow();
    void APDataSetAfterScroll();
    void DevDataSetAfterScroll();
    void BtnNewDeviceClick();
    void BtnEditDeviceClick();
    void BtnDelDeviceClick();
    void BtnNewAPClick();
    void BtnEditAPClick();
    void BtnDelAPClick();
    void BtnLinkClick();
    void BtnUnlinkClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    // QDialog's accept() and reject() both end in done(), so this override also sees a dialog
    // closed with Esc.
    void done(int r) override;

private:
    void setLinkAreaVisible(bool grid, bool label);
    // Declared without a body, so it can be used only where its definition is visible.
    template <typename F> void guarded(F f);
    TKVDbsModul *fDbsModul;
    bool shown_ = false;
};

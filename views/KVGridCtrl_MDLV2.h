#pragma once
// The control jobs of a logger recording: one row per job with its kind,
// start and stop; the running job is marked and green, finished ones are
// struck out in grey.

#include <QIcon>
#include <QTableWidget>
#include <vector>

class TKVTarget_MDLV2;

class TKVGridCtrl_MDLV2 : public QTableWidget {
public:
    explicit TKVGridCtrl_MDLV2(QWidget *parent = nullptr);

    // Image indexes: fixed interval, measurement table, running-job marker.
    static constexpr int kImgInterval = 0;
    static constexpr int kImgTable = 1;
    static constexpr int kImgRunning = 4;

    TKVTarget_MDLV2 *fTarget = nullptr;
    std::vector<QIcon> *fImageList = nullptr; // not owned
    bool fDrawAll = false;

    // Rows for the jobs of the target (one per job and the caption row),
    // then every cell filled; without a target or images nothing is shown.
    void Refresh();

    enum class TStyle { Plain, Finished, Running };
    struct TCell {
        QString text;
        int image = -1;
        TStyle style = TStyle::Plain;
    };
    TCell Cell(int ACol, int ARow) const;
    // Text colour of a style, 0x00BBGGRR.
    static uint32_t StyleColor(TStyle aStyle);
};

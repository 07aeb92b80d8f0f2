#pragma once
// The batch conversion dialogs and the conversion option dialogs the hub's
// main window owns.

#include "programs/hub/CnvSelectNDlg.h"
#include "programs/hub/CnvToAqiNDlg.h"
#include "programs/hub/CnvToHpcNDlg.h"
#include "programs/hub/CnvToTxtNDlg.h"
#include "programs/hub/CnvToUsrNDlg.h"
#include "programs/hub/CnvToXlsNDlg.h"
#include "views/KVOptionsCnvKdlDlg.h"
#include "views/KVOptionsCnvMdlDlg.h"

/*
 * Builds the Rb-N receivables window and, with publicDebt set, the PRBN window on the same matrix.
 * The protected constructor picks the kind, object name and store table from that one flag, places
 * a single ReceivablesMatrix on the central panel, and turns on matrix navigation only for Rb-N.
 * OpenInpN2 shows the N form.
 */
#include "forms/plans/ui/InpN2Zq.h"

#include "core/ReportOpen.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_ZN.h"
#include "forms/plans/ui/DebtMatrixWidget.h"

#include <QVBoxLayout>

namespace pellar {

TFrmInpN2Zq::TFrmInpN2Zq(QWidget *parent) : TFrmInpN2Zq(false, parent) {}

TFrmInpN2Zq::TFrmInpN2Zq(bool publicDebt, QWidget *parent)
    : TFrmDebtInpZq(publicDebt ? QStringLiteral("PRBN") : QStringLiteral("N"), !publicDebt, parent)
{
    setObjectName(publicDebt ? QStringLiteral("frmInpPRBNZq") : QStringLiteral("FrmInpN2Zq"));
    resize(1000, 520);
    auto *layout = new QVBoxLayout(CentralPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a store the form keeps its empty layout: no matrix, no group name, no navigation.
    if (!Store)
        return;
    // The cast relies on Store being the data module of the kind passed to the base: PRB for PRBN,
    // ZN for N.
    MemTable &rows = publicDebt ? static_cast<TdtmSprawZq_PRB *>(Store)->MemPRBN()
                                : static_cast<TdtmSprawZq_ZN *>(Store)->MemN2();
    layout->addWidget(addMatrix(ReceivablesMatrix(), rows, CentralPanel()));
    layout->addStretch();
    showGroupName(publicDebt);
    // Arrow moves between matrix cells are turned on for Rb-N only, never for PRBN.
    if (!publicDebt)
        enableMatrixNavigation();
}

void OpenInpN2(bool preview)
{
    ShowFixedForm<TFrmInpN2Zq>(QStringLiteral("N"), preview, 0);
}

} // namespace pellar

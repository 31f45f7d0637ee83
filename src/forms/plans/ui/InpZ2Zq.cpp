/*
 * Builds the Rb-Z window and, with publicDebt set, the PRBZ window: four tabs holding two
 * DebtMatrixWidgets and two DebtListSheets over the store's tables. Rb-Z puts titles and
 * guarantees on one table, PRBZ gives each its own. The public-debt flag also chooses the
 * guarantees matrix, the securities' interest field, an extra credit column and whether arrow
 * navigation is on. A tab-change handler puts the cursor on a list sheet's first row when nothing
 * there is being entered.
 */
#include "forms/plans/ui/InpZ2Zq.h"

#include "core/ReportOpen.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_ZN.h"
#include "forms/plans/ui/DebtListSheet.h"
#include "forms/plans/ui/DebtMatrixWidget.h"
#include "platform/data/MemTableModel.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellar {

TFrmInpZ2Zq::TFrmInpZ2Zq(QWidget *parent) : TFrmInpZ2Zq(false, parent) {}

// The flag is stored in the initializer list so that build, called from the body, can read it.
TFrmInpZ2Zq::TFrmInpZ2Zq(bool publicDebt, QWidget *parent)
    : TFrmDebtInpZq(publicDebt ? QStringLiteral("PRBZ") : QStringLiteral("Z"), !publicDebt, parent),
      m_publicDebt(publicDebt)
{
    setObjectName(publicDebt ? QStringLiteral("frmInpPRBZZq") : QStringLiteral("FrmInpZ2Zq"));
    build();
}

void TFrmInpZ2Zq::build()
{
    resize(1000, 640);
    auto *layout = new QVBoxLayout(CentralPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(CentralPanel());
    m_pages->setObjectName(QStringLiteral("PCtrl"));
    layout->addWidget(m_pages);
    if (!Store)
        return;
    // Titles, guarantees, securities and foreign credits, in the order their tabs are added.
    MemTable *e = nullptr, *f = nullptr, *pw = nullptr, *kz = nullptr;
    if (m_publicDebt) {
        auto *s = static_cast<TdtmSprawZq_PRB *>(Store);
        e = &s->MemPRBZE();
        f = &s->MEmPRBZF();
        pw = &s->MemPRBZP();
        kz = &s->MEmPRBZK();
    } else {
        auto *s = static_cast<TdtmSprawZq_ZN *>(Store);
        e = &s->MemZ2();
        // Rb-Z keeps titles and guarantees on MemZ2, so both matrices edit the same rows.
        f = e;
        pw = &s->MemZ2PW();
        kz = &s->MemZ2KZ();
    }
    DebtMatrixWidget *titles = addMatrix(LiabilitiesMatrix(), *e, m_pages);
    m_pages->addTab(titles, QStringLiteral("Zobowiązania wg tytułów dłużnych"));
    DebtMatrixWidget *guarantees =
        addMatrix(m_publicDebt ? GuaranteesMatrixPRBZ() : GuaranteesMatrixZ(), *f, m_pages);
    m_pages->addTab(guarantees, QStringLiteral("Poręczenia i gwarancje"));
    showGroupName(m_publicDebt);

    // PRI on PRBZ, PI on Rb-Z; it is both the second column and a separate argument of the
    // securities list.
    const QString interest = m_publicDebt ? QStringLiteral("PRI") : QStringLiteral("PI");
    DebtListSheet *securities =
        addList(new DebtListSheet(DebtListSheet::Kind::Securities, *pw,
                                  {{QStringLiteral("LP"), QStringLiteral("Lp.")},
                                   {interest, QStringLiteral("Rodzaj instrumentu")},
                                   {QStringLiteral("PWN"), QStringLiteral("Wartość nominalna")},
                                   {QStringLiteral("PWE"), QStringLiteral("Waluta emisji")},
                                   {QStringLiteral("PDE"), QStringLiteral("Data emisji")},
                                   {QStringLiteral("PDW"), QStringLiteral("Data wykupu")}},
                                  interest, QStringLiteral("PWE"), m_publicDebt, m_amounts));
    m_pages->addTab(securities, QStringLiteral("Wyemitowane papiery wartościowe"));
    QList<DebtListSheet::Column> credits{{QStringLiteral("LP"), QStringLiteral("Lp.")},
                                         {QStringLiteral("KZN"), QStringLiteral("Wartość nominalna")},
                                         {QStringLiteral("KZW"), QStringLiteral("Waluta")},
                                         {QStringLiteral("KZO"), QStringLiteral("Oprocentowanie")}};
    // Only PRBZ has the interest-value column, placed before the two dates.
    if (m_publicDebt)
        credits.append({QStringLiteral("KZP"), QStringLiteral("Wartość oproc.")});
    credits.append({QStringLiteral("KDZ"), QStringLiteral("Data zaciągnięcia")});
    credits.append({QStringLiteral("KDS"), QStringLiteral("Data spłaty")});
    DebtListSheet *loans = addList(new DebtListSheet(DebtListSheet::Kind::Credits, *kz, credits, QString(),
                                                     QStringLiteral("KZW"), m_publicDebt, m_amounts));
    m_pages->addTab(loans, QStringLiteral("Kredyty zagraniczne"));

    setFieldChain(LiabilitiesChain(m_publicDebt));
    if (!m_publicDebt)
        enableMatrixNavigation();
    // A list sheet turned to starts at its first row, unless a row is being entered there or a
    // cell is left open (a refused value keeps the cursor): turning a sheet posts nothing.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        // The two lists sit on tabs 2 and 3, after the two matrices, hence the offset; with no
        // list there is nothing to do.
        DebtListSheet *l = list(page - 2);
        if (!l)
            return;
        TInpGrid *grid = l->grid();
        // The grid takes the focus even when the cursor is left where it was.
        grid->setFocus();
        // A negative column means there is no column to start in, and the cursor is then not
        // moved.
        const int column = grid->openColumn(0, 1);
        if (l->model()->rowCount() > 0 && column >= 0 && !l->table().isEditing() &&
            !grid->indexWidget(grid->currentIndex()))
            grid->setCurrentIndex(l->model()->index(0, column));
    });
}

void OpenInpZ2(bool preview)
{
    // Subtype 0, as for the other fixed forms opened without a plan entry choice.
    ShowFixedForm<TFrmInpZ2Zq>(QStringLiteral("Z"), preview, 0);
}

} // namespace pellar

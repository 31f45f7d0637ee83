/*
 * Builds the Rb-PDP (kind P) entry window as a bordered grid of labels and line edits, and guards
 * the tax forms by period. The constructor lays out a heading row, then one row per TaxIncomeRow
 * with its item, caption and three amount columns, each edit bound to its field of MemP2 through
 * addField and chained in tab order. Which rows appear and which field chain is used both follow
 * the 2003 layout flag read from the reporting year. OpenInpP2 shows the form only after
 * CheckTaxFormPeriod passes.
 */
#include "forms/plans/ui/InpPZq.h"

#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/dmSprawZq_PU.h"
#include "core/ui/InputControls.h"
#include "forms/plans/FieldChain.h"
#include "forms/plans/TaxForms.h"
#include "platform/base/Dialogs.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellar {

namespace {

// A bordered, word-wrapped label used for every heading, item and caption cell, and for the greyed
// blanks.
QLabel *cell(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignCenter)
{
    auto *l = new QLabel(text, parent);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(align);
    l->setWordWrap(true);
    l->setMargin(2);
    return l;
}

} // namespace

bool CheckTaxFormPeriod()
{
    // A due period returns true at once; otherwise the error box is shown and false tells the
    // caller not to open the form.
    if (IsTaxFormPeriod(currentReportContext().OKRES))
        return true;
    Message m;
    m.id = QStringLiteral("taxForm.period");
    m.kind = MessageKind::Error;
    m.title = kErrorCaption;
    m.text = kNotDueInPeriod;
    dialogs().show(m);
    return false;
}

TFrmInpP2Zq::TFrmInpP2Zq(QWidget *parent) : TFrmDebtInpZq(QStringLiteral("P"), true, parent)
{
    setObjectName(QStringLiteral("FrmInpP2Zq"));
    resize(900, 640);
    // Read once here; both the rows laid out and the field chain set at the end follow it.
    m_from2003 = IsLayoutFrom2003(currentReportContext().ROK);
    auto *outer = new QVBoxLayout(CentralPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(CentralPanel());
    panel->setObjectName(QStringLiteral("PanelFields"));
    auto *grid = new QGridLayout(panel);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    outer->addStretch();
    const QStringList headers = QStringList{QStringLiteral("Wyszczególnienie")} + TaxIncomeHeadings();
    // The first heading spans the item and caption columns, so the amount headings start at grid
    // column 2.
    grid->addWidget(cell(headers.at(0), panel), 0, 0, 1, 2);
    // headers.at(3) must exist: TaxIncomeHeadings has to give at least three column headings.
    for (int c = 1; c < 4; ++c) {
        QLabel *h = cell(headers.at(c), panel);
        h->setFixedWidth(130);
        grid->addWidget(h, 0, c + 1);
    }
    // The headings are shown even without a store; the rows need its table.
    if (!Store)
        return;
    MemTable &rows = static_cast<TdtmSprawZq_PU *>(Store)->MemP2();
    const QList<TaxIncomeRow> layout = TaxIncomeRows(m_from2003);
    int tab = 0;
    QLineEdit *previous = nullptr;
    for (int r = 0; r < layout.size(); ++r) {
        QLabel *item = cell(layout.at(r).item, panel);
        item->setFixedWidth(36);
        grid->addWidget(item, r + 1, 0);
        grid->addWidget(cell(layout.at(r).caption, panel, Qt::AlignLeft | Qt::AlignVCenter), r + 1, 1);
        for (int c = 0; c < 3; ++c) {
            const QString f = layout.at(r).fields.at(c);
            // An empty field name means the row takes no value in that column: a button-coloured
            // blank keeps the grid aligned.
            if (f.isEmpty()) {
                auto *none = cell(QString(), panel);
                none->setAutoFillBackground(true);
                none->setBackgroundRole(QPalette::Button);
                grid->addWidget(none, r + 1, c + 2);
                continue;
            }
            auto *e = new QLineEdit(panel);
            e->setObjectName(QStringLiteral("Ed_") + f);
            // The counter runs over all rows in row then column order and skips the blanks, so it
            // numbers only the edits.
            e->setProperty("tabOrder", tab++);
            grid->addWidget(e, r + 1, c + 2);
            addField(e, rows, f);
            // Each edit is chained after the one before, so Tab follows the same row and column
            // order.
            if (previous)
                QWidget::setTabOrder(previous, e);
            previous = e;
        }
    }
    // Only the caption column stretches; the amount headings keep their fixed width of 130.
    grid->setColumnStretch(1, 1);
    setFieldChain(TaxIncomeChain(m_from2003));
}

void TFrmInpP2Zq::FocusFirstField()
{
    QLineEdit *first = field(QStringLiteral("A1WP"));
    // A missing or read-only first field sends the focus to the verify button instead.
    if (first && !first->isReadOnly())
        first->setFocus(Qt::TabFocusReason);
    else
        BtnWeryfikuj()->setFocus();
}

void OpenInpP2(bool preview)
{
    if (!CheckTaxFormPeriod())
        return;
    ShowFixedForm<TFrmInpP2Zq>(QStringLiteral("P"), preview, 0);
}

} // namespace pellar

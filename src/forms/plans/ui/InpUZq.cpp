/*
 * Builds the lost-income (kind U) window as one tab per LostIncomeSheet, each a column of item
 * labels, amount edits and captions bound to MemU2. The sheets, the field chain and the columns to
 * clear all follow the 2003 layout flag read from the reporting year. The tab order runs across
 * all pages. A correction on the 2003 layout zeroes the columns that layout hides, after the base
 * correction has run.
 */
#include "forms/plans/ui/InpUZq.h"

#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq_PU.h"
#include "forms/plans/FieldChain.h"
#include "forms/plans/TaxForms.h"
#include "forms/plans/ui/InpPZq.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellar {

TFrmInpU2Zq::TFrmInpU2Zq(QWidget *parent) : TFrmDebtInpZq(QStringLiteral("U"), true, parent)
{
    setObjectName(QStringLiteral("FrmInpU2Zq"));
    resize(900, 600);
    m_from2003 = IsLayoutFrom2003(currentReportContext().ROK);
    auto *outer = new QVBoxLayout(CentralPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(CentralPanel());
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(m_pages);
    if (!Store)
        return;
    MemTable &rows = static_cast<TdtmSprawZq_PU *>(Store)->MemU2();
    QLineEdit *previous = nullptr;
    int tab = 0;
    // The tab counter and the previous edit span all pages, so Tab goes from one page's last field
    // to the next page's first.
    for (const LostIncomeSheet &sheet : LostIncomeSheets(m_from2003)) {
        auto *page = new QWidget(m_pages);
        auto *grid = new QGridLayout(page);
        grid->setSpacing(2);
        for (int i = 0; i < sheet.lines.size(); ++i) {
            const LostIncomeLine &l = sheet.lines.at(i);
            auto *item = new QLabel(l.item, page);
            item->setFrameStyle(QFrame::Box | QFrame::Plain);
            item->setAlignment(Qt::AlignCenter);
            item->setFixedWidth(40);
            grid->addWidget(item, i, 0);
            auto *e = new QLineEdit(page);
            // In the 2003 layout the object names carry an extra 1; the field bound below is
            // l.field either way.
            e->setObjectName((m_from2003 ? QStringLiteral("Ed_1") : QStringLiteral("Ed_")) + l.field);
            e->setProperty("tabOrder", tab++);
            e->setFixedWidth(130);
            grid->addWidget(e, i, 1);
            auto *caption = new QLabel(l.caption, page);
            caption->setWordWrap(true);
            grid->addWidget(caption, i, 2);
            addField(e, rows, l.field);
            if (previous)
                QWidget::setTabOrder(previous, e);
            previous = e;
        }
        grid->setColumnStretch(2, 1);
        // The stretch row below the last line keeps the lines packed at the top of the page.
        grid->setRowStretch(int(sheet.lines.size()), 1);
        m_pages->addTab(page, sheet.title);
    }
    setFieldChain(LostIncomeChain(m_from2003));
}

void TFrmInpU2Zq::FocusFirstField()
{
    // The first page is turned to before the focus is set, since a field on a hidden page cannot
    // take it.
    m_pages->setCurrentIndex(0);
    QLineEdit *first = field(QStringLiteral("G"));
    if (first && !first->isReadOnly())
        first->setFocus(Qt::TabFocusReason);
    else
        BtnWeryfikuj()->setFocus();
}

void TFrmInpU2Zq::BtnKorClick()
{
    // The base correction runs first; the hidden columns are cleared only afterwards, on the row
    // it leaves current.
    TFrmDebtInpZq::BtnKorClick();
    if (!m_from2003 || !Store || !IsCurrentReportOpen())
        return;
    // The correction copies columns this layout cannot show: they must not carry old amounts.
    MemTable &rows = static_cast<TdtmSprawZq_PU *>(Store)->MemU2();
    // An inactive, empty or read-only table has nothing to clear.
    if (!rows.isActive() || rows.isEmpty() || rows.isReadOnly())
        return;
    if (!rows.isEditing())
        rows.edit();
    for (const QString &f : LostIncomeHiddenFrom2003())
        rows.fieldByName(f).setValue(Money());
    // Posted at once, so the zeros stand without the operator touching any field.
    rows.post();
}

void OpenInpU2(bool preview)
{
    // The same period guard as the P form: outside a due period nothing opens.
    if (!CheckTaxFormPeriod())
        return;
    ShowFixedForm<TFrmInpU2Zq>(QStringLiteral("U"), preview, 0);
}

} // namespace pellar

#include "forms/plans/ui/DebtInpForm.h"

#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "core/ui/Adresat.h"
#include "core/ui/InputControls.h"
#include "forms/plans/DebtPrint.h"
#include "forms/plans/ui/DebtListSheet.h"
#include "forms/plans/ui/DebtMatrixWidget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace pellar {

TFrmDebtInpZq::TFrmDebtInpZq(const QString &kind, bool amounts, QWidget *parent)
    : TFrmInpZq(parent), m_amounts(amounts)
{
    Kind = kind;
    Store = CurrentReportStore();
    setObjectName(QStringLiteral("FrmInp") + kind);
    // The debt reports preview their printout first.
    if (IsFixedDebtKind(kind))
        btnView()->setText(QStringLiteral("Podgląd"));
}

QLineEdit *TFrmDebtInpZq::field(const QString &name) const
{
    return m_fields.value(name);
}

QLineEdit *TFrmDebtInpZq::addField(QLineEdit *edit, MemTable &table, const QString &field)
{
    m_links.insert(edit, addAmountField(edit, &table, field, m_amounts));
    edit->installEventFilter(this);
    // Pasted text that no key could have typed is refused as a whole, with a hint.
    connect(edit, &QLineEdit::inputRejected, this,
            [this] { EdBl()->setText(m_amounts ? kAmountRefused : kWholeZlotyHint); });
    m_fields.insert(field, edit);
    if (!m_tables.contains(&table))
        m_tables << &table;
    return edit;
}

DebtMatrixWidget *TFrmDebtInpZq::addMatrix(const DebtMatrix &m, MemTable &table, QWidget *parent)
{
    auto *w = new DebtMatrixWidget(m, parent);
    for (QLineEdit *e : w->editsInTabOrder())
        addField(e, table, e->objectName().mid(3));
    if (!m_matrices.isEmpty() && !m_matrices.last()->editsInTabOrder().isEmpty() &&
        !w->editsInTabOrder().isEmpty())
        QWidget::setTabOrder(m_matrices.last()->editsInTabOrder().last(), w->editsInTabOrder().first());
    m_matrices << w;
    return w;
}

void TFrmDebtInpZq::enableMatrixNavigation()
{
    QList<QWidget *> pages;
    QList<int> steps;
    for (DebtMatrixWidget *m : m_matrices) {
        pages << m->fieldsPage();
        steps << int(m->matrix().rows.size());
    }
    const ArrCtrls matrix = BuildFieldMatrix(pages, steps);
    keyHandler()->setMatrix(matrix, [this] {
        QWidget *focus = QApplication::focusWidget();
        for (int i = 0; i < m_matrices.size(); ++i)
            if (focus && focus->parentWidget() == m_matrices.at(i)->fieldsPage())
                return i + 1;
        return 1;
    });
}

QString TFrmDebtInpZq::groupCaption() const
{
    QString name;
    if (Store && Store->isPlanEntryOpen()) {
        MemTable &plan = Store->rxqrZqSprawPlan();
        if (plan.isActive() && !plan.isEmpty())
            name = plan.fieldByName(QStringLiteral("CZBNazwa")).asString();
    }
    return kGroupCaption + name;
}

void TFrmDebtInpZq::PostPending(bool keepCheck)
{
    for (MemTable *t : m_tables)
        PostTable(t, keepCheck);
    for (DebtListSheet *l : m_lists) {
        // A checked post goes the grid's way: its open cell taken first, a refused cell or row
        // kept (said) with the cursor in it, on its sheet brought forward.
        if (keepCheck && !l->grid()->postRow()) {
            BringForward(l);
            // The keys stay in a lookup the check dropped over the cell (its list a window of its own).
            bool inSheet = false;
            for (QWidget *w = QApplication::focusWidget(); w && !inSheet; w = w->parentWidget())
                inSheet = w == l;
            if (!inSheet)
                l->grid()->setFocus(Qt::OtherFocusReason);
            throw OperationAborted();
        }
        // A new row holding only what the list proposed is nothing typed: it goes, posted by no path.
        if (l->grid()->blankNewRow())
            l->table().cancel();
        PostTable(&l->table(), keepCheck);
        // Rows posted here (closing, saving, printing) are numbered as the grid numbers them.
        l->renumber();
    }
}

DebtListSheet *TFrmDebtInpZq::addList(DebtListSheet *sheet)
{
    if (m_lists.isEmpty() && m_pages)
        // Insert and delete of the navigator serve the list sheets only.
        connect(m_pages, &QTabWidget::currentChanged, this, [this] { UpdateButtons(); });
    m_lists << sheet;
    return sheet;
}

DebtListSheet *TFrmDebtInpZq::currentList() const
{
    return m_pages ? qobject_cast<DebtListSheet *>(m_pages->currentWidget()) : nullptr;
}

MemTable *TFrmDebtInpZq::NavigatorTable()
{
    if (DebtListSheet *l = currentList())
        return &l->table();
    return TFrmInpZq::NavigatorTable();
}

void TFrmDebtInpZq::NavigatorDelete(MemTable &)
{
    if (DebtListSheet *l = currentList())
        l->deleteRow();
}

void TFrmDebtInpZq::NavigatorPost()
{
    if (DebtListSheet *l = currentList())
        l->postRow();
    else
        TFrmInpZq::NavigatorPost();
}

QToolButton *TFrmDebtInpZq::navigatorDelete() const
{
    return DBNavigator1() ? DBNavigator1()->findChild<QToolButton *>(QStringLiteral("NavDelete")) : nullptr;
}

bool TFrmDebtInpZq::PrepareSave()
{
    for (MemTable *t : m_tables) {
        if (Header())
            StampReportRow(*t, *Header());
        ZeroEmptyFields(*t);
    }
    return true;
}

void TFrmDebtInpZq::RefreshView()
{
    // The error rows of the version shown explain its fields in the error line.
    if (TdtmInpZq *inp = dtmInpZq())
        inp->OpenErrors();
    TFrmInpZq::RefreshView();
    const bool editable = Editable && IsCurrentReportOpen();
    for (DebtListSheet *l : m_lists)
        l->setEditable(editable);
    if (m_showGroup && !m_matrices.isEmpty()) {
        QLabel *label = m_matrices.first()->descriptionLabel();
        label->setText(groupCaption());
        label->setVisible(true);
    }
}

void TFrmDebtInpZq::FocusFirstField()
{
    if (m_pages)
        m_pages->setCurrentIndex(0);
    QLineEdit *first = m_matrices.isEmpty() ? nullptr : m_matrices.first()->editsInTabOrder().value(0);
    if (first && !first->isReadOnly())
        first->setFocus();
}

void TFrmDebtInpZq::BtnViewClick()
{
    ChooseAddressee(true);
    TFrmInpZq::BtnViewClick();
}

void TFrmDebtInpZq::PreparePrintData()
{
    TemplateFile.clear();
    if (PrepareDebtPrint(frReport1(), Kind))
        TemplateFile =
            DebtTemplateFile(Kind, Header() && !Header()->isEmpty()
                                       ? Header()->fieldByName(QStringLiteral("ROK")).asString().right(2)
                                       : QString());
}

bool TFrmDebtInpZq::runFieldChain(QWidget *field, QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (m_chain.isEmpty() || (mods != Qt::NoModifier && mods != Qt::ControlModifier))
        return false;
    const FieldStep *step = FindFieldStep(m_chain, m_fields.key(qobject_cast<QLineEdit *>(field)), key->key(),
                                          mods == Qt::ControlModifier);
    if (!step)
        return false;
    if (step->page >= 0 && m_pages && step->page < m_pages->count())
        m_pages->setCurrentIndex(step->page);
    if (QLineEdit *to = this->field(step->to))
        to->setFocus(Qt::TabFocusReason);
    else if (DebtListSheet *l = step->page >= 0 ? qobject_cast<DebtListSheet *>(m_pages->widget(step->page)) : nullptr)
        l->grid()->setFocus(Qt::TabFocusReason);
    return true;
}

bool TFrmDebtInpZq::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && IsReportField(watched) &&
        runFieldChain(static_cast<QWidget *>(watched), static_cast<QKeyEvent *>(event)))
        return true;
    // Esc takes back what was typed into the field since it was entered; it never closes the form.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && m_links.value(edit)) {
            m_links.value(edit)->refresh();
            edit->selectAll();
            return true;
        }
    }
    // A field reached by keys is overwritten by what is typed next, as after Tab.
    if (event->type() == QEvent::FocusIn && IsReportField(watched))
        watched->setProperty("overwrite",
                             static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason);
    else if (event->type() == QEvent::MouseButtonPress)
        watched->setProperty("overwrite", false);
    if (event->type() == QEvent::KeyPress && IsReportField(watched) &&
        watched->property("overwrite").toBool()) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (edit && !text.isEmpty() && text.at(0).isPrint())
            edit->selectAll();
        if (!text.isEmpty() || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Left ||
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Right)
            watched->setProperty("overwrite", false);
    }
    return TFrmInpZq::eventFilter(watched, event);
}

} // namespace pellar

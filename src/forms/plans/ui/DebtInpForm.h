#pragma once

// The frame the fixed-field debt forms share on top of the base report form: matrices of "Ed_"
// fields built from their tables, the list sheets, empty amounts saved as 0, whole-złoty hints,
// the group name of the public-debt reports and their printout.

#include "core/ReportOpen.h"
#include "core/ui/FrmInpZq.h"
#include "core/ui/InputControls.h"
#include "forms/plans/DebtMatrix.h"
#include "forms/plans/FieldChain.h"

#include <QHash>

class QTabWidget;
class QToolButton;

namespace pellar {

class DebtListSheet;
class DebtMatrixWidget;

inline const QString kAmountRefused =
    QStringLiteral("Niepoprawna kwota: dozwolone są cyfry, znak minus i najwyżej dwie cyfry po przecinku.");
inline const QString kGroupCaption = QStringLiteral("Grupa jednostek: ");

class TFrmDebtInpZq : public TFrmInpZq
{
    Q_OBJECT
public:
    TFrmDebtInpZq(const QString &kind, bool amounts, QWidget *parent = nullptr);

    QTabWidget *PCtrl() const { return m_pages; }
    DebtMatrixWidget *matrix(int index) const { return m_matrices.value(index); }
    QLineEdit *field(const QString &name) const;
    DebtListSheet *list(int index) const { return m_lists.value(index); }
    /// "Grupa jednostek: " and the group name of the open plan entry (public-debt forms).
    QString groupCaption() const;

    void PostPending(bool keepCheck) override;
    MemTable *NavigatorTable() override;
    bool NavigatorAddsRows() const override { return currentList() != nullptr; }
    void NavigatorDelete(MemTable &table) override;
    void NavigatorPost() override;
    /// The list sheet shown, null on the fixed sheets.
    DebtListSheet *currentList() const;
    QToolButton *navigatorDelete() const;
    bool PrepareSave() override;
    void RefreshView() override;
    void FocusFirstField() override;
    void PreparePrintData() override;
    void BtnViewClick() override;

protected:
    DebtMatrixWidget *addMatrix(const DebtMatrix &m, MemTable &table, QWidget *parent);
    /// One "Ed_" field of a fixed layout bound to a field of the report's one-row table.
    QLineEdit *addField(QLineEdit *edit, MemTable &table, const QString &field);
    /// A list sheet; on its page the navigator acts on the list and offers deleting its rows.
    DebtListSheet *addList(DebtListSheet *sheet);
    /// Arrow keys between the fields (Rb-Z, Rb-N): steps per matrix.
    void enableMatrixNavigation();
    /// The form's key chain (page turns, moves of its own); run before the shared field keys.
    void setFieldChain(FieldChain chain) { m_chain = std::move(chain); }
    const FieldChain &fieldChain() const { return m_chain; }
    void showGroupName(bool on) { m_showGroup = on; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    QTabWidget *m_pages = nullptr;
    bool m_amounts;

private:
    QList<DebtMatrixWidget *> m_matrices;
    QList<MemTable *> m_tables;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QLineEdit *, FieldLink *> m_links;
    QList<DebtListSheet *> m_lists;
    bool m_showGroup = false;
    FieldChain m_chain;
    /// Runs the chain's step for a key in a field; true when the key was used.
    bool runFieldChain(QWidget *field, QKeyEvent *key);
};

/// Opens a report of the kind and shows the form on it modally (preview: read-only, nothing saved).
template <class Form> void ShowFixedForm(const QString &kind, bool preview, int subtype)
{
    OpenReportForm(kind, preview, subtype, [preview](bool) {
        Form form;
        form.Preview = preview;
        form.exec();
    });
}

} // namespace pellar

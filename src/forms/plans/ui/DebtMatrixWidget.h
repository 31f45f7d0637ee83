#pragma once

// The matrix of "Ed_" amount fields of a debt report drawn from its table: a fixed column of row
// captions, a horizontally scrolling area with the multi-level column header and the fields,
// tab order down each column.

#include "forms/plans/DebtMatrix.h"

#include <QHash>
#include <QLineEdit>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace pellar {

class DebtMatrixWidget : public QWidget
{
    Q_OBJECT
public:
    DebtMatrixWidget(const DebtMatrix &matrix, QWidget *parent = nullptr);

    const DebtMatrix &matrix() const { return m_matrix; }
    /// The container whose direct children are the "Ed_" fields (the page of the field matrix).
    QWidget *fieldsPage() const { return m_fields; }
    QLineEdit *edit(const QString &field) const { return m_edits.value(field); }
    /// The fields by tab order.
    QList<QLineEdit *> editsInTabOrder() const { return m_ordered; }
    /// A framed line above the row captions (the group name of the public-debt forms).
    QLabel *descriptionLabel() const { return m_description; }

private:
    DebtMatrix m_matrix;
    QWidget *m_fields = nullptr;
    QLabel *m_description = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    QList<QLineEdit *> m_ordered;
};

} // namespace pellar

#pragma once

// The keys of report fields and grid cells: what a key may type, Enter and the arrows between
// the "Ed_" fields of a fixed-field form.

#include "core/FieldNavigation.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QTableView;
class QWidget;

namespace pellar {

/// True when a widget is one of the report fields of a fixed-field form.
bool IsReportField(const QObject *widget);

/// The key filter of a fixed-field form's "Ed_" fields: true when the key was used up (refused,
/// or replaced by the decimal separator).
bool FormKeyFilter(QWidget *form, QKeyEvent *event, bool amounts);
/// The grid property naming the paragraphs a grid takes: "D" income, "W" expenditure.
inline constexpr const char *kParagraphKindProperty = "paragraphKind";
/// The key filter of a report grid: only while the current header is open. True when used up.
/// A fourth digit is checked against the dictionary of the grid's paragraph kind.
bool GridKeyFilter(QTableView *grid, QKeyEvent *event, bool amounts);
/// Enter in an "Ed_" field moves on in tab order; at the last field the last-field notice.
bool EnterToNextField(QWidget *form, QWidget *lastField, QKeyEvent *event);
/// Arrow keys between "Ed_" fields by the form's field matrix; true when used up.
bool NavigateFieldMatrix(QWidget *form, QKeyEvent *event, const ArrCtrls &matrix, int page);
/// The matrix of pages whose containers hold "Ed_" fields with a "tabOrder" property (their
/// order of creation when none); steps[p - 1] is the step of page p.
ArrCtrls BuildFieldMatrix(const QList<QWidget *> &pages, const QList<int> &steps);
/// The tab order NavigateFieldMatrix reads from a field.
int FieldTabOrder(const QWidget *field);

/// Installs FormKeyFilter, EnterToNextField and (when a matrix is given) NavigateFieldMatrix on
/// every "Ed_" field of the form.
class FieldKeyHandler : public QObject
{
    Q_OBJECT
public:
    FieldKeyHandler(QWidget *form, bool amounts);
    void setLastField(QWidget *last) { m_last = last; }
    void setMatrix(const ArrCtrls &matrix, std::function<int()> currentPage);
    void watch(QWidget *field);
    void watchAll();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *m_form;
    QPointer<QWidget> m_last;
    bool m_amounts;
    ArrCtrls m_matrix;
    std::function<int()> m_page;
};

} // namespace pellar

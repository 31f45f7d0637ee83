#pragma once

// The four financial-plan forms Rb-30 to Rb-33 as data: their sheets, section codes, fixed rows
// with captions, totals formulas, column captions and Enter chains. One frame shows any of them.

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar {

/// One fixed row of a sheet: section code, row code ("" for a control row, whose PAR holds the
/// control number) and the caption shown on sheets with captions.
struct RbFixedRow
{
    QString kod;
    QString par; ///< empty: the control row "H" or "N"
    QString caption;
    bool isControl() const { return par.isEmpty(); }
};

/// One term of a total: the sum of the sheet's detail rows, or one fixed row (located by KOD and
/// PAR; PAR empty locates by KOD alone), with its sign.
struct RbTerm
{
    QString kod; ///< empty: the detail rows of the formula's sheet
    QString par;
    int sign = 1;
};

/// target := sum of terms. The target is located by KOD (and PAR when given).
struct RbFormula
{
    QString sheet; ///< the sheet the formula belongs to ("A", "B", "C", "E")
    QString kod;
    QString par;
    QList<RbTerm> terms;
    bool q4Only = false;  ///< computed only in period "4" (Rb-31 sheet C)
    bool control = false; ///< the control row: also gets the control number
};

struct RbSheet
{
    QString name;    ///< "A", "B", "C", "D1", "D2", "D", "E", "F"
    QString caption; ///< "A. Przychody"
    QString hint;
    QString detailCode; ///< "G" / "M" for the sections with paragraphs, else empty
    bool expenditure = false;
    QList<RbFixedRow> rows;
    QStringList amountCaptions; ///< captions of R1, R4 (and R5 when three)
    bool sortedDetail = true;   ///< the detail rows ordered by paragraph (Rb-31 B: entry order)
    bool editableOnlyQ4 = false;
    bool zeroedOutsideQ4 = false;
    /// Rows whose plan column R1 may not be typed (Rb-30 D.1: codes beginning with "3").
    QString r1ReadOnlyPrefix;

    bool hasDetail() const { return !detailCode.isEmpty(); }
    /// The table of the fixed rows: "TblA1" for a section, "Tbl" + name for a sheet.
    QString fixedTableName() const
    {
        return hasDetail() ? QStringLiteral("Tbl%1%2").arg(name).arg(1) : QStringLiteral("Tbl") + name;
    }
    QString detailTableName() const { return QStringLiteral("Tbl") + name; }
    /// Grid row (from 1) of the control row, 0 when the sheet has none.
    int controlGridRow() const;
};

/// Enter in the last amount of a row of a plan's fixed grid that goes on elsewhere, kept as data
/// as the fixed-field forms keep their key chains (FieldChain).
struct GridEnterStep
{
    QString grid;  ///< the grid the key is pressed in ("GridA1", "GridC")
    int row = -1;  ///< its row (from 0); -1: its last row
    QString sheet; ///< the sheet brought forward
    QString to;    ///< what takes the keys: a grid ("GridD") or a field ("editH")
};

struct RbPlanMember
{
    QString kind;         ///< "RB30"
    QString symbolLabel;  ///< label before VAL1
    QString templateFile; ///< "zq_frSprRB30.frf"
    QString remarksHint;
    bool hasR5 = true; ///< Rb-32 neither loads, shows nor saves R5
    QList<RbSheet> sheets;
    QList<RbFormula> formulas;

    const RbSheet *sheet(const QString &name) const;
    /// Whether a row (code, row code) is one the form generates; detail codes take any PAR.
    bool generates(const QString &kod, const QString &par) const;
    /// The formulas of a sheet, in order.
    QList<RbFormula> formulasOf(const QString &sheetName) const;
    /// Enter past a fixed grid's rows: from the row before a section's control row to its control
    /// number, from a fixed grid's last row to the next sheet (from the last sheet to the first).
    QList<GridEnterStep> enterChain() const;
    /// Whether a fixed row is computed (drawn grey while automatic totals are on).
    bool isComputed(const QString &kod, const QString &par, const QString &okres) const;
};

/// The member of a kind ("RB30".."RB33"); nullptr for another kind.
const RbPlanMember *RbPlanMemberOf(const QString &kind);
bool IsPlanKind(const QString &kind);

} // namespace pellar

#pragma once

// The store of the income (D, "Rb-27S") and expenditure (W, "Rb-28S") reports: position rows
// and chapter sums in memory, the entered sums kept as STATUS "1" rows of the report table and
// the computed ones in the sum table.

#include "core/dmSprawZq.h"

namespace pellar {

class TdtmSprawZq_DW : public TdtmSprawZq
{
    Q_OBJECT
public:
    explicit TdtmSprawZq_DW(QObject *parent = nullptr);
    ~TdtmSprawZq_DW() override;

    bool HandlesKind(const QString &kind) const override;
    /// Fills the kind's position and sum tables; false for another kind or on a failure (reported).
    bool LoadReport(const QString &kind, int idSpraw) override;
    bool OpenChapters(const QString &kind) override;
    void DisableFamilyControls() override;
    void EnableFamilyControls() override;

    /// Income positions (SrcD2) and chapter sums (srcD2Sum, detail of MemD2 by DZIAL;ROZDZIAL).
    MemTable &MemD2() { return m_memD2; }
    MemTable &MemD2Sum() { return m_memD2Sum; }
    /// Expenditure positions (SrcW2) and chapter sums (SrcW2Sum).
    MemTable &MemW2() { return m_memW2; }
    MemTable &MemW2Sum() { return m_memW2Sum; }

    /// The duplicate-key answer of the position tables, by DuplicateMode (0 silent abort,
    /// 1 message and abort, 2 rename the paragraph and retry).
    MemTable::PostErrorAction MemD2PostError(MemTable &table, const MemTableError &error);
    MemTable::PostErrorAction MemW2PostError(MemTable &table, const MemTableError &error)
    {
        return MemD2PostError(table, error);
    }
    /// A new chapter-sum row: entered control number "0" and entered amounts 0.
    void MemD2SumAfterInsert(MemTable &sums);
    void MemW2SumAfterInsert(MemTable &sums) { MemD2SumAfterInsert(sums); }

    /// The paragraph a duplicate gets: "401" -> "401_1", "401_1" -> "401_2".
    static QString RenamedParagraph(const QString &paragraph);

protected:
    bool SaveReportRows(const SaveTarget &target) override;

private:
    struct Kind
    {
        MemTable *positions = nullptr;
        MemTable *sums = nullptr;
        QStringList amounts;  // entered amounts, in the table's order
        QString table;        // ZqD2 / ZqW2
        QString sumTable;     // ZqD2SUM / ZqW2SUM
        QString insertSql;    // one position or entered-sum row
        QString sumInsertSql; // one computed-sum row
    };
    const Kind *kindOf(const QString &kind) const;
    /// False when a row read was left out.
    bool load(const Kind &k, int idSpraw);
    void save(const Kind &k, const SaveTarget &target);

    MemTable m_memD2;
    MemTable m_memD2Sum;
    MemTable m_memW2;
    MemTable m_memW2Sum;
    Kind m_income;
    Kind m_expenditure;
};

/// Shared access to the one income and expenditure store; acquiring makes it CurrentReportStore.
bool AcquireStoreDW();
bool ReleaseStoreDW();
TdtmSprawZq_DW *StoreDW();

} // namespace pellar

#pragma once

// The common ground of the family stores whose rows go through the base store's row routines
// (Rb-Z and Rb-N, the Rb plans, the public-debt pair, Rb-PDP and lost income, balance sheets):
// each kind is a list of memory tables, loaded and saved one after the other, each step only
// when the one before it succeeded.

#include "core/dmSprawZq.h"
#include "core/uSQLdmSprawZq.h"

#include <QList>
#include <QMap>

#include <memory>
#include <vector>

namespace pellar {

class TdtmSprawZqRows : public TdtmSprawZq
{
    Q_OBJECT
public:
    explicit TdtmSprawZqRows(QObject *parent = nullptr);
    ~TdtmSprawZqRows() override;

    bool HandlesKind(const QString &kind) const override { return m_steps.contains(kind); }
    /// Loads the kind's tables in order; false for another kind or when a step fails.
    bool LoadReport(const QString &kind, int idSpraw) override;
    void DisableFamilyControls() override;
    void EnableFamilyControls() override;

    /// A memory table of the store by name ("MemZ2"); throws MemTableError when there is none.
    MemTable &memTable(const QString &name);

protected:
    struct Step
    {
        MemTable *table = nullptr;
        const sqlspraw::RowTableDef *def = nullptr;
        bool manyRows = false;
    };
    /// Creates the memory table of a database table with its unique indexes (name, fields; the
    /// first is the current one) and registers its data source.
    MemTable &addTable(const QString &name, const QString &source, const sqlspraw::RowTableDef &def,
                       bool swapUnitKeys = false,
                       const QList<std::pair<QString, QString>> &uniqueIndexes = {});
    void addStep(const QString &kind, MemTable &table, const sqlspraw::RowTableDef &def, bool manyRows);
    /// Tables left out of DisableFamilyControls / EnableFamilyControls.
    void excludeFromControls(MemTable &table);

    bool SaveReportRows(const SaveTarget &target) override;
    /// A row table's save writes UWAGI and the kind's columns from memory; the leading columns
    /// come from the header and the unit, and the plan entry's columns from the plan entry.
    bool comparesField(const MemTable &table, const FieldDef &field) const override;
    /// Whether the load switches DuplicateMode to 2 and back to 1 (all but the balance sheets).
    virtual bool managesDuplicates() const { return true; }
    /// The final flag the rows are written with (the balance sheets always write not final).
    virtual bool rowsFinal(bool final) const { return final; }
    /// What follows the rows of a kind (the remarks of a balance sheet).
    virtual bool loadExtra(const QString &kind, int idSpraw)
    {
        Q_UNUSED(kind);
        Q_UNUSED(idSpraw);
        return true;
    }
    /// The tables loadExtra fills and saveExtra writes.
    virtual QList<MemTable *> extraTables(const QString &kind)
    {
        Q_UNUSED(kind);
        return {};
    }
    virtual bool saveExtra(const SaveTarget &target)
    {
        Q_UNUSED(target);
        return true;
    }

private:
    std::vector<std::unique_ptr<MemTable>> m_tables;
    QMap<QString, QList<Step>> m_steps;
    QList<MemTable *> m_uncontrolled;
};

} // namespace pellar

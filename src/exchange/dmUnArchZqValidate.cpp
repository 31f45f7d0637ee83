// "Przelicz błędy w buforze": the checking rules run over the staged reports of the buffer.

#include "core/DataModule1Zq.h"
#include "core/ReportContext.h"
#include "core/ReportServices.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

namespace pellar {

namespace {

// The classification the rules read, with its columns: the buffer's own copy was filled from the
// installation's seed once, so before every check it takes the main data's, as the forms and the
// buffer tests judge by.
const struct
{
    const char *table, *columns;
} kClassification[] = {
    {"S_DZIAL", "DZIAL, HISTORIA, NAZWA, DPOCZ, DKON"},
    {"S_ROZDZ", "DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON"},
    {"S_PARD", "PAR, HIST, NAZWA, GPW, ZAWSZEGPW, DPOCZ, DKON, ID_GrpPar"},
    {"S_PARW", "PAR, HIST, GRUPA, NAZWA, GPW, ZAWSZEGPW, DPOCZ, DKON, ID_GrpPar"},
    {"S_PARD4", "PAR4, NAZWA"},
    {"S_PARW4", "PAR4, NAZWA"},
};

void copyMainClassification(const QSqlDatabase &main, const QSqlDatabase &buffer)
{
    if (main.connectionName() == buffer.connectionName())
        return;
    Transaction t(buffer);
    for (const auto &dictionary : kClassification) {
        const QString table = QString::fromLatin1(dictionary.table);
        const QStringList columns = QString::fromLatin1(dictionary.columns).split(QStringLiteral(", "));
        QStringList params;
        for (const QString &c : columns)
            params << QLatin1Char(':') + c;
        SqlQuery(buffer, QStringLiteral("DELETE FROM ") + table).exec();
        SqlQuery read(main, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table));
        SqlQuery write(buffer, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        read.exec();
        while (read.next()) {
            for (const QString &c : columns)
                write.setParam(c, read.value(c));
            write.exec();
        }
    }
    t.commit();
}

} // namespace

int TdtmUnArchZq::ValidateStagedReports(const QString &scriptPath)
{
    if (!CreateValidationModule())
        return 0;
    TDataModule1Zq *v = DataModule1Zq();
    // The module is shared with the report forms: whatever they had bound comes back.
    static const QStringList sources = {"D2", "W2", "F2", "N2", "P2", "U2", "Z2", "PRBN", "PRBZ", "PRBZF", "BILJ"};
    struct Restore
    {
        TDataModule1Zq *v;
        QString connection;
        ProgressSink *kept;
        QHash<QString, MemTable *> bound;
        ~Restore()
        {
            v->setReportConnection(connection);
            v->ProgressBar = kept;
            for (auto it = bound.cbegin(); it != bound.cend(); ++it)
                v->setDataSource(it.key(), it.value());
            FreeValidationModule();
        }
    } restore{v, v->reportConnection(), v->ProgressBar, {}};
    for (const QString &s : sources)
        restore.bound.insert(s, v->dataSource(s));
    v->setReportConnection(m_buffer.connectionName());
    v->ProgressBar = progress;

    // A report received with its errors keeps them.
    SqlQuery headers(m_buffer, QStringLiteral("SELECT IDSPRAW, TYPSPR, ROK, OKRES, ID_Zq, ID_Wom FROM ZqSPRAWOZD s "
                                              "WHERE NOT EXISTS (SELECT 1 FROM ZqBLEDY b WHERE b.IDSPRAW = s.IDSPRAW) "
                                              "ORDER BY IDSPRAW"));
    struct Header
    {
        int id, idZq, idWom;
        QString kind, rok, okres;
    };
    QList<Header> list;
    try {
        headers.exec();
        while (headers.next())
            list << Header{headers.integer(QStringLiteral("IDSPRAW")), headers.integer(QStringLiteral("ID_Zq")),
                           headers.integer(QStringLiteral("ID_Wom")), headers.string(QStringLiteral("TYPSPR")).trimmed(),
                           headers.string(QStringLiteral("ROK")), headers.string(QStringLiteral("OKRES"))};
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("import.validate"));
        return 0;
    }
    try {
        if (!list.isEmpty())
            copyMainClassification(m_main, m_buffer);
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("import.validate"));
        return 0;
    }
    const QString unitType = m_place.typWom.isEmpty() ? currentReportContext().TYPWom : m_place.typWom;
    int checked = 0;
    for (const Header &h : list) {
        v->ReportYear = h.rok;
        v->ReportPeriod = h.okres;
        try {
            v->BindStoredRows(h.kind, h.id);
            // the debt liabilities rules read the joined E and F parts under both names
            if (h.kind.toUpper() == QLatin1String("PRBZ"))
                v->setDataSource(QStringLiteral("PRBZF"), v->dataSource(QStringLiteral("PRBZ")));
            // a unit the file did not identify is checked as the current one
            v->ValidateReport(h.id, h.kind, h.idZq > 0 ? h.idZq : 0, h.idWom > 0 ? h.idWom : 0, scriptPath,
                              QStringLiteral("Wom"), unitType);
            ++checked;
        } catch (const DatabaseError &) {
            // one report that cannot be checked leaves the others to be checked
        } catch (const RuleScriptFileError &e) {
            showError(e.text(), QStringLiteral("import.validate"));
            break;
        }
    }
    return checked;
}

} // namespace pellar

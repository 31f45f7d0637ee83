#pragma once

// The export fixture with a second database on the same back end as the import's buffer, the
// periods of January and of the first quarter of 2004 opened, and archives made by the export.

#include "exchange/dmArchZq.h"
#include "exchange/dmUnArchZq.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/ExchangeIo.h"
#include "platform/exchange/DbfReader.h"
#include "platform/exchange/DbfWriter.h"
#include "shell/FolderHelpers.h"

#include <QFile>
#include <QtEndian>

#include <functional>
#include <tuple>

namespace pellar::test {

class ImportTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        if (!m_ready)
            return;
        m_ready = false;
        QString why;
        m_bufferDatabase = TestDatabase::create(backend(), dataDir(), &why);
        ASSERT_TRUE(m_bufferDatabase) << why.toStdString();
        m_buffer = m_bufferDatabase->open(QStringLiteral("IMPORT_BUFFER"));
        openPeriods(db());
        exec("insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', 'Uprawnienia', 'Wczytywanie danych', 'Tak')");
        // Report rows carry the REGON numbers of their unit, as the forms write them.
        for (const char *table : {"ZqD2", "ZqRB50", "ZqPRBN", "ZqPRBZE", "ZqBILJ", "ZqUWAGI"})
            for (const char *unit : {"1, '00012'", "2, '00001'"})
                exec(QStringLiteral("update %1 set REGON_2 = %2 where ID_Zq = %3")
                         .arg(QLatin1String(table), QString::fromLatin1(unit).section(", ", 1),
                              QString::fromLatin1(unit).section(", ", 0, 0)));
        QDir().mkpath(inbox());
        m_ready = true;
    }

    void TearDown() override
    {
        m_module.reset();
        m_buffer = QSqlDatabase();
        m_bufferDatabase.reset();
        ExchangeTest::TearDown();
    }

    static void openPeriods(const QSqlDatabase &on)
    {
        execSql(on, "insert into OKRESD (ROK, OKRES, OKRES2, DPOCZ, DKON) values ('04', '1', -200, '2004-01-01', "
                    "'2004-01-31')");
        execSql(on, "insert into OKRESD (ROK, OKRES, OKRES2, DPOCZ, DKON) values ('04', '1', 0, '2004-01-01', "
                    "'2004-03-31')");
    }

    QString inbox() const { return m_dir.filePath(QStringLiteral("inbox")); }
    QString copies() const { return m_dir.filePath(QStringLiteral("prog/ArchZIP")); }

    /// The archive of the kind as the export delivers it to a folder; its file name.
    QString exportArchive(ArchiveKind kind)
    {
        std::unique_ptr<TdtmArchZq> exporter = isDebtKind(kind)
                                                   ? std::make_unique<TdtmArch_ZNZq>(db(), testPlace(), QStringLiteral("351556080"))
                                                   : std::make_unique<TdtmArchZq>(db(), testPlace(), QStringLiteral("351556080"));
        exporter->setFolders(appConfig().PathTemp, appConfig().PathArch);
        QString name;
        const DispatchResult r = exporter->Dispatch(DispatchMode::All, kind, 0, 0, [&](const DispatchFiles &files) {
            name = files.archiveName;
            if (!files.archivePath.isEmpty())
                return TdtmArchZq::CopyExportFile(files.archivePath, inbox());
            for (const QString &f : files.dbfFiles)
                if (!TdtmArchZq::CopyExportFile(f, inbox()))
                    return false;
            return true;
        });
        EXPECT_TRUE(r.ok);
        return name;
    }

    /// Unpacks the archive of the inbox, lets change have its folder, and packs it again under
    /// its name and password.
    bool changeArchive(const QString &name, const std::function<void(const QString &folder)> &change)
    {
        const QString zip = QDir(inbox()).filePath(name);
        const QString folder = m_dir.filePath(QStringLiteral("changed"));
        QDir(folder).removeRecursively();
        if (runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("-P"), ArchivePassword(zip), zip, QStringLiteral("-d"), folder}) != 0)
            return false;
        change(folder);
        QStringList files;
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            files << QDir(folder).filePath(f);
        QFile::remove(zip);
        QString error;
        return PackFiles(files, zip, ArchivePassword(zip), &error);
    }

    /// The bytes of a table, changed in place.
    static void changeBytes(const QString &path, const std::function<void(QByteArray &)> &change)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    /// The record count a table's header declares, set to count.
    static void setRecordCount(QByteArray &bytes, quint32 count) { qToLittleEndian<quint32>(count, bytes.data() + 4); }

    /// Where the record of a table whose column has the text starts in its bytes, and where
    /// another column of it starts (-1 when there is none).
    static std::pair<qint64, qint64> recordWhere(const QString &path, const QList<std::pair<QString, QString>> &match,
                                                 const QString &column = {})
    {
        DbfReader reader;
        QList<DbfRecord> records;
        if (!reader.open(path) || !reader.readAll(records, true))
            return {-1, -1};
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray head = f.read(12);
        const int headerLength = qFromLittleEndian<quint16>(head.constData() + 8);
        const int recordLength = qFromLittleEndian<quint16>(head.constData() + 10);
        qint64 offset = 1;
        qint64 columnAt = -1;
        for (int i = 0; i < reader.layout().size(); ++i) {
            if (reader.layout().at(i).name == dbfFieldName(column))
                columnAt = offset;
            offset += reader.layout().at(i).length;
        }
        for (int r = 0; r < records.size(); ++r) {
            bool all = true;
            for (const auto &[name, text] : match) {
                const QVariant v = records[r].values.value(reader.fieldIndex(name));
                const QString value = v.userType() == qMetaTypeId<DbfDecimal>() ? v.value<DbfDecimal>().toString()
                                                                                 : v.toString();
                all = all && value == text;
            }
            if (all) {
                const qint64 start = headerLength + qint64(r) * recordLength;
                return {start, columnAt < 0 ? -1 : start + columnAt};
            }
        }
        return {-1, -1};
    }

    TdtmUnArchZq &module()
    {
        if (!m_module) {
            m_module = std::make_unique<TdtmUnArchZq>(db(), m_buffer, testPlace());
            m_module->setFolders(appConfig().PathTemp, copies());
            m_module->passwordCheck = [] { return true; };
        }
        return *m_module;
    }

    /// Unpacks and stages an archive of the inbox; false when a step refused it.
    bool stageArchive(const QString &name)
    {
        module().Recognize(name);
        if (!module().UnpackArchive(inbox(), name))
            return false;
        return module().StageArchive(module().UnpackedListFile());
    }

    /// A control-data table of rows for the fixture's commune: (WK, KWOTA1, ZRODLO) each, the other
    /// codes those of the commune's units; source widened to sourceWidth characters.
    static bool writeControlData(const QString &path, const QList<std::tuple<QString, QString, QString>> &rows,
                                 int sourceWidth = 20)
    {
        const DbfLayout layout = {DbfField::character("WK", 2),       DbfField::character("PK", 2),
                                  DbfField::character("GK", 2),       DbfField::character("GT", 1),
                                  DbfField::character("PT", 1),       DbfField::numeric("ID_Zq", 10),
                                  DbfField::character("ROK", 2),      DbfField::character("KWARTAL", 1),
                                  DbfField::character("REGON", 9),    DbfField::character("REGON_2", 5),
                                  DbfField::character("DZIAL", 3),    DbfField::character("ROZDZIAL", 5),
                                  DbfField::character("PAR", 7),      DbfField::character("TYPSPR", 4),
                                  DbfField::numeric("KWOTA1", 15, 2), DbfField::numeric("KWOTA2", 15, 2),
                                  DbfField::numeric("KWOTA3", 15, 2), DbfField::numeric("KWOTA4", 15, 2),
                                  DbfField::character("ZRODLO", sourceWidth)};
        QList<QVariantList> records;
        for (const auto &[wk, kwota, source] : rows)
            records << QVariantList{wk,    "01",  "02",    "2",  "1",  1,      "04",   "A",    "123456789", "00012",
                                    "801", "80101", "0690", "D", kwota, "0.10", "0.20", "0", source};
        QString error;
        return writeDbfTable(path, layout, records, &error);
    }

    QString bufferText(const QString &sql) const
    {
        SqlQuery q(m_buffer, sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    int bufferInt(const QString &sql) const { return bufferText(sql).toInt(); }

    std::unique_ptr<TestDatabase> m_bufferDatabase;
    QSqlDatabase m_buffer;
    std::unique_ptr<TdtmUnArchZq> m_module;
};

} // namespace pellar::test

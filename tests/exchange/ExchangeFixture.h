/*
 * Shared fixture for exchange tests. ExchangeTest points the app configuration at a temporary
 * folder and then seeds each back end's database. Helpers let tests inspect the results: SQL
 * lookups, dBASE files parsed by an external Python reader, zip entry lists, captured progress
 * windows and mail delivered to a local SMTP sink. External tools go through runTool, which merges
 * their output and reports a timeout or crash as -1. Tests can rely on the seeded rows and the
 * active "ADM" user only when SetUp ends with m_ready true.
 */
#pragma once

// A database on each back end with a commune's period "04"/"A" (January 2004): two budget units,
// approved and open reports of several kinds, travelling and local error rows, the mail
// settings, and an operator "ADM" who may dispatch. Folders live in a temporary folder.

#include "core/StampCod.h"
#include "exchange/ExchangeNames.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/MailPasswordStore.h"
#include "shell/UserRights.h"
#include "support/TestComputer.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellar::test {

// Commune id shared by testPlace and by every seeded ID_Wom/IDWOM column, so lookups by place find
// the seed.
inline constexpr int kWom = 1219053;

// Stands in for the program's progress windows: records each one's title and where its bar ended.
class ScopedProgressWindows
{
public:
    struct Window
    {
        QString title;
        // Sum of every step amount reported to this window; the start total is not kept.
        int position = 0;
    };
    // Each progress window the code under test opens becomes a Sink that appends to m_windows. The
    // destructor installs an empty maker, so this object must outlive every Sink it made, since
    // each Sink holds a reference into it.
    ScopedProgressWindows()
    {
        setProgressWindowMaker([this] { return std::make_unique<Sink>(m_windows); });
    }
    ~ScopedProgressWindows() { setProgressWindowMaker({}); }
    // Copying is deleted because the installed maker captures this; a copy would not receive any
    // windows.
    ScopedProgressWindows(const ScopedProgressWindows &) = delete;
    ScopedProgressWindows &operator=(const ScopedProgressWindows &) = delete;

    const QList<Window> &windows() const { return m_windows; }
    QStringList titles() const
    {
        QStringList t;
        for (const Window &w : m_windows)
            t << w.title;
        return t;
    }

private:
    class Sink : public ProgressSink
    {
    public:
        explicit Sink(QList<Window> &windows) : m_windows(windows) {}
        // Appends a new entry and points m_index at it, so later steps add to the most recently
        // started window. A repeated title gives a second entry.
        void start(const QString &title, int) override
        {
            m_windows.append({title, 0});
            m_index = int(m_windows.size()) - 1;
        }
        // step must follow start, since m_index stays -1 until start is called.
        void step(int by) override { m_windows[m_index].position += by; }
        void finish() override {}

    private:
        QList<Window> &m_windows;
        int m_index = -1;
    };
    QList<Window> m_windows;
};

// Archive place matching the seed: year "04", period "A", OKRES2 0, and the same WK/PK/GK/GT codes
// as the PARAMS row.
inline ArchivePlace testPlace()
{
    ArchivePlace p;
    p.rok = QStringLiteral("04");
    p.okres = QStringLiteral("A");
    p.okres2 = 0;
    p.idWom = kWom;
    p.typWom = QStringLiteral("G");
    p.wk = QStringLiteral("02");
    p.pk = QStringLiteral("01");
    p.gk = QStringLiteral("02");
    p.gt = QStringLiteral("2");
    p.pt = QStringLiteral("1");
    return p;
}

inline QString sqlText(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    SqlQuery q(mainDatabase(), sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

inline int sqlInt(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    return sqlText(sql, params).toInt();
}

/// Runs a program with stdin closed; the exit code, or -1 when it did not run.
inline int runTool(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    // Merged channels put stdout and stderr into the one text that out receives.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Closing the write channel gives the child end-of-file on stdin, so a tool that reads input
    // does not wait forever.
    p.closeWriteChannel();
    // After a 60-second timeout the result is -1 and out is left untouched.
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    // A crash reports -1 even though out has already been filled.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

/// Every record of a dBASE file as Debian's python3-dbfread reads it: a list of objects whose
/// values are text (numbers as exact decimal text, dates ISO).
inline QJsonArray dbfreadRecords(const QString &path)
{
    // The custom parser strips spaces and NULs from numeric fields and makes a Decimal, with blank
    // giving None, so numbers keep their exact text. Strict cp1250 decoding makes any undecodable
    // byte fail the run. Dates become ISO text, logicals 'T'/'F', everything else str. The script
    // prints fields and rows as one JSON object.
    const QString script = QStringLiteral(
        "import sys, json, dbfread, decimal, datetime\n"
        "class P(dbfread.FieldParser):\n"
        "    def parseN(self, field, data):\n"
        "        d = data.strip(b' \\x00')\n"
        "        return decimal.Decimal(d.decode()) if d else None\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict', parserclass=P)\n"
        "def conv(v):\n"
        "    if v is None: return None\n"
        "    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()\n"
        "    if isinstance(v, bool): return 'T' if v else 'F'\n"
        "    return str(v)\n"
        "rows = [ {k: conv(v) for k, v in r.items()} for r in t ]\n"
        "print(json.dumps({'fields': t.field_names, 'rows': rows}))\n");
    QString out;
    const int rc = runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &out);
    // A non-zero exit adds a non-fatal failure carrying the tool's output and returns an empty
    // array, so the test goes on but fails.
    if (rc != 0) {
        ADD_FAILURE() << "dbfread failed on " << path.toStdString() << ": " << out.toStdString();
        return {};
    }
    // Only "rows" is returned; field names come from dbfreadFields.
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    return rows;
}

inline QStringList dbfreadFields(const QString &path)
{
    // Prints the field names in file order joined by ';', which the split below turns back into a
    // list. The exit code is not checked here.
    const QString script = QStringLiteral(
        "import sys, dbfread\nprint(';'.join(dbfread.DBF(sys.argv[1], encoding='cp1250').field_names))\n");
    QString out;
    runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}, &out);
    return out.trimmed().split(QLatin1Char(';'));
}

/// Entry names of an archive as Info-ZIP lists them.
inline QStringList zipEntries(const QString &zip)
{
    QString out;
    // -Z1 lists one entry name per line; empty lines are dropped by the split.
    runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, &out);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

/// The platform tests' aiosmtpd sink on a free port of 127.0.0.1 ("open" or "login": user
/// "nadawca", password "Tajne-hasło"); every message lands as <n>.eml in its folder.
class SmtpSink
{
public:
    // Kills a still-running sink and waits up to 5 s. The body runs before the members are
    // destroyed, so the process ends before m_dir is removed.
    ~SmtpSink()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Starts the sink script with the mode and the message folder, and takes the script's first
    // output line as the port. Returns 0 if the process does not start within 10 s, or if any wait
    // for output passes 15 s without data.
    int start(const QString &mode)
    {
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(PELLAR_SOURCE_DIR "/tests/platform/exchange/smtp_sink.py"), mode, m_dir.path()});
        if (!m_process.waitForStarted(10000))
            return 0;
        // Loops because data can arrive before a whole line does, and canReadLine needs the
        // newline.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(15000))
                return 0;
        return m_process.readLine().trimmed().toInt();
    }
    QStringList messages() const
    {
        QStringList files;
        // QDir::Name sorts by text, so with <n>.eml names "10.eml" comes before "2.eml".
        for (const QString &f :
             QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name))
            files << QDir(m_dir.path()).filePath(f);
        return files;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

class ExchangeTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    // The configuration paths are set before BothBackendsTest::SetUp so the base class sees them.
    // When the base leaves m_database empty, seeding and the user are skipped and m_ready stays
    // false.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        AppConfig &config = configureTestComputer(m_dir);
        config.PathTemp = m_dir.filePath(QStringLiteral("data/Temp"));
        config.PathArch = m_dir.filePath(QStringLiteral("prog/Arch"));
        config.PathMain = m_dir.filePath(QStringLiteral("prog"));
        // Templates come from the data directory, not the temporary folder.
        config.PathFrm = QStringLiteral(PELLAR_DATA_DIR) + QStringLiteral("/templates");
        QDir().mkpath(config.PathTemp);
        QDir().mkpath(config.PathArch);
        BothBackendsTest::SetUp();
        if (!m_database)
            return;
        seed();
        // The operator's remembered mailbox password lives in the test's own folder.
        setMailPasswordFile(m_dir.filePath(QStringLiteral("cfg/mailbox-passwords")));
        // "ADM" stays the active user for as long as m_user lives.
        m_user = std::make_unique<ScopedActiveUser>(QStringLiteral("ADM"));
        m_ready = true;
    }

    // Undoes SetUp in reverse order. The user is dropped first, then the mailbox-password file is
    // unset and the base torn down. Last, the configuration goes back to defaults so no temporary
    // paths carry into the next test.
    void TearDown() override
    {
        m_user.reset();
        setMailPasswordFile(QString());
        BothBackendsTest::TearDown();
        appConfig() = AppConfig{};
    }

    void exec(const QString &sql) { execSql(db(), sql); }

    /// Gives the approved income report of unit 1 a real control stamp and returns it.
    QString stampIncomeReport()
    {
        // 123456 grosze is 1234.56, the R1 of report 101's first ZqD2 row. The update replaces the
        // stamp "A1234E9x01" that seed gave header 101.
        const QString stamp = MakeStamp(QStringLiteral("04"), QStringLiteral("A"), QStringLiteral("D"),
                                        Money::fromGrosze(123456), 0, 1);
        SqlQuery q(db(), QStringLiteral("update ZqSPRAWOZD set STAMP = :S where IDSPRAW = 101"));
        q.setParam(QStringLiteral("S"), stamp);
        q.exec();
        return stamp;
    }

    // Collects every statement in order and runs them one by one against db().
    void seed()
    {
        const QString wom = QString::number(kWom);
        QStringList s = {
            "insert into PARAMS (IDWOM, TYPWOM, NAZWA, REGON, WK, PK, GK, GT, ISPOST, SMTP, SMTPPORT, "
            "USERID, "
            "MAILADR, SERWTIME) values (" +
                wom +
                ", 'G', 'Gmina Wzorcowa', '351556080', '02', '01', '02', '2', 'T', "
                "'127.0.0.1', '1', 'gmina', 'gmina@example.pl', 5000)",
            "insert into WomDOP (ID_Wom, REGON, URZAD) values (" + wom + ", '351556080', 'Urząd Gminy')",
            "insert into ODBIORCA (NAZWA, EMAIL) values ('RIO', 'rio@example.pl')",
            "insert into USER_ (USERID, USER_, RIGHTS) values ('ADM', 'Administrator', 'ADM')",
            "insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', 'Uprawnienia', 'Wysyłka', 'Tak')",
        };
        // Each unit gets one ZqOBS row and two ZqDOP history rows. Unit 1 uses REGON
        // 123456789/00012, unit 2 uses 987654321/00001.
        for (int unit : {1, 2}) {
            const QString id = QString::number(unit);
            const QString name = unit == 1 ? "Szkoła Podstawowa nr 1 w Łodzi" : "Żłobek Miejski";
            const QString regon = unit == 1 ? "123456789" : "987654321";
            const QString regon2 = unit == 1 ? "00012" : "00001";
            s << "insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, ID_Wom, NAZWA, REGON, REGON_2, WK, PK, GK, "
                 "GT, PT, "
                 "TYP_Zq, WOJEWODZTWO, POWIAT) values ('04', 'A', 0, " +
                     id + ", " + wom + ", '" + name + "', '" + regon + "', '" + regon2 +
                     "', '02', '01', '02', '2', '1', 'J', 'łódzkie', 'łódzki')";
            // an older register row and the one valid at the period's end
            s << "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, REGON_2, EDYCJA, DPOCZ, DKON, "
                 "UWAGI) "
                 "values (" +
                     id + ", " + wom + ", 0, 'Stara nazwa', '" + regon + "', '" + regon2 +
                     "', 'T', '1999-01-01', '2003-12-31', 'dawna')";
            s << "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, REGON_2, EDYCJA, DPOCZ, DKON, "
                 "UWAGI) "
                 "values (" +
                     id + ", " + wom + ", 1, '" + name + "', '" + regon + "', '" + regon2 +
                     "', 'T', '2004-01-01', '2080-12-31', 'Uwaga: zażółć gęślą jaźń')";
        }
        // header id, unit, kind, podtyp, closed, stamp
        struct H
        {
            int id;
            int unit;
            const char *kind;
            int podtyp;
            bool closed;
            const char *przekaz;
        };
        // Only 102 is open: it gets DATAZAK null and stamp "wersja robocza". Every closed header
        // gets 2004-02-10 and "A1234E9x01". 109 is the only header whose PRZEKAZ is "0".
        const H headers[] = {
            {101, 1, "D", 0, true, "1"},    {102, 1, "W", 0, false, "1"},   {103, 2, "D", 0, true, "1"},
            {104, 1, "RB50", 7, true, "1"}, {105, 1, "PRBN", 0, true, "1"}, {106, 2, "PRBZ", 0, true, "1"},
            {107, 1, "BILJ", 0, true, "1"}, {108, 2, "BILL", 0, true, "1"}, {109, 2, "N", 0, true, "0"},
        };
        for (const H &h : headers) {
            const QString closed = h.closed ? "'2004-02-10'" : "null";
            s << QStringLiteral(
                     "insert into ZqSPRAWOZD (IDSPRAW, ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, "
                     "WERSJA, DATAROZP, DATAZAK, DAT_SKW, STAMP, UWAGI, COUNTB, COUNTO, COUNTI) values "
                     "(%1, %2, %3, '04', 'A', 0, '%4', %5, 0, '2004-02-01', %6, '2004-02-05 00:00:00', "
                     "'%7', 'Uwagi: źdźbło', 9, 9, 9)")
                     .arg(h.id)
                     .arg(h.unit)
                     .arg(kWom)
                     .arg(QLatin1String(h.kind))
                     .arg(h.podtyp)
                     .arg(closed)
                     .arg(h.closed ? QStringLiteral("A1234E9x01") : QStringLiteral("wersja robocza"));
            // Each header also gets a ZqSPRAWAKT row at version 0, linking unit, kind and podtyp
            // to its IDSPRAW along with the PRZEKAZ flag.
            s << QStringLiteral(
                     "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, "
                     "IDSPRAW, PRZEKAZ) values (%1, %2, '04', 'A', 0, '%3', %4, 0, %5, '%6')")
                     .arg(h.unit)
                     .arg(kWom)
                     .arg(QLatin1String(h.kind))
                     .arg(h.podtyp)
                     .arg(h.id)
                     .arg(QLatin1String(h.przekaz));
        }
        // The plan row's podtyp 7 and kind RB50 match header 104.
        s << "insert into ZqSPRAWPLAN (PODTYP, ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1, DZIAL, "
             "ROZDZIAL) "
             "values (7, 1, " +
                 wom + ", '04', 'A', 0, 'RB50', '85', '801', '80101')";
        s << "insert into ZqD2 (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, WK, PK, GK, GT, PT, ROK, KWARTAL, "
             "UWAGI, DZIAL, "
             "ROZDZIAL, STATUS, PAR, PAR4, R1, R2, R4, R3, R5) values (101, 1, " +
                 wom +
                 ", '123456789', '00012', '02', '01', "
                 "'02', '2', '1', '04', 'A', 'Pozycja: łąka', '801', '80101', '0', '069', '0', 1234.56, "
                 "0.10, 0.20, 100000.00, 12000000.00)"; // round figures: "1e+05" from the server's driver
        // Report 101 gets two detail rows, the second with R1 -0.01. Report 103 gets one, with R1
        // 99999999999.99.
        s << "insert into ZqD2 (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, DZIAL, ROZDZIAL, STATUS, PAR, "
             "PAR4, R1) "
             "values (101, 1, " +
                 wom + ", '123456789', '04', 'A', '801', '80101', '0', '097', '0', -0.01)";
        s << "insert into ZqD2 (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, DZIAL, ROZDZIAL, STATUS, PAR, "
             "PAR4, R1) "
             "values (103, 2, " +
                 wom + ", '987654321', '04', 'A', '852', '85202', '0', '083', '0', 99999999999.99)";
        s << "insert into ZqRB50 (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, CZESC, DZIAL, PAR, PAR4, KW1) "
             "values (104, 1, " +
                 wom + ", '123456789', '04', 'A', '85', '801', '201', '0', 10.00)";
        // The PRBN and PRBZE rows store ROK as '2004', while every other table here uses '04'.
        s << "insert into ZqPRBN (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL, N) values (105, 1, " + wom +
                 ", '123456789', '2004', 'A', 500)";
        s << "insert into ZqPRBZE (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL) values (106, 2, " + wom +
                 ", '987654321', '2004', 'A')";
        s << "insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL) values (107, 1, " + wom +
                 ", '123456789', '04', 'A')";
        s << "insert into ZqBILJ (IDSPRAW, ID_Zq, ID_Wom, REGON, ROK, KWARTAL) values (108, 2, " + wom +
                 ", '987654321', '04', 'A')";
        // The BILJ note belongs to report 107 and the BILL note to 108.
        s << "insert into ZqUWAGI (IDSPRAW, ID_Zq, ID_Wom, REGON, TYPSPR, IDU, UWAGIA1, UWAGIM1) values "
             "(107, 1, " +
                 wom + ", '123456789', 'BILJ', 55, 'Aktywa', 'Notatka bilansowa')";
        s << "insert into ZqUWAGI (IDSPRAW, ID_Zq, ID_Wom, REGON, TYPSPR, IDU, UWAGIA1) values (108, 2, " +
                 wom + ", '987654321', 'BILL', 56, 'nie jedzie')";
        // The two-argument arg fills %1 with the row and %2 with the commune. For example, "1, 0,
        // 'A', 'Aktywa razem', 'T'" becomes values (1, 0, 'A', 'Aktywa razem', 'T', 1219053, '04',
        // 'A', 0).
        for (const char *row : {"1, 0, 'A', 'Aktywa razem', 'T'", "2, 1, 'A', 'Środki trwałe', 'N'",
                                "3, 2, 'P', 'Fundusz', 'T'"})
            s << QStringLiteral(
                     "insert into ZqBILPOZ (ID_BILPOZ, ID_Zq, TYP, NAZWA, MAP, ID_Wom, ROK, OKRES, OKRES2) "
                     "values (%1, %2, '04', 'A', 0)")
                     .arg(QString::fromUtf8(row), wom);
        // Report 101 gets three error rows, of types B, K and O, with PRZEKAZ '1', '1' and '0'.
        // Report 103 gets one of type O with '1'.
        for (const char *row : {"101, 'B', '1'", "101, 'K', '1'", "101, 'O', '0'", "103, 'O', '1'"})
            s << QStringLiteral("insert into ZqBLEDY (IDSPRAW, TYP, PRZEKAZ, OPIS) values (%1, 'Błąd sumy')")
                     .arg(QLatin1String(row));
        for (const QString &sql : s)
            exec(sql);
    }

    // Holds the configuration, temporary, archive and mailbox-password folders; it is removed when
    // the fixture is destroyed, after TearDown.
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedActiveUser> m_user;
    // Set only after seeding and the user setup succeed.
    bool m_ready = false;
};

} // namespace pellar::test

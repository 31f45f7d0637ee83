/*
 * Checks the start-up checks that keep several computers on one database from clashing over
 * folders. Each Computer pairs a configuration with the choice its operator makes in the network
 * warning. start() runs NetworkChecks once, records every pair of folders the warning showed, and
 * reports whether start-up goes on along with any stop notice. The database's CONF table keeps one
 * shared data folder row and one buffer and one temp folder row per adapter address; rows() reads
 * them back as "Opis=ParStr". Scripted dialogs queue the answers to the yes/no questions that
 * follow a choice and record every message shown.
 */
#include "shell/NetworkChecks.h"

#include "platform/base/Dialogs.h"
#include "platform/base/IniFile.h"
#include "platform/data/SqlQuery.h"
#include "support/QtPrinters.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellar {
namespace {

const QString kFirst = QStringLiteral("00A0C9112233");
const QString kSecond = QStringLiteral("00A0C9445566");

// One computer: its configuration and the answers its operator gives.
struct Computer
{
    AppConfig config;
    NetWarningChoice choice = NetWarningChoice::Closed;
    // Each pair is the database's data folder and this computer's folder, in that order.
    QList<std::pair<QString, QString>> windows; // folders shown in each warning window
};

class NetworkChecksTest : public test::BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    Computer computer(const QString &address, const QString &data, const QString &buffer, const QString &temp)
    {
        Computer c;
        c.config.AdapterAddress = address;
        c.config.PathData = data;
        c.config.PathBufor = buffer;
        c.config.PathTemp = temp;
        // All computers share one configuration file, so one computer's saved section can be read
        // back after another computer's run.
        c.config.ConfigFileName = m_dir.filePath(QStringLiteral("pellar.ini"));
        return c;
    }

    // One start of the checks on a computer; true when start-up goes on.
    bool start(Computer &c, QString *stop = nullptr)
    {
        // The callback stands for the warning window: it records which folders were shown and
        // returns the operator's choice. The Computer is captured by reference, so the record
        // outlives the NetworkChecks object.
        NetworkChecks checks(db(), c.config, [&c](const QString &inDb, const QString &inComputer) {
            c.windows.append({inDb, inComputer});
            return c.choice;
        });
        QString message;
        const bool goOn = checks.run(&message);
        if (stop)
            *stop = message;
        return goOn;
    }

    // The CONF rows of a Kod as "Opis=ParStr", in key order.
    QStringList rows(const QString &kod)
    {
        SqlQuery q(db(), QStringLiteral("SELECT OPIS, PARSTR FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
        q.setParam(QStringLiteral("KOD"), kod);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.string(QStringLiteral("OPIS")) + QLatin1Char('=') + q.string(QStringLiteral("PARSTR"));
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_P(NetworkChecksTest, FirstComputerRecordsItselfSilently)
{
    ScopedScriptedDialogs dialogs;
    Computer first = computer(kFirst, QStringLiteral("/srv/pellar/dane"), QStringLiteral("/home/a/bufor"),
                              QStringLiteral("/tmp/a"));
    EXPECT_TRUE(start(first));
    // The first computer to start records the database's data folder under a fixed description,
    // and its buffer and temp folders under its adapter address, with no warning or message.
    EXPECT_EQ(rows(kDataFolderRowKod),
              QStringList({kDataFolderRowOpis + QStringLiteral("=/srv/pellar/dane")}));
    EXPECT_EQ(rows(kBufferFolderRowKod), QStringList({kFirst + QStringLiteral("=/home/a/bufor")}));
    EXPECT_EQ(rows(kTempFolderRowKod), QStringList({kFirst + QStringLiteral("=/tmp/a")}));
    EXPECT_TRUE(first.windows.isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // The next start changes nothing; a moved folder is written over the computer's own row.
    EXPECT_TRUE(start(first));
    // A change in letter case alone leaves the stored row as it was; a real move replaces only
    // this computer's row.
    first.config.PathBufor = QStringLiteral("/home/a/BUFOR"); // letter case alone: kept as it was
    first.config.PathTemp = QStringLiteral("/var/tmp/a");
    EXPECT_TRUE(start(first));
    EXPECT_EQ(rows(kBufferFolderRowKod), QStringList({kFirst + QStringLiteral("=/home/a/bufor")}));
    EXPECT_EQ(rows(kTempFolderRowKod), QStringList({kFirst + QStringLiteral("=/var/tmp/a")}));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_P(NetworkChecksTest, DataFolderDifferingInLetterCaseOnlyPasses)
{
    ScopedScriptedDialogs dialogs;
    Computer first =
        computer(kFirst, QStringLiteral("/srv/Pellar/Dane"), QStringLiteral("/b1"), QStringLiteral("/t1"));
    Computer second =
        computer(kSecond, QStringLiteral("/SRV/PELLAR/DANE"), QStringLiteral("/b2"), QStringLiteral("/t2"));
    EXPECT_TRUE(start(first));
    EXPECT_TRUE(start(second));
    // Data folders equal apart from letter case raise no warning, and the second computer adds its
    // own buffer row, so there are two.
    EXPECT_TRUE(second.windows.isEmpty());
    EXPECT_EQ(rows(kBufferFolderRowKod).size(), 2);
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

// A second computer with another data folder, and what each choice in the warning leads to.
TEST_P(NetworkChecksTest, ChoicesOfTheNetworkWarning)
{
    const struct
    {
        const char *name;
        NetWarningChoice choice;
        QList<Answer> answers;
        bool goOn;
        QString stop;
        QStringList questionIds;
        QString dbDirAfter;
        // Empty when the run writes no PathData into this computer's section of the configuration
        // file.
        QString sectionPathData; // this computer's PathData in the configuration file afterwards
    } cases[] = {
        {"end program",
         NetWarningChoice::EndProgram,
         {},
         false,
         QString(),
         {},
         QStringLiteral("/srv/a"),
         QString()},
        {"window closed",
         NetWarningChoice::Closed,
         {},
         true,
         QString(),
         {},
         QStringLiteral("/srv/a"),
         QString()},
        {"take the database's, yes",
         NetWarningChoice::TakeDatabaseFolder,
         {Answer::Yes},
         false,
         kDataFolderTakenStop,
         {QStringLiteral("network.takeDatabaseFolder")},
         QStringLiteral("/srv/a"),
         QStringLiteral("/srv/a")},
        {"take the database's, no",
         NetWarningChoice::TakeDatabaseFolder,
         {Answer::No},
         false,
         QString(),
         {QStringLiteral("network.takeDatabaseFolder")},
         QStringLiteral("/srv/a"),
         QString()},
        {"impose the computer's, yes",
         NetWarningChoice::ImposeComputerFolder,
         {Answer::Yes},
         true,
         QString(),
         {QStringLiteral("network.imposeComputerFolder")},
         QStringLiteral("/mnt/b"),
         QString()},
        {"impose the computer's, no",
         NetWarningChoice::ImposeComputerFolder,
         {Answer::No},
         false,
         QString(),
         {QStringLiteral("network.imposeComputerFolder")},
         QStringLiteral("/srv/a"),
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // gtest ran SetUp for the first case, so only the later cases reset the database; the
        // shared configuration file is removed so no earlier section carries over.
        if (&c != cases) { // a fresh database and configuration file for each case
            TearDown();
            SetUp();
            QFile::remove(m_dir.filePath(QStringLiteral("pellar.ini")));
        }
        ScopedScriptedDialogs dialogs;
        Computer first =
            computer(kFirst, QStringLiteral("/srv/a"), QStringLiteral("/b1"), QStringLiteral("/t1"));
        Computer second =
            computer(kSecond, QStringLiteral("/mnt/b"), QStringLiteral("/b2"), QStringLiteral("/t2"));
        // The first computer records /srv/a as the database's folder, so the second, with /mnt/b,
        // must get exactly one warning.
        ASSERT_TRUE(start(first));
        second.choice = c.choice;
        for (Answer a : c.answers)
            dialogs->enqueue(a);
        // Starting from "-" lets an empty expectation prove that run cleared the stop message.
        QString stop = QStringLiteral("-");
        EXPECT_EQ(start(second, &stop), c.goOn);
        EXPECT_EQ(stop, c.stop);
        // A stop notice is expected only when the database's folder is taken and the answer is
        // yes.
        if (!c.stop.isEmpty()) {
            // The notice names what holds this database: other running copies of the program.
            EXPECT_TRUE(stop.contains(QStringLiteral("inne kopie programu Pellar"))) << stop.toStdString();
            EXPECT_FALSE(stop.contains(QStringLiteral("PARADOX")));
        }
        ASSERT_EQ(second.windows.size(), 1);
        EXPECT_EQ(second.windows.first(), std::make_pair(QStringLiteral("/srv/a"), QStringLiteral("/mnt/b")));
        QStringList ids;
        for (const Message &m : dialogs->messages()) {
            ids << m.id;
            EXPECT_EQ(m.kind, MessageKind::Warning);
            EXPECT_EQ(m.buttons, Buttons::YesNo);
        }
        EXPECT_EQ(ids, c.questionIds);
        EXPECT_EQ(rows(kDataFolderRowKod),
                  QStringList({kDataFolderRowOpis + QLatin1Char('=') + c.dbDirAfter}));
        EXPECT_EQ(IniFile(second.config.ConfigFileName).readString(kSecond, QStringLiteral("PathData")),
                  c.sectionPathData);
        // A stopped computer records no folders of its own.
        EXPECT_EQ(rows(kBufferFolderRowKod).size(), c.goOn ? 2 : 1);

        // Only imposing the computer's folder with a yes replaces the database's row with /mnt/b,
        // after which the first computer, still on /srv/a, is warned.
        if (c.dbDirAfter == QLatin1String("/mnt/b")) {
            // Now every other computer gets the warning at its next start.
            first.choice = NetWarningChoice::Closed;
            EXPECT_TRUE(start(first));
            EXPECT_EQ(first.windows.size(), 1);
        }
        // After taking the database's folder, the section holds /srv/a; a start with that folder
        // matches and adds no window, so the count stays at one.
        if (!c.sectionPathData.isEmpty()) {
            // The next start reads the database's folder from the section and passes.
            second.config.PathData = c.sectionPathData;
            EXPECT_TRUE(start(second));
            EXPECT_EQ(second.windows.size(), 1);
        }
    }
}

TEST_P(NetworkChecksTest, TakingTheDatabaseFolderWithoutOwnSectionSaysSoAndStops)
{
    ScopedScriptedDialogs dialogs;
    Computer first = computer(kFirst, QStringLiteral("/srv/a"), QStringLiteral("/b1"), QStringLiteral("/t1"));
    Computer second =
        computer(QString(), QStringLiteral("/mnt/b"), QStringLiteral("/b2"), QStringLiteral("/t2"));
    ASSERT_TRUE(start(first));
    second.choice = NetWarningChoice::TakeDatabaseFolder;
    dialogs->enqueue(Answer::Yes);
    QString stop = QStringLiteral("-");
    EXPECT_FALSE(start(second, &stop));
    EXPECT_EQ(stop, QString());
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages().at(1).kind, MessageKind::Error);
    EXPECT_EQ(dialogs->messages().at(1).text, kNoComputerSectionError);
    // The yes answer is followed by an error and a stop with an empty message, and the
    // configuration file is never created.
    EXPECT_FALSE(QFile::exists(second.config.ConfigFileName));
}

TEST_P(NetworkChecksTest, SameBufferOrTempFolderIsReportedOnEachStartAndStartGoesOn)
{
    ScopedScriptedDialogs dialogs;
    Computer first =
        computer(kFirst, QStringLiteral("/srv/a"), QStringLiteral("/wspolny/bufor"), QStringLiteral("/t1"));
    Computer second =
        computer(kSecond, QStringLiteral("/srv/a"), QStringLiteral("/WSPOLNY/Bufor"), QStringLiteral("/T1"));
    EXPECT_TRUE(start(first));
    EXPECT_TRUE(dialogs->messages().isEmpty());

    EXPECT_TRUE(start(second));
    // Each clash message names the other computer's adapter address, the buffer clash before the
    // temp clash.
    EXPECT_EQ(dialogs->texts(), QStringList({kBufferClashPrefix + kFirst + kClashSuffix,
                                             kTempClashPrefix + kFirst + kClashSuffix}));
    EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Error);
    EXPECT_EQ(
        dialogs->texts().at(0),
        QStringLiteral(
            "BŁĄD!!! Twój komputer posiada ustawienia dla katalogu Bufor take same jak komputer z kartą "
            "sieciową o adresie 00A0C9112233. Taka konfiguracja spowoduje błąd gdy z obu komputerów "
            "będzie się jednocześnie wczytywać dane. Należy zmienić nazwę katalogu na unikalną!"));

    // Clearing the recorded messages shows that the first computer, on its next start, is warned
    // too and names the second computer.
    dialogs->clear();
    EXPECT_TRUE(start(first));
    EXPECT_EQ(dialogs->texts(), QStringList({kBufferClashPrefix + kSecond + kClashSuffix,
                                             kTempClashPrefix + kSecond + kClashSuffix}));
}

TEST_P(NetworkChecksTest, ComputerWithoutAdapterAddressRecordsNoFolders)
{
    ScopedScriptedDialogs dialogs;
    // Neither address records buffer or temp rows, yet the shared data folder row is still
    // written, once.
    for (const QString &address : {QString(), QStringLiteral("000000000000")}) {
        Computer c = computer(address, QStringLiteral("/srv/a"), QStringLiteral("/b"), QStringLiteral("/t"));
        EXPECT_TRUE(start(c));
    }
    EXPECT_EQ(rows(kDataFolderRowKod).size(), 1);
    EXPECT_TRUE(rows(kBufferFolderRowKod).isEmpty());
    EXPECT_TRUE(rows(kTempFolderRowKod).isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

PELLAR_ON_BOTH_BACKENDS(NetworkChecksTest);

} // namespace
} // namespace pellar

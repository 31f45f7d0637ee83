// The program on a real screen for the tests of tests/app: its own X server, a fresh copy of the
// demo, the program started on it and driven by xdotool, the demo's database read with SQL.

#pragma once

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>

namespace pellar::test {

// ms: the most one step on the screen may take, a start of the program beside busy loops too. Only
// a failing step waits so long: every step waits on the window system's word.
inline constexpr int kStep = 90000;

// The rows of a report by their classification: each amount column with its value (0 for none).
using Rows = QMap<QString, QString>;

class RealScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *tool : {"Xvfb", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                << tool << " is missing (scripts/install-deps.sh installs it)";
        ASSERT_TRUE(m_dir.isValid());
        QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
        m_demo = m_dir.filePath(QStringLiteral("demo"));
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral(PELLAR_MAKE_DEMO), {m_demo, QStringLiteral("demo")});
        ASSERT_TRUE(make.waitForFinished(120000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAll().toStdString();
        // Its own X server: -displayfd takes a free display, so tests run side by side never meet. One
        // that takes no client (its display taken over meanwhile by another test's) is started anew.
        for (int attempt = 0; attempt < 3 && m_display.isEmpty(); ++attempt) {
            stop(m_xvfb);
            m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                  QStringLiteral("0"), QStringLiteral("1366x768x24"),
                                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            ASSERT_TRUE(m_xvfb.waitForStarted(kStep));
            QElapsedTimer clock;
            clock.start();
            while (!m_xvfb.canReadLine() && clock.elapsed() < kStep && m_xvfb.state() == QProcess::Running)
                m_xvfb.waitForReadyRead(200);
            const QString number = QString::fromLatin1(m_xvfb.readLine()).trimmed();
            if (number.isEmpty())
                continue;
            m_display = QStringLiteral(":") + number;
            QProcess probe;
            probe.setProcessEnvironment(screenEnvironment());
            probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
            if (!probe.waitForFinished(kStep) || probe.exitCode() != 0 || m_xvfb.state() != QProcess::Running)
                m_display.clear();
        }
        ASSERT_FALSE(m_display.isEmpty()) << "no X server took a client";
    }

    void TearDown() override
    {
        // What the screen showed when a step failed, beside the test's other output.
        if (HasFailure())
            screenshot(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        for (QProcess *process : {&m_program, &m_xvfb})
            stop(*process);
    }
    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The whole screen into the file; false without ImageMagick's import.
    bool shoot(const QString &path)
    {
        if (m_display.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
            return false;
        QProcess import;
        import.setProcessEnvironment(screenEnvironment());
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
        return import.waitForFinished(kStep) && import.exitCode() == 0;
    }
    // The whole screen as real-screen-failure-<name>.png in the working folder.
    void screenshot(const QString &name)
    {
        const QString shot = QDir::current().filePath(QStringLiteral("real-screen-failure-%1.png").arg(name));
        if (shoot(shot))
            std::cerr << "screen: " << shot.toStdString() << '\n';
    }

    QProcessEnvironment screenEnvironment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), m_display);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), m_demo + QStringLiteral("/config"));
        // Its own single-instance socket: a program running elsewhere is no second start of it.
        e.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return e;
    }

    // Runs xdotool on the test's screen; its output.
    QString xdo(const QStringList &args)
    {
        QProcess tool;
        tool.setProcessEnvironment(screenEnvironment());
        tool.start(QStringLiteral("xdotool"), args);
        if (!tool.waitForFinished(kStep)) {
            tool.kill();
            tool.waitForFinished();
            ADD_FAILURE() << "xdotool " << args.join(u' ').toStdString() << " did not end";
            return {};
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }
    // The shown window whose title matches, waited for. Searched again until it shows: a search
    // ends with BadWindow when a window it walks goes meanwhile (a tooltip, a list closing).
    QString window(const QString &title)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStep) {
            const QString id =
                xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                    .section(u'\n', 0, 0);
            if (!id.isEmpty())
                return id;
            QThread::msleep(100);
        }
        ADD_FAILURE() << "no window " << title.toStdString();
        return {};
    }
    // A shown window with the title other than `except`, waited for.
    QString otherWindow(const QString &title, const QString &except)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStep) {
            const QStringList ids =
                xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                    .split(u'\n', Qt::SkipEmptyParts);
            for (const QString &id : ids)
                if (id != except)
                    return id;
            QThread::msleep(100);
        }
        ADD_FAILURE() << "no second window " << title.toStdString();
        return {};
    }
    bool gone(const QString &title)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStep) {
            if (xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Waits until the window `id`, one of those titled `title`, is no longer shown.
    bool windowGone(const QString &title, const QString &id)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStep) {
            if (!xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                     .split(u'\n', Qt::SkipEmptyParts)
                     .contains(id))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Waits until the window `id` has the keyboard.
    bool hasKeyboard(const QString &id)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kStep) {
            if (xdo({QStringLiteral("getwindowfocus")}) == id)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    void click(const QString &window, int x, int y)
    {
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
             QStringLiteral("click"), QStringLiteral("1")});
    }
    void key(const QString &keys)
    {
        xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys.split(u' '));
    }
    // Keys typed while the program is stopped: they wait in the window system's queue, addressed to
    // the window that had the keyboard, as on a computer too busy to take them; then it goes on.
    void typeWhileStopped(const QString &keys)
    {
        const auto pid = static_cast<pid_t>(m_program.processId());
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        // Stopped once the kernel says so.
        QElapsedTimer clock;
        clock.start();
        bool stopped = false;
        while (!stopped && clock.elapsed() < kStep) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            stopped = stat.open(QIODevice::ReadOnly) && stat.readAll().split(')').value(1).trimmed().startsWith('T');
            if (!stopped)
                QThread::msleep(10);
        }
        EXPECT_TRUE(stopped) << "the program did not stop";
        typeAhead(keys);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }
    void type(const QString &text) { xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}); }
    // Keys in one go at 50 ms a key, as a quick officer types on: nothing waits for a list to open
    // or a row to be placed.
    void typeAhead(const QString &keys)
    {
        xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys.split(u' '));
    }
    // Digits as key names for typeAhead: "440" -> "4 4 0".
    static QString digits(const QString &number) { return QStringList(number.split(QString(), Qt::SkipEmptyParts)).join(u' '); }
    // Each value followed by Tab, as an officer types a row along.
    void typeAlong(const QStringList &values)
    {
        for (const QString &value : values) {
            type(value);
            key(QStringLiteral("Tab"));
        }
    }

    // Starts the program, logs in as ADM and chooses the school (or stays on the town hall, the
    // first unit): the main window.
    QString startOnTheSchool(bool school = true)
    {
        m_program.setProcessEnvironment(screenEnvironment());
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(PELLAR_PROGRAM), QStringList());
        if (!m_program.waitForStarted(kStep))
            return {};
        // Titles are matched by their ASCII parts: "Użytkownik i hasło", "Hasło".
        QString w = window(QStringLiteral("ytkownik i has"));
        if (w.isEmpty())
            return {};
        xdo({QStringLiteral("windowfocus"), w});
        type(QStringLiteral("ADM"));
        key(QStringLiteral("Return"));
        w = window(QStringLiteral("^Has"));
        if (w.isEmpty())
            return {};
        xdo({QStringLiteral("windowfocus"), w});
        type(QStringLiteral("demo"));
        key(QStringLiteral("Return"));
        const QString main = window(QStringLiteral("^Pellar$"));
        if (main.isEmpty())
            return {};
        if (!school)
            return main;
        // The school, the second unit of the list.
        click(main, 540, 77);
        key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        return main;
    }
    // The school's "Wydatki" from the main window: the Rb-28S form's window, waited for.
    QString openSchoolExpenditure(const QString &main)
    {
        click(main, 95, 202); // "Wydatki"
        return window(QStringLiteral("^Rb-28S - Szko"));
    }
    // "Koniec", "Tak": the program ends well.
    void quit(const QString &main)
    {
        click(main, 1130, 713); // "Koniec"
        const QString question = otherWindow(QStringLiteral("^Pellar$"), main); // "Koniec programu ?"
        ASSERT_FALSE(question.isEmpty());
        xdo({QStringLiteral("windowfocus"), question});
        key(QStringLiteral("Return")); // "Tak"
        ASSERT_TRUE(m_program.waitForFinished(kStep));
        EXPECT_EQ(m_program.exitCode(), 0);
    }

    // Runs the query on the demo's database and hands each row to `row`.
    void eachRow(const QString &sql, const std::function<void(const QSqlQuery &)> &row)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("screen"));
            db.setDatabaseName(m_demo + QStringLiteral("/dane/Pellar.sqlite"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                row(q);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("screen"));
    }
    QTemporaryDir m_dir;
    QString m_demo;
    QString m_display;
    QProcess m_xvfb;
    QProcess m_program;
};

} // namespace pellar::test

/*
 * Gives each setup test a user of its own: SetUp saves HOME and XDG_CONFIG_HOME, points them at a
 * home folder inside a temporary directory with its configuration under .config, and TearDown puts
 * the old values back. Helpers build the paths used there and read or write whole files.
 * ScriptedSetup stands in for both the setup windows and the process starter: each window call
 * appends its name to shown and returns a preset answer, and start appends the program to started
 * and returns startSucceeds.
 */
#pragma once

// A user of the setup program: home folder and configuration folder (WIN.INI) of the test's own.

#include "setup/SetupRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace pellar::test {

class SetupUser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp before any environment variable is changed, so
        // TearDown has nothing wrong to restore.
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv gives a null array for an unset variable, which restore uses to unset it again
        // instead of setting it empty.
        m_oldHome = qgetenv("HOME");
        m_oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(home()).filePath(QStringLiteral(".config")).toLocal8Bit());
        // Only home is created; .config appears when write() makes the parent folders of win.ini.
        QDir().mkpath(home());
    }
    void TearDown() override
    {
        restore("HOME", m_oldHome);
        restore("XDG_CONFIG_HOME", m_oldXdg);
    }

    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString root() const { return QDir(home()).filePath(QStringLiteral("WomZq")); }
    QString winIni() const { return QDir(home()).filePath(QStringLiteral(".config/win.ini")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QStringList lines(const QString &file)
    {
        QFile f(file);
        // A missing or unreadable file yields an empty list, so a comparison against expected
        // lines fails instead of throwing.
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList result;
        QTextStream in(&f);
        // readLine drops line endings, so a final newline adds no empty entry, while blank lines
        // inside the file come back as empty strings.
        while (!in.atEnd())
            result << in.readLine();
        return result;
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        // A failed open records a fatal failure that returns from this helper only; the calling
        // test keeps running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldXdg;
};

// Windows answered from a script; the starter records what would have run.
struct ScriptedSetup : SetupWindows, ProcessStarter
{
    UpgradeChoice upgradeAnswer = UpgradeChoice::Cancel;
    bool reinstallAnswer = false;
    bool wizardAnswer = true;
    bool wizardThrows = false;
    bool startSucceeds = true;
    QStringList shown;
    QStringList started;

    UpgradeChoice askUpgrade() override
    {
        shown << QStringLiteral("upgrade");
        return upgradeAnswer;
    }
    bool confirmReinstall() override
    {
        shown << QStringLiteral("reinstall");
        return reinstallAnswer;
    }
    bool runConfigWizard() override
    {
        shown << QStringLiteral("wizard");
        // shown records "wizard" before the throw, so tests of the throwing path can still see the
        // wizard was reached.
        if (wizardThrows)
            throw std::runtime_error("broken page");
        return wizardAnswer;
    }
    bool start(const QString &program) override
    {
        started << program;
        return startSucceeds;
    }
};

} // namespace pellar::test

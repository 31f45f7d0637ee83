// Every report grid on a real screen, as an officer types into it: a table of cases per form, each
// an amount typed into a cell, the cell or row left one way (Tab, Shift+Tab, Enter, Down, Up, a
// click, the navigator's post), a second amount typed where the cursor then is, and the form closed
// by Alt+Z. The rows are those of an existing row, the last row, a new row and a row its codes sort
// elsewhere. After each case the database holds each amount where it was typed and every other row
// as it was; the database is then put back as it was before the case, so each case starts alike.
// Rb-28S runs nearly every way from every row state; each other form runs every way and every row
// state at least once, paired where the form has its own ways (its navigator, chapters, sheets).
//
// Where the cursor goes is the data-aware grid's: leaving a row posts it, the cursor goes with the
// record to its sorted place and moves from there (Down: the record after it; Up: the one before);
// a click goes to the record clicked, lit wherever the post sorted it; Enter moves as Tab does, in
// the last column to the first column of the next row (a new row after the last).

#include "app/RealScreen.h"

#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSqlError>
#include <QRegularExpression>

#include <random>

namespace {

using namespace pellar::test;

// An amount where it must be stored: the row by its codes, the column, the amount as typed.
struct Cell
{
    QString row, column, amount;
};

// One case: the steps, separated by ";", each one of
//   "@N COLUMN"   a click on the cell of the screen row N (from 1) in that column,
//   "dbl N COLUMN" a double click there,
//   "at X Y"      a click at that point of the form's window (a sheet's tab),
//   "k KEYS"      xdotool key names, "t TEXT" text typed, "post" the navigator's post button,
//   "along A B"   each value typed and followed by Tab, "enter A B" each followed by Enter,
//   "clip TEXT"   the text put on the clipboard, as a copied spreadsheet cell ("\n" a line break),
//   "see X Y W H" that part of the window as it is shown now: after the close the form is opened
//                 again and must show it alike (what the screen showed is what was stored);
// and where the amounts typed must be found (a cell of no column: the row gone from under its codes).
struct Case
{
    QString way, state, steps;
    QList<Cell> cells;
};

class RealScreenGrids;

// A grid form: how it is opened, where its rows are stored, where its cells are on the screen.
struct Form
{
    QString name, title;                                  // the form's window title, a regex
    bool school = true;                                    // the school's form, else the town hall's
    std::function<void(RealScreenGrids &, const QString &main)> prepare; // the main window made ready
    std::function<QString(RealScreenGrids &, const QString &main)> open; // the form's window
    QString table, where;                                  // its rows: "SELECT * FROM table r WHERE where"
    QStringList keys, amounts;                             // the columns naming a row; its amounts
    QMap<QString, int> x;                                  // the middle of each column in the window
    int firstRow = 0, rowHeight = 0;                       // the middle of screen row 1, the row pitch
    QPoint post;                                           // the navigator's post button
    bool noRows = false;                                   // no rows in the demo: its report is new
    QList<Case> cases;
};

class RealScreenGrids : public RealScreen
{
public:
    using RealScreen::click;
    using RealScreen::key;
    using RealScreen::otherWindow;
    using RealScreen::window;
    using RealScreen::xdo;

    void runForm(const Form &form)
    {
        // A form without a case to run is no pass: a filter matching nothing anywhere fails; one
        // matching other forms' cases skips this form.
        if (chosenCases(form).isEmpty()) {
            ASSERT_FALSE(qEnvironmentVariableIsEmpty("PELLAR_GRID_CASES")) << form.name.toStdString() << " has no case";
            ASSERT_TRUE(anyFormHasACase()) << "PELLAR_GRID_CASES \"" << qgetenv("PELLAR_GRID_CASES").toStdString()
                                           << "\" matches no case of any form";
            GTEST_SKIP() << "PELLAR_GRID_CASES chooses no case of " << form.name.toStdString();
        }
        ASSERT_TRUE(start(form));
        const QString pristine = m_dir.filePath(QStringLiteral("pristine.sqlite"));
        ASSERT_TRUE(sql({QStringLiteral("VACUUM INTO '%1'").arg(pristine)}));
        ASSERT_TRUE(QFile::exists(pristine));
        const QList<Case> cases = chosenCases(form);
        for (const Case &c : cases) {
            const QString name = caseName(form, c);
            SCOPED_TRACE(name.toStdString());
            QElapsedTimer clock;
            clock.start();
            const bool ok = runCase(form, c);
            std::cerr << "[case] " << name.toStdString() << (ok ? "" : " (the program started again)") << ' '
                      << clock.elapsed() << " ms\n";
            if (ok) {
                ASSERT_TRUE(restore(pristine)) << "the database put back";
                continue;
            }
            // The program is no longer where a case starts: a new start for the next.
            m_program.kill();
            m_program.waitForFinished(5000);
            ASSERT_TRUE(restore(pristine)) << "the database put back";
            ASSERT_TRUE(start(form));
        }
        quit(m_main);
    }

    // A short seeded walk on the real screen, where focus and activation are the window system's:
    // moving keys, Esc, clicks on cells and typed values (each its own), then Alt+Z. The program
    // stays alive, the form stays open until Alt+Z, no row is doubled, every stored amount is one
    // it held or one typed, and no typed value is stored twice.
    void walkForm(const Form &form, unsigned seed, int steps)
    {
        ASSERT_TRUE(start(form));
        const Rows before = rows(form);
        const QString w = form.open(*this, m_main);
        ASSERT_FALSE(w.isEmpty());
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        const QStringList keys{QStringLiteral("Up"),    QStringLiteral("Down"),  QStringLiteral("Left"),
                               QStringLiteral("Right"), QStringLiteral("Tab"),   QStringLiteral("shift+Tab"),
                               QStringLiteral("Return"), QStringLiteral("Escape"), QStringLiteral("Home"),
                               QStringLiteral("End"),   QStringLiteral("Prior"), QStringLiteral("Next"),
                               QStringLiteral("Insert")};
        const QStringList columns = form.x.keys();
        QStringList log, typed;
        run(form, w, QStringLiteral("@1 ") + form.amounts.first());
        for (int i = 0; i < steps; ++i) {
            const int roll = pick(100);
            QString step;
            if (roll < 55) {
                step = QStringLiteral("k ") + keys.at(pick(int(keys.size())));
            } else if (roll < 80) {
                // Typed into an amount cell clicked first: a row of codes typed at random would
                // only be refused at the close.
                const QString value = QString::number(1000000 + 1013 * typed.size() + pick(1000));
                typed << value;
                step = QStringLiteral("@%1 %2; t %3").arg(1 + pick(5)).arg(form.amounts.at(pick(4)), value);
            } else {
                step = QStringLiteral("@%1 %2").arg(1 + pick(5)).arg(columns.at(pick(int(columns.size()))));
            }
            log << step;
            for (const QString &part : step.split(QStringLiteral("; ")))
                run(form, w, part);
            if (m_program.state() != QProcess::Running) {
                ADD_FAILURE() << "the program ended; seed " << seed << ", steps: " << log.join(u';').toStdString();
                return;
            }
            if (step == QLatin1String("k Escape") && !xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--name"), form.title})
                                                          .contains(w)) {
                ADD_FAILURE() << "Esc closed the form; seed " << seed << ", steps: " << log.join(u';').toStdString();
                return;
            }
        }
        // An open list closed first; a close refused for a row being entered (its message
        // answered) is tried again with the row's edit cancelled.
        key(QStringLiteral("Escape"));
        key(QStringLiteral("alt+z"));
        for (int attempt = 0; attempt < 3 && !goneWithin(form.title, 3000); ++attempt) {
            log << QStringLiteral("(Alt+Z refused: Return, Esc, Esc, Alt+Z)");
            key(QStringLiteral("Return"));
            key(QStringLiteral("Escape Escape"));
            key(QStringLiteral("alt+z"));
        }
        if (!gone(form.title)) {
            screenshot(QStringLiteral("walk-%1-%2").arg(form.name).arg(seed));
            // The walk types only into amount cells it clicks: a close refused for a row's codes
            // means typed amounts went into code cells.
            ADD_FAILURE() << "Alt+Z did not close the form (see the screen: a row whose codes were typed as "
                             "amounts is refused); seed " << seed
                          << ", steps: " << log.join(u';').toStdString();
            return;
        }
        const Rows after = rows(form);
        QStringList wrong;
        QMap<QString, int> stored;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it.key().contains(QLatin1String("(copy")))
                wrong << QStringLiteral("doubled row %1").arg(it.key());
            const QStringList held = before.value(it.key()).split(u' ');
            for (const QString &amount : it.value().split(u' ')) {
                const QString number = amount.section(u'=', 1);
                if (held.contains(amount) || number == QLatin1String("0.00"))
                    continue;
                const QString whole = number.endsWith(QLatin1String(".00")) ? number.chopped(3) : number;
                if (!typed.contains(whole))
                    wrong << QStringLiteral("%1 %2: neither held nor typed").arg(it.key(), amount);
                else if (++stored[whole] > 1)
                    wrong << QStringLiteral("%1 stored twice").arg(whole);
            }
        }
        EXPECT_TRUE(wrong.isEmpty()) << "seed " << seed << ", steps: " << log.join(u';').toStdString() << "\n  "
                                     << wrong.join(QStringLiteral("\n  ")).toStdString();
        quit(m_main);
    }

    // The walks of the seeds in turn, each from a new start on the demo as it was made.
    void walkSeeds(const Form &form, const QList<unsigned> &seeds, int steps)
    {
        const QString pristine = m_dir.filePath(QStringLiteral("pristine-walk.sqlite"));
        ASSERT_TRUE(sql({QStringLiteral("VACUUM INTO '%1'").arg(pristine)}));
        for (const unsigned seed : seeds) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            QElapsedTimer clock;
            clock.start();
            walkForm(form, seed, steps);
            std::cerr << "[walk] " << form.name.toStdString() << " seed " << seed << ' ' << clock.elapsed() << " ms\n";
            if (m_program.state() != QProcess::NotRunning) { // a walk that failed left it running
                m_program.kill();
                m_program.waitForFinished(5000);
            }
            ASSERT_TRUE(restore(pristine)) << "the database put back";
        }
    }

    bool goneWithin(const QString &title, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    static QString caseName(const Form &form, const Case &c) { return form.name + u' ' + c.way + u' ' + c.state; }
    // PELLAR_GRID_CASES: a pattern of the cases to run ("Rb-28S Down new"), for a closer look.
    static QList<Case> chosenCases(const Form &form)
    {
        const QRegularExpression only(qEnvironmentVariable("PELLAR_GRID_CASES"));
        if (!only.isValid())
            return {};
        QList<Case> chosen;
        for (const Case &c : form.cases)
            if (only.match(caseName(form, c)).hasMatch())
                chosen << c;
        return chosen;
    }
    static bool anyFormHasACase();

private:
    // The program started, on the main window's unit, period and tab the form opens from.
    bool start(const Form &form)
    {
        m_main = startOnTheSchool(form.school);
        if (m_main.isEmpty())
            return false;
        if (form.prepare)
            form.prepare(*this, m_main);
        return true;
    }

    // One case; false when the form did not close.
    bool runCase(const Form &form, const Case &c)
    {
        const Rows before = rows(form);
        EXPECT_EQ(before.isEmpty(), form.noRows) << "the form's rows in the demo";
        m_seen.clear();
        Rows expected = before;
        QString blank;
        for (const QString &a : form.amounts)
            blank += (blank.isEmpty() ? QString() : QStringLiteral(" ")) + a + QStringLiteral("=0.00");
        for (const Cell &cell : c.cells) {
            if (cell.column.isEmpty()) { // the row gone from under its codes
                expected.remove(cell.row);
                continue;
            }
            QString &row = expected[cell.row];
            if (row.isEmpty())
                row = blank;
            row.replace(QRegularExpression(QStringLiteral("\\b%1=[^ ]*").arg(cell.column)),
                        cell.column + u'=' + shown(cell.amount));
        }

        const QString w = form.open(*this, m_main);
        if (w.isEmpty()) {
            screenshot(fileName(form, c) + QStringLiteral("-open"));
            return false;
        }
        for (const QString &step : c.steps.split(u';', Qt::SkipEmptyParts))
            run(form, w, step.trimmed());
        const QString name = fileName(form, c);
        if (m_program.state() != QProcess::Running) {
            ADD_FAILURE() << "the program ended during the steps (exit code " << m_program.exitCode() << ")";
            return false;
        }
        // Only "Zamknij" closes a form: a step that closed it (Esc) is a fault of its own.
        if (!xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), form.title})
                 .contains(w)) {
            ADD_FAILURE() << "the form closed during the steps: " << c.steps.toStdString();
            return true;
        }
        const QString before_close = m_dir.filePath(QStringLiteral("last.png"));
        shoot(before_close); // kept only if the case fails
        key(QStringLiteral("alt+z")); // "Zamknij"
        if (!gone(form.title)) {
            ADD_FAILURE() << "the form did not close";
            screenshot(name);
            return false;
        }
        // A message left over the main window after the form closed is a fault of its own.
        const QStringList shown = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                       QStringLiteral(".")})
                                      .split(u'\n', Qt::SkipEmptyParts);
        if (shown.size() > 1) {
            ADD_FAILURE() << "a window is left after Alt+Z";
            screenshot(name + QStringLiteral("-after"));
            return false;
        }
        const Rows after = rows(form);
        QStringList wrong;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (after.value(it.key()) != it.value())
                wrong << QStringLiteral("%1: held [%2], expected [%3]")
                             .arg(it.key(), after.contains(it.key()) ? after.value(it.key()) : QStringLiteral("no row"),
                                  it.value());
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (!expected.contains(it.key()))
                wrong << QStringLiteral("%1: held [%2], expected no row").arg(it.key(), it.value());
        EXPECT_TRUE(wrong.isEmpty()) << "steps: " << c.steps.toStdString() << "\n  "
                                     << wrong.join(QStringLiteral("\n  ")).toStdString();
        if (!wrong.isEmpty()) {
            const QString shot = QDir::current().filePath(QStringLiteral("real-screen-failure-%1.png").arg(name));
            QFile::remove(shot);
            if (QFile::copy(before_close, shot))
                std::cerr << "screen before Alt+Z: " << shot.toStdString() << '\n';
        }
        return m_seen.isEmpty() || seenAgain(form, name);
    }

    // The form opened again from the store shows each part seen as it was shown before the close;
    // false when it does not close again.
    bool seenAgain(const Form &form, const QString &name)
    {
        const QString w = form.open(*this, m_main);
        if (w.isEmpty())
            return false;
        for (int i = 0; i < m_seen.size(); ++i) {
            const auto &[part, was] = m_seen.at(i);
            QImage stored;
            QElapsedTimer clock;
            clock.start();
            do { // until it is painted
                stored = grab(w, part);
            } while (stored != was && clock.elapsed() < 5000);
            if (stored == was)
                continue;
            const QString file = QStringLiteral("real-screen-failure-%1-seen-%2").arg(name).arg(i + 1);
            was.save(QDir::current().filePath(file + QStringLiteral("-before.png")));
            stored.save(QDir::current().filePath(file + QStringLiteral("-stored.png")));
            ADD_FAILURE() << "the part seen at " << part.x() << ',' << part.y()
                          << " shows otherwise from the store than it showed before the close (" << file.toStdString()
                          << "-before.png, -stored.png)";
        }
        key(QStringLiteral("alt+z"));
        return gone(form.title);
    }

    // A part of the window as the screen shows it.
    QImage grab(const QString &w, const QRect &part)
    {
        const QString file = m_dir.filePath(QStringLiteral("grab.png"));
        QFile::remove(file);
        QProcess import;
        import.setProcessEnvironment(screenEnvironment());
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), w, file});
        if (!import.waitForFinished(kStep) || import.exitCode() != 0)
            return {};
        return QImage(file).copy(part).convertToFormat(QImage::Format_RGB32);
    }
    // A part as it is once its painting is over: alike in three grabs in a row.
    QImage settled(const QString &w, const QRect &part)
    {
        QImage last = grab(w, part);
        QElapsedTimer clock;
        clock.start();
        for (int alike = 1; alike < 3 && clock.elapsed() < kStep;) {
            QThread::msleep(100);
            const QImage now = grab(w, part);
            alike = now == last ? alike + 1 : 1;
            last = now;
        }
        return last;
    }

    // An amount with its grosze, a date as it is.
    static QString shown(const QString &value)
    {
        bool number = false;
        const double amount = value.toDouble(&number);
        return number || value.isEmpty() ? QString::number(amount, 'f', 2) : value;
    }

    static QString fileName(const Form &form, const Case &c)
    {
        return QString(form.name + u'-' + c.way + u'-' + c.state)
            .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")), QStringLiteral("_"));
    }

    void run(const Form &form, const QString &w, const QString &step)
    {
        const QString op = step.section(u' ', 0, 0);
        const QString arg = step.section(u' ', 1);
        if (op.startsWith(u'@')) {
            const int row = op.mid(1).toInt();
            EXPECT_TRUE(form.x.contains(arg)) << "no column " << arg.toStdString();
            click(w, form.x.value(arg), form.firstRow + (row - 1) * form.rowHeight);
        } else if (op == QLatin1String("dbl")) {
            const int row = arg.section(u' ', 0, 0).toInt();
            const QString column = arg.section(u' ', 1, 1);
            EXPECT_TRUE(form.x.contains(column)) << "no column " << column.toStdString();
            xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(form.x.value(column)),
                 QString::number(form.firstRow + (row - 1) * form.rowHeight), QStringLiteral("click"),
                 QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                 QStringLiteral("1")});
        } else if (op == QLatin1String("k")) {
            key(arg);
        } else if (op == QLatin1String("t")) {
            type(arg);
        } else if (op == QLatin1String("at")) {
            click(w, arg.section(u' ', 0, 0).toInt(), arg.section(u' ', 1, 1).toInt());
        } else if (op == QLatin1String("post")) {
            click(w, form.post.x(), form.post.y());
        } else if (op == QLatin1String("see")) {
            const QStringList n = arg.split(u' ');
            const QRect part(n.value(0).toInt(), n.value(1).toInt(), n.value(2).toInt(), n.value(3).toInt());
            const QImage shown = settled(w, part);
            EXPECT_FALSE(shown.isNull()) << "ImageMagick's import is missing (scripts/install-deps.sh installs it)";
            m_seen.append({part, shown});
        } else if (op == QLatin1String("clip")) {
            EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
                << "xclip is missing (scripts/install-deps.sh installs it)";
            QString text = arg;
            text.replace(QLatin1String("\\r"), QLatin1String("\r")).replace(QLatin1String("\\n"), QLatin1String("\n"));
            QProcess xclip;
            xclip.setProcessEnvironment(screenEnvironment());
            xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
            xclip.write(text.toUtf8());
            xclip.closeWriteChannel();
            EXPECT_TRUE(xclip.waitForFinished(kStep)); // it goes on in the background, holding the text
        } else if (op == QLatin1String("along") || op == QLatin1String("enter")) {
            for (const QString &value : arg.split(u' ', Qt::SkipEmptyParts)) {
                type(value);
                key(op == QLatin1String("along") ? QStringLiteral("Tab") : QStringLiteral("Return"));
            }
        } else {
            ADD_FAILURE() << "unknown step " << step.toStdString();
        }
    }

    // The form's rows by their codes: each amount column with its value.
    Rows rows(const Form &form)
    {
        Rows rows;
        eachRow(QStringLiteral("SELECT r.* FROM %1 r WHERE %2").arg(form.table, form.where), [&](const QSqlQuery &q) {
            const QSqlRecord r = q.record();
            QStringList codes, amounts;
            for (const QString &k : form.keys)
                codes << r.value(k).toString();
            for (const QString &a : form.amounts)
                amounts << a + u'=' + shown(r.value(a).toString());
            // A doubled row is a fault of its own: it shows beside the row, never hidden by it.
            QString key = codes.join(u'/');
            for (int copy = 2; rows.contains(key); ++copy)
                key = codes.join(u'/') + QStringLiteral(" (copy %1)").arg(copy);
            rows.insert(key, amounts.join(u' '));
        });
        return rows;
    }

    // Statements run in turn on the demo's database while the program has it open; false from the
    // first that fails (a transaction left open is rolled back as the connection closes).
    bool sql(const QStringList &statements)
    {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grids"));
            db.setDatabaseName(m_demo + QStringLiteral("/dane/Pellar.sqlite"));
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            ok = db.open();
            QSqlQuery q(db);
            for (const QString &s : statements) {
                if (!ok)
                    break;
                ok = q.exec(s);
                EXPECT_TRUE(ok) << s.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grids"));
        return ok;
    }

    // Every table as it is in the copy.
    bool restore(const QString &pristine)
    {
        QStringList statements{QStringLiteral("ATTACH DATABASE '%1' AS pristine").arg(pristine), QStringLiteral("BEGIN")};
        eachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
                [&statements](const QSqlQuery &q) {
                    const QString table = q.value(0).toString();
                    statements << QStringLiteral("DELETE FROM main.\"%1\"").arg(table)
                               << QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM pristine.\"%1\"").arg(table);
                });
        return sql(statements << QStringLiteral("COMMIT") << QStringLiteral("DETACH DATABASE pristine"));
    }

    QString m_main;
    QList<std::pair<QRect, QImage>> m_seen; // the parts seen in the case, as shown
};

} // namespace

namespace {

// The school's report of the kind in II kwartał 2004: its rows typed by hand, not the sums.
QString schoolRows(const QString &kind)
{
    return QStringLiteral("r.STATUS = '0' AND r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE a.ROK = '04' AND "
                          "a.OKRES = '2' AND a.TYPSPR = '%1' AND a.ID_Zq = "
                          "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Szko%nr 1%'))")
        .arg(kind);
}

// Rb-28S: 401, 411, 421, 426 and 430 of 801/80101; every way from every row state.
Form rb28s()
{
    Form f;
    f.name = QStringLiteral("Rb-28S");
    f.title = QStringLiteral("^Rb-28S - Szko");
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 95, 202); // "Wydatki"
        return t.window(QStringLiteral("^Rb-28S - Szko"));
    };
    f.table = QStringLiteral("ZqW2");
    f.where = schoolRows(QStringLiteral("W"));
    f.keys = QStringList{QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"), QStringLiteral("PAR4")};
    f.amounts = QStringList{QStringLiteral("R1"), QStringLiteral("R10"), QStringLiteral("R4"), QStringLiteral("R11"),
                            QStringLiteral("R12"), QStringLiteral("R9")};
    f.x = {{QStringLiteral("DZIAL"), 33}, {QStringLiteral("ROZDZIAL"), 75}, {QStringLiteral("PAR"), 113},
           {QStringLiteral("PAR4"), 141}, {QStringLiteral("R1"), 222},      {QStringLiteral("R10"), 357},
           {QStringLiteral("R4"), 492},   {QStringLiteral("R11"), 627},     {QStringLiteral("R12"), 762}};
    f.firstRow = 156;
    f.rowHeight = 20;
    f.post = QPoint(601, 15); // "✓"
    const QString r401 = QStringLiteral("801/80101/401/0"), r411 = QStringLiteral("801/80101/411/0"),
                  r417 = QStringLiteral("801/80101/417/0"), r421 = QStringLiteral("801/80101/421/0"),
                  r426 = QStringLiteral("801/80101/426/0"), r430 = QStringLiteral("801/80101/430/0");
    // New rows: one that sorts last, one after it, one that sorts first.
    const QString last = QStringLiteral("852/85219/430/0"), next = QStringLiteral("853/85395/430/0"),
                  first = QStringLiteral("750/75023/401/0");
    const QString down = QStringLiteral("@5 DZIAL; k Down; along 852 85219 430 0; ");   // a new row, sorting last
    const QString top = QStringLiteral("@5 DZIAL; k Down; along 750 75023 401 0; ");    // a new row, sorting first
    const QString R1 = QStringLiteral("R1"), R10 = QStringLiteral("R10"), R4 = QStringLiteral("R4"),
                  R11 = QStringLiteral("R11"), R12 = QStringLiteral("R12");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    f.cases = {
        {"Tab", "existing", "@2 R1; t 11; k Tab; t 22", {{r411, R1, A}, {r411, R10, B}}},
        {"Shift+Tab", "existing", "@2 R10; t 11; k shift+Tab; t 22", {{r411, R10, A}, {r411, R1, B}}},
        {"Enter", "existing", "@2 R1; t 11; k Return; t 22", {{r411, R1, A}, {r411, R10, B}}},
        {"Down", "existing", "@2 R1; t 11; k Down; t 22", {{r411, R1, A}, {r421, R1, B}}},
        {"Up", "existing", "@2 R4; t 11; k Up; t 22", {{r411, R4, A}, {r401, R4, B}}},
        {"click", "existing", "@2 R1; t 11; @4 R11; t 22", {{r411, R1, A}, {r426, R11, B}}},
        {"post", "existing", "@2 R10; t 11; post; t 22", {{r411, R10, B}}},
        {"Tab", "last", "@5 R11; t 11; k Tab; t 22", {{r430, R11, A}, {r430, R12, B}}},
        {"Enter", "last column of the last row", "@5 R12; t 11; k Return; along 853 85395 430 0; t 22",
         {{r430, R12, A}, {next, R1, B}}},
        {"Down", "last", "@5 R1; t 11; k Down Home; along 852 85219 430 0; t 22", {{r430, R1, A}, {last, R1, B}}},
        {"Down then Alt+Z", "last", "@5 R1; t 77; k Down", {{r430, R1, QStringLiteral("77")}}},
        {"Up", "last", "@5 R1; t 11; k Up; t 22", {{r430, R1, A}, {r426, R1, B}}},
        {"click", "last", "@5 R4; t 11; @1 R4; t 22", {{r430, R4, A}, {r401, R4, B}}},
        {"post", "last", "@5 R1; t 11; post; t 22", {{r430, R1, B}}},
        {"Tab", "new", down + "t 11; k Tab; t 22", {{last, R1, A}, {last, R10, B}}},
        {"Shift+Tab", "new", down + "k Tab; t 11; k shift+Tab; t 22", {{last, R10, A}, {last, R1, B}}},
        {"Enter", "new", "@5 DZIAL; k Down; enter 852 85219 430 0; t 11; k Return; t 22", {{last, R1, A}, {last, R10, B}}},
        {"Enter to the next row", "new", "@5 DZIAL; k Down; enter 852 85219 430 0 11; k Return Return Return Return; "
                                        "enter 853 85395 430 0 22",
         {{last, R1, A}, {next, R1, B}}},
        {"Down", "new", down + "t 11; k Down Home; along 853 85395 430 0; t 22", {{last, R1, A}, {next, R1, B}}},
        {"Up", "new", down + "t 11; k Up; t 22", {{last, R1, A}, {r430, R1, B}}},
        {"click", "new", down + "t 11; @2 R4; t 22", {{last, R1, A}, {r411, R4, B}}},
        {"post", "new", down + "t 11; post; t 22", {{last, R1, B}}},
        {"Down", "inserted", "@3 DZIAL; k Insert; along 801 80101 417 0; t 11; k Down; t 22", {{r417, R1, A}, {r421, R1, B}}},
        {"Tab", "re-sorted", top + "t 11; k Tab; t 22", {{first, R1, A}, {first, R10, B}}},
        // Down from the last row goes on in a new row, though the post sorts the row left first.
        {"Down", "re-sorted", top + "t 11; k Down; along 853 85395 430 0; t 22", {{first, R1, A}, {next, R1, B}}},
        // A new row typed from the paper: its codes sort it above the old last row (430), yet Tab
        // past its end goes on in a new row; the next row's codes never go over 430.
        {"Tab past the end", "re-sorted",
         "@5 DZIAL; k Down; along 801 80101 427 0 71; k Tab Tab Tab Tab; along 750 75011 401 0; t 72; post; @2 R4; t 33",
         {{QStringLiteral("801/80101/427/0"), R1, QStringLiteral("71")},
          {QStringLiteral("750/75011/401/0"), R1, QStringLiteral("72")},
          {r401, R4, QStringLiteral("33")}}},
        {"Up", "re-sorted", "@1 DZIAL; k Insert; along 852 85219 430 0; t 11; k Up; t 22", {{last, R1, A}, {r430, R1, B}}},
        // Screen row 6 shows 430 before the post and after it.
        {"click", "re-sorted", "@4 DZIAL; k Insert; along 750 75023 401 0; t 11; @6 R4; t 22", {{first, R1, A}, {r430, R4, B}}},
        {"post", "re-sorted", top + "t 11; post; t 22", {{first, R1, B}}},
        // A double click whose first press takes the new row's last code and posts the row, which
        // sorts to the top: screen row 4 shows 426 at the press and 421 after it; the double
        // click edits 426.
        {"double click", "re-sorted", "@5 DZIAL; k Down; along 750 75023 401; t 0; dbl 4 R12; t 22; k Return",
         {{first, R1, QStringLiteral("0")}, {r426, R12, B}}},
        // Shift+Tab and Enter inside a row do not post it: the re-sorted state is Tab's.
        // Faults seen on a real screen, one row each. A click after "PDR" goes to the cell clicked
        // (the rows keep their order: all are 801/80101).
        {"click after PDR", "sorted by paragraph", "@1 R1; at 835 15; @3 R4; t 55", {{r421, R4, QStringLiteral("55")}}},
        // A new row holding only its proposed Dział is dropped silently when left, by a click or Up
        // (back in the column Down was pressed in).
        {"click", "proposed row", "@1 R1; k ctrl+End; k Down; @2 R1; t 77", {{r411, R1, QStringLiteral("77")}}},
        {"Up", "proposed row", "@5 R1; k Down; k Up; t 77", {{r430, R1, QStringLiteral("77")}}},
        // End goes to the row's last editable cell, not into "U" or Dział.
        {"End", "existing", "@2 R1; k End; t 5", {{r411, R12, QStringLiteral("5")}}},
        // Shift+Tab at a row's first cell wraps to the row's last editable cell.
        {"Shift+Tab", "first cell", "@2 DZIAL; k shift+Tab; t 5", {{r411, R12, QStringLiteral("5")}}},
        // Tab past the row's end skips "U" and goes on to the next row's first cell, then through
        // its codes to its amounts.
        {"Tab", "row end", "@2 R12; t 5; k Tab Tab Tab Tab Tab; t 66", {{r411, R12, QStringLiteral("5")}, {r421, R1, QStringLiteral("66")}}},
        // Post, then the second value into another row: a post that dropped the first shows.
        {"post", "other row", "@2 R10; t 11; post; @4 R11; t 22", {{r411, R10, A}, {r426, R11, B}}},
        // Esc cancels the open cell, a second Esc the row's edit; neither closes the form or saves.
        {"Esc Esc", "existing", "@2 R1; t 55; k Escape; k Escape", {}},
        {"Esc", "nothing open", "@2 R1; k Escape; k Escape; k Escape", {}},
        // An amount over the limit is refused whole when the cell is left (said, OK): the cell keeps
        // it selected, so what is typed next replaces it, and nothing of it is stored.
        {"Tab", "over the limit", "@2 R1; t 1000000000000; k Tab; k Return; t 11; k Tab; post; @4 R11; t 22",
         {{r411, R1, A}, {r426, R11, B}}},
    };
    return f;
}

QStringList names(const char *list)
{
    return QString::fromLatin1(list).split(u' ');
}

// Rb-27S: 083, 092 and 097 of 801/80101; each way and each row state once, the amount left open
// by Down on the last row.
Form rb27s()
{
    Form f;
    f.name = QStringLiteral("Rb-27S");
    f.title = QStringLiteral("^Rb-27S - Szko");
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 95, 156); // "Dochody"
        return t.window(QStringLiteral("^Rb-27S - Szko"));
    };
    f.table = QStringLiteral("ZqD2");
    f.where = schoolRows(QStringLiteral("D"));
    f.keys = names("DZIAL ROZDZIAL PAR PAR4");
    f.amounts = names("R1 R2 R3 R4 R9 R10 R5 R6 R7 R8");
    f.x = {{QStringLiteral("DZIAL"), 34}, {QStringLiteral("ROZDZIAL"), 76}, {QStringLiteral("PAR"), 114},
           {QStringLiteral("PAR4"), 142}, {QStringLiteral("R1"), 223},      {QStringLiteral("R2"), 358},
           {QStringLiteral("R3"), 493},   {QStringLiteral("R4"), 628},      {QStringLiteral("R9"), 763}};
    f.firstRow = 157;
    f.rowHeight = 20;
    f.post = QPoint(601, 15);
    const QString r083 = QStringLiteral("801/80101/083/0"), r092 = QStringLiteral("801/80101/092/0"),
                  r097 = QStringLiteral("801/80101/097/0"), last = QStringLiteral("756/75615/031/0"),
                  late = QStringLiteral("852/85219/083/0");
    const QString R1 = QStringLiteral("R1"), R2 = QStringLiteral("R2"), R3 = QStringLiteral("R3"),
                  R4 = QStringLiteral("R4");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    f.cases = {
        {"Tab", "existing", "@1 R1; t 11; k Tab; t 22", {{r083, R1, A}, {r083, R2, B}}},
        {"Shift+Tab", "last", "@3 R4; t 11; k shift+Tab; t 22", {{r097, R4, A}, {r097, R3, B}}},
        {"Enter", "new", "@3 DZIAL; k Down; enter 756 75615 031 0; t 11; k Return; t 22", {{last, R1, A}, {last, R2, B}}},
        {"Down", "existing", "@1 R4; t 11; k Down; t 22", {{r083, R4, A}, {r092, R4, B}}},
        {"Down then Alt+Z", "last", "@3 R1; t 77; k Down", {{r097, R1, QStringLiteral("77")}}},
        // 852 sorts after 801: Up goes on from the last row to the one before it.
        {"Up", "re-sorted", "@1 DZIAL; k Insert; along 852 85219 083 0; t 11; k Up; t 22", {{late, R1, A}, {r097, R1, B}}},
        // Posted on leaving its codes, the new row is shown first by then: screen row 2 is 083.
        {"click", "new", "@3 DZIAL; k Down; along 756 75615 031 0; t 11; @2 R4; t 22", {{last, R1, A}, {r083, R4, B}}},
        {"post", "re-sorted", "@1 DZIAL; k Insert; along 756 75615 031 0; t 11; post; t 22", {{last, R1, B}}},
        // A click on the sideways scroll bar's arrow leaves the keys in the cell.
        {"scroll bar arrow", "last", "@3 R2; at 1345 581; t 56; k Return; t 7",
         {{r097, R2, QStringLiteral("56")}, {r097, R3, QStringLiteral("7")}}},
        // End, then Tab past the row's last cell: the next row's first cell, four Tabs on its R1.
        {"End, Tab", "existing", "@1 R1; k End; t 51; k Tab; k Tab Tab Tab Tab; t 22",
         {{r083, QStringLiteral("R8"), QStringLiteral("51")}, {r092, R1, B}}},
    };
    return f;
}

// The town hall's II kwartał 2004 on the tab of Rb-3x, Rb-50 and Rb-27ZZ.
void townHallTab(RealScreenGrids &t, const QString &main)
{
    t.click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
}

// The report of the button, through "Wybierz sprawozdanie do edycji" (its only part or plan entry).
QString chosenReport(RealScreenGrids &t, const QString &main, int y, const QString &title)
{
    t.click(main, 95, y);
    if (t.window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty())
        return {};
    t.key(QStringLiteral("Return"));
    return t.window(title);
}

// The town hall's report of the kind in II kwartał 2004: all its rows.
QString townHallReport(const QString &kind)
{
    return QStringLiteral("r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE a.ROK = '04' AND "
                          "a.OKRES = '2' AND a.TYPSPR = '%1' AND a.ID_Zq = "
                          "(SELECT MIN(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Urz%d Miasta%'))")
        .arg(kind);
}

// The town hall's report of the kind in II kwartał 2004: its rows typed by hand, not the sums.
QString townHallRows(const QString &kind)
{
    return QStringLiteral("r.STATUS = '0' AND ") + townHallReport(kind);
}

// Rb-27ZZ of the town hall: 750/75011/069 and 852/85214/097.
Form rb27zz()
{
    Form f;
    f.name = QStringLiteral("Rb-27ZZ");
    f.title = QStringLiteral("^Rb-ZZ - Urz");
    f.school = false;
    f.prepare = townHallTab;
    f.open = [](RealScreenGrids &t, const QString &main) {
        return chosenReport(t, main, 386, QStringLiteral("^Rb-ZZ - Urz"));
    };
    f.table = QStringLiteral("ZqRBZZ");
    f.where = townHallRows(QStringLiteral("RBZZ"));
    f.keys = names("DZIAL ROZDZIAL PAR PAR4");
    f.amounts = names("R1 R2 R4 R11 R12 R10 R5 R6");
    f.x = {{QStringLiteral("DZIAL"), 26}, {QStringLiteral("ROZDZIAL"), 76}, {QStringLiteral("PAR"), 129},
           {QStringLiteral("PAR4"), 164}, {QStringLiteral("R1"), 232},      {QStringLiteral("R2"), 356},
           {QStringLiteral("R4"), 479},   {QStringLiteral("R11"), 589}};
    f.firstRow = 163;
    f.rowHeight = 20;
    f.post = QPoint(127, 623);
    const QString r069 = QStringLiteral("750/75011/069/0"), r097 = QStringLiteral("852/85214/097/0"),
                  last = QStringLiteral("852/85216/069/0");
    const QString R1 = QStringLiteral("R1"), R2 = QStringLiteral("R2"), R4 = QStringLiteral("R4");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    f.cases = {
        {"Tab", "existing", "@1 R1; t 11; k Tab; t 22", {{r069, R1, A}, {r069, R2, B}}},
        {"Shift+Tab", "new", "@2 DZIAL; k Down; along 852 85216 069 0; k Tab; t 11; k shift+Tab; t 22",
         {{last, R2, A}, {last, R1, B}}},
        {"Enter", "last", "@2 R2; t 11; k Return; t 22", {{r097, R2, A}, {r097, R4, B}}},
        {"Down", "existing", "@1 R1; t 11; k Down; t 22", {{r069, R1, A}, {r097, R1, B}}},
        {"Down then Alt+Z", "last", "@2 R1; t 77; k Down", {{r097, R1, QStringLiteral("77")}}},
        {"Up", "last", "@2 R4; t 11; k Up; t 22", {{r097, R4, A}, {r069, R4, B}}},
        {"click", "existing", "@1 R4; t 11; @2 R1; t 22", {{r069, R4, A}, {r097, R1, B}}},
        {"post", "re-sorted", "@1 DZIAL; k Insert; along 852 85216 069 0; t 11; post; t 22", {{last, R1, B}}},
        {"post", "other cell", "@1 R1; t 11; post; @2 R4; t 22", {{r069, R1, A}, {r097, R4, B}}},
        {"Esc Esc", "existing", "@1 R1; t 55; k Escape; k Escape", {}},
        // Tab from a new row's first amount goes on to the next: both amounts are kept.
        {"8 Tab 9", "new", "@2 DZIAL; k Down; along 852 85216 069 0; t 8; k Tab; t 9; post; @1 R4; t 22",
         {{last, R1, QStringLiteral("8")}, {last, R2, QStringLiteral("9")}, {r069, R4, B}}},
        // Two rows: a click after a re-sort would land on a row that moved; Rb-28S and Rb-30 have it.
    };
    return f;
}

// Rb-50 of the town hall: "3. Gmina - dochody" (750/75011/201, 852/85214/201) and "4. Gmina -
// wydatki" (750/75011/401 and 411, 852/85214/311 and 411); each chapter takes what is typed.
Form rb50()
{
    Form f;
    f.name = QStringLiteral("Rb-50");
    f.title = QStringLiteral("^Rb-50 - Urz");
    f.school = false;
    f.prepare = townHallTab;
    f.open = [](RealScreenGrids &t, const QString &main) {
        return chosenReport(t, main, 340, QStringLiteral("^Rb-50 - Urz"));
    };
    f.table = QStringLiteral("ZqRB50");
    f.where = townHallRows(QStringLiteral("RB50"));
    f.keys = names("SYMBOL DZIAL ROZDZIAL PAR PAR4");
    f.amounts = names("KW1 KW2");
    f.x = {{QStringLiteral("KOD"), 21}, {QStringLiteral("DZIAL"), 58}, {QStringLiteral("ROZDZIAL"), 111},
           {QStringLiteral("PAR"), 173}, {QStringLiteral("PAR4"), 219}, {QStringLiteral("KW1"), 319},
           {QStringLiteral("KW2"), 493}};
    f.firstRow = 191;
    f.rowHeight = 20;
    f.post = QPoint(127, 623);
    const QString d750 = QStringLiteral("D/750/75011/201/0"), d852 = QStringLiteral("D/852/85214/201/0"),
                  dNew = QStringLiteral("D/852/85219/201/0"), w852 = QStringLiteral("W/852/85214/311/0"),
                  w750 = QStringLiteral("W/750/75011/411/0"), w852b = QStringLiteral("W/852/85214/411/0");
    const QString KW1 = QStringLiteral("KW1"), KW2 = QStringLiteral("KW2");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    const QString spending = QStringLiteral("at 214 102; "); // "4. Gmina - wydatki"
    f.cases = {
        {"Tab", "later chapter", "@2 KW1; t 5; k Tab; t 7; k Tab", {{d852, KW1, QStringLiteral("5")}, {d852, KW2, QStringLiteral("7")}}},
        {"Tab", "first chapter", "@1 KW1; t 11; k Tab; t 22", {{d750, KW1, A}, {d750, KW2, B}}},
        {"Shift+Tab", "existing", "@1 KW2; t 11; k shift+Tab; t 22", {{d750, KW2, A}, {d750, KW1, B}}},
        {"Enter", "last", "@2 KW1; t 11; k Return; t 22", {{d852, KW1, A}, {d852, KW2, B}}},
        {"Down", "existing", "@1 KW1; t 11; k Down; t 22", {{d750, KW1, A}, {d852, KW1, B}}},
        {"Down then Alt+Z", "last", "@2 KW1; t 77; k Down", {{d852, KW1, QStringLiteral("77")}}},
        {"Down untouched then Alt+Z", "last", "@2 KW1; k Down", {}},
        {"Up", "last", "@2 KW2; t 11; k Up; t 22", {{d852, KW2, A}, {d750, KW2, B}}},
        {"click", "existing", "@1 KW1; t 11; @2 KW2; t 22", {{d750, KW1, A}, {d852, KW2, B}}},
        {"post", "last", "@2 KW1; t 11; post; t 22", {{d852, KW1, B}}},
        {"post", "first chapter", "@1 KW2; t 11; post; t 22", {{d750, KW2, B}}},
        {"post", "other cell", "@1 KW1; t 11; post; @2 KW2; t 22", {{d750, KW1, A}, {d852, KW2, B}}},
        {"Esc Esc", "existing", "@1 KW1; t 55; k Escape; k Escape", {}},
        // The paragraph list's keys are the grid's list's: End, Home and the arrows move in it
        // without choosing, Enter chooses; the row's amounts go with it to its new paragraph.
        {"F5 keys", "paragraph list", "@1 PAR; k F5; k End; k Home; k Down; k Up; k Down; k Return; @1 KW1; t 11; post; @2 KW2; t 22",
         {{d750, {}, {}}, {QStringLiteral("D/750/75011/002/0"), KW1, A},
          {QStringLiteral("D/750/75011/002/0"), KW2, QStringLiteral("92500")}, {d852, KW2, B}}},
        {"Tab", "new", "@2 KOD; k Down; along 852 85219 201 0; t 11; k Tab; t 22", {{dNew, KW1, A}, {dNew, KW2, B}}},
        {"Up", "re-sorted", "@1 KOD; k Insert; along 852 85219 201 0; t 11; k Up; t 22", {{dNew, KW1, A}, {d852, KW1, B}}},
        {"Tab", "spending, later chapter", spending + "@3 KW1; t 11; k Tab; t 22", {{w852, KW1, A}, {w852, KW2, B}}},
        {"Down", "spending, into the later chapter", spending + "@2 KW1; t 11; k Down; t 22", {{w750, KW1, A}, {w852, KW1, B}}},
        {"click", "spending, later chapter", spending + "@4 KW1; t 11; @3 KW2; t 22", {{w852b, KW1, A}, {w852, KW2, B}}},
    };
    return f;
}

// A town hall's form in manual summing, read with its chapters' sum rows (STATUS 1), each named by
// its control number.
Form withSumRows(Form f, const QString &kind, const char *keys)
{
    f.name += QStringLiteral(" typed sums");
    f.where = townHallReport(kind);
    f.keys = names(keys);
    return f;
}

// Rb-50 of the town hall in manual summing: the chapter sums typed under the grid ("Wprowadzone")
// are taken by whatever comes next with the cursor still in them, a sheet turned or the navigator's
// post, a second value typed after it; the position rows beside them.
Form rb50TypedSums()
{
    Form f = withSumRows(rb50(), QStringLiteral("RB50"), "STATUS SYMBOL DZIAL ROZDZIAL PAR");
    const QString typedSum = QStringLiteral("at 384 546; k ctrl+a; t 4444"); // "Wprowadzone", plan
    const QString KW1 = QStringLiteral("KW1"), d750 = QStringLiteral("1/D/750/75011/77771");
    f.cases = {
        {"sheet tab", "typed chapter sum", "@1 KW2; " + typedSum + "; at 214 102; @1 KW1; t 22; post",
         {{d750, KW1, QStringLiteral("4444")}, {QStringLiteral("0/W/750/75011/401"), KW1, QStringLiteral("22")}}},
        // The post takes the typed sum before it posts the row being typed and counts its chapter.
        {"post", "typed chapter sum",
         "@2 KW1; t 22; post; @1 KW2; t 11; " + typedSum + "; post; @2 KW2; t 33",
         {{QStringLiteral("0/D/852/85214/201"), KW1, QStringLiteral("22")},
          {QStringLiteral("0/D/750/75011/201"), QStringLiteral("KW2"), QStringLiteral("11")},
          {d750, KW1, QStringLiteral("4444")},
          {QStringLiteral("0/D/852/85214/201"), QStringLiteral("KW2"), QStringLiteral("33")}}},
    };
    return f;
}

// Rb-27ZZ of the town hall in manual summing: the chapter's R2 typed under the grid, over what it
// holds, is taken by the navigator's post with the cursor still in it; the copy of the computed sums
// counts an amount left open; a second value typed in the grid after each.
Form rb27zzTypedSums()
{
    Form f = withSumRows(rb27zz(), QStringLiteral("RBZZ"), "STATUS DZIAL ROZDZIAL PAR PAR4");
    const QString R1 = QStringLiteral("R1"), r097 = QStringLiteral("0/852/85214/097/0");
    const QString typedSum = QStringLiteral("at 426 546; k ctrl+a; t 4444"); // "Wprowadzone", R2
    f.cases = {
        // The post takes the typed sum before it posts the row being typed and counts its chapter.
        {"post", "typed chapter sum", "@1 R4; t 11; " + typedSum + "; post; @2 R1; t 33",
         {{QStringLiteral("0/750/75011/069/0"), QStringLiteral("R4"), QStringLiteral("11")},
          {QStringLiteral("1/750/75011/76451/"), QStringLiteral("R2"), QStringLiteral("4444")},
          {r097, R1, QStringLiteral("33")}}},
        // The copy of the computed sums ("↓") counts the amount typed and not left.
        {"copy", "typed amount", "@1 R1; t 11; at 17 546; post; @2 R1; t 33",
         {{QStringLiteral("0/750/75011/069/0"), R1, QStringLiteral("11")},
          {QStringLiteral("1/750/75011/76451/"), R1, QStringLiteral("11")},
          {r097, R1, QStringLiteral("33")}}},
    };
    return f;
}

// The school's Rb-30 to Rb-33 of I kwartał 2004, from the tab of Rb-3x.
void schoolPlans(RealScreenGrids &t, const QString &main)
{
    t.click(main, 435, 20); // "Okres"
    t.key(QStringLiteral("Up Return")); // "kwart. 1"
    t.click(main, 540, 77); // the unit: the school, the second of the list
    t.key(QStringLiteral("Down Return"));
    t.click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
}

// Sheet A of an Rb-3x report: its "G" rows; one geometry for all four.
Form rb3x(const char *kind, int button)
{
    Form f;
    f.name = QStringLiteral("Rb-%1").arg(QLatin1String(kind).mid(2));
    f.title = QStringLiteral("^%1 - Szko").arg(f.name);
    f.school = false;
    f.prepare = schoolPlans;
    const QString title = f.title;
    f.open = [button, title](RealScreenGrids &t, const QString &main) { return chosenReport(t, main, button, title); };
    f.table = QStringLiteral("ZqRB%1").arg(QLatin1String(kind).mid(2));
    f.where = QStringLiteral("r.KOD = 'G' AND r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE a.ROK = '04' AND "
                             "a.OKRES = '1' AND a.TYPSPR = '%1' AND a.ID_Zq = "
                             "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Szko%nr 1%'))")
                  .arg(QLatin1String(kind));
    f.keys = names("KOD PAR PAR4");
    f.amounts = QLatin1String(kind) == QLatin1String("RB32") ? names("R1 R4") : names("R1 R4 R5");
    f.x = {{QStringLiteral("KOD"), 26}, {QStringLiteral("PAR"), 104}, {QStringLiteral("PAR4"), 177},
           {QStringLiteral("R1"), 255}, {QStringLiteral("R4"), 385}};
    f.firstRow = 148;
    f.rowHeight = 22;
    f.post = QPoint(127, 623);
    return f;
}

// Rb-30: 083 and 092; after a new row sorts to the top, a click on the first screen row.
Form rb30()
{
    Form f = rb3x("RB30", 156);
    const QString g083 = QStringLiteral("G/083/0"), g092 = QStringLiteral("G/092/0"), g069 = QStringLiteral("G/069/0"),
                  g097 = QStringLiteral("G/097/0");
    const QString R1 = QStringLiteral("R1"), R4 = QStringLiteral("R4");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    f.cases = {
        // The click takes the new row's last code and posts the row, which sorts to the top: the
        // click goes to the record clicked (083), lit where the post sorted it. (Leaving a code
        // column posts the row already, so its amount goes in after the sort.)
        {"click", "re-sorted", "@2 PAR; k Down; along 069; t 0; @1 R4; t 999; k Tab",
         {{g069, R1, QStringLiteral("0")}, {g083, R4, QStringLiteral("999")}}},
        {"Tab", "new row posted", "@2 PAR; k Down; along 069 0; t 11; @1 R4; t 999; k Tab",
         {{g069, R1, A}, {g069, R4, QStringLiteral("999")}}},
        {"Tab", "existing", "@1 R1; t 11; k Tab; t 22", {{g083, R1, A}, {g083, R4, B}}},
        {"Shift+Tab", "existing", "@1 R4; t 11; k shift+Tab; t 22", {{g083, R4, A}, {g083, R1, B}}},
        {"Enter", "last", "@2 R1; t 11; k Return; t 22", {{g092, R1, A}, {g092, R4, B}}},
        {"Down", "existing", "@1 R1; t 11; k Down; t 22", {{g083, R1, A}, {g092, R1, B}}},
        {"Down then Alt+Z", "new", "@2 PAR; k Down; along 097 0; t 11; k Down", {{g097, R1, A}}},
        // A row Down added past the last, nothing typed into it: it goes, and Alt+Z closes the form.
        {"Down untouched then Alt+Z", "last", "@2 R1; k Down", {}},
        {"Up", "last", "@2 R4; t 11; k Up; t 22", {{g092, R4, A}, {g083, R4, B}}},
        {"post", "new", "@2 PAR; k Down; along 097 0; t 11; post; t 22", {{g097, R1, B}}},
        {"post", "other cell", "@1 R1; t 11; post; @2 R4; t 22", {{g083, R1, A}, {g092, R4, B}}},
        // Shift+Tab back past the row's first cell after an edit wraps to its last; the amount stays.
        {"Shift+Tab x4", "existing", "@1 R1; t 55; k shift+Tab shift+Tab shift+Tab shift+Tab; post; @2 R4; t 22",
         {{g083, R1, QStringLiteral("55")}, {g092, R4, B}}},
        // End in an open cell whose caret stands at its end: the row's last cell, not on in the text.
        {"End in an open cell", "existing", "@1 R1; t 114; k End; t 115; post; @2 R4; t 22",
         {{g083, R1, QStringLiteral("114")}, {g092, R4, B}, {g083, QStringLiteral("R5"), QStringLiteral("115")}}},
        // Down from an amount of the last row: the new row starts in its paragraph.
        {"Down from an amount", "last", "@2 R4; k Down; along 097 0; t 11; post; @1 R4; t 22",
         {{g097, R1, A}, {g083, R4, B}}},
    };
    return f;
}

// Rb-31 to Rb-33: one row each; a new row sorting after it and one sorting before it.
Form rb3xOneRow(const char *kind, int button, const char *row, const char *after, const char *before)
{
    Form f = rb3x(kind, button);
    const QString g = QStringLiteral("G/%1/0").arg(QLatin1String(row));
    const QString late = QStringLiteral("G/%1/0").arg(QLatin1String(after)),
                  early = QStringLiteral("G/%1/0").arg(QLatin1String(before));
    const QString R1 = QStringLiteral("R1"), R4 = QStringLiteral("R4");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    const QString newLate = QStringLiteral("@1 PAR; k Down; along %1 0; ").arg(QLatin1String(after));
    const QString newEarly = QStringLiteral("@1 PAR; k Down; along %1 0; ").arg(QLatin1String(before));
    f.cases = {
        {"Tab", "existing", "@1 R1; t 11; k Tab; t 22", {{g, R1, A}, {g, R4, B}}},
        {"Shift+Tab", "last", "@1 R4; t 11; k shift+Tab; t 22", {{g, R4, A}, {g, R1, B}}},
        {"Down then Alt+Z", "last", "@1 R1; t 77; k Down", {{g, R1, QStringLiteral("77")}}},
        {"Down untouched then Alt+Z", "last", "@1 R1; k Down", {}},
        {"Enter", "new", newLate + "t 11; k Return; t 22", {{late, R1, A}, {late, R4, B}}},
        {"Up", "new", newLate + "t 11; k Up; t 22", {{late, R1, A}, {g, R1, B}}},
        {"click", "new", newLate + "t 11; @1 R4; t 22", {{late, R1, A}, {g, R4, B}}},
        {"Down", "re-sorted", newEarly + "t 11; k Down; along " + QLatin1String(after) + " 0; t 22",
         {{early, R1, A}, {late, R1, B}}},
        {"post", "re-sorted", newEarly + "t 11; post; t 22", {{early, R1, B}}},
    };
    return f;
}

// Rb-30 sheet A with its totals: H (the rows and K 100, the control number over its Paragraf) and
// L 190 (H and K 110) shown as counted, and stored so, however the row typed into is left.
Form rb30Totals()
{
    Form f = rb3x("RB30", 156);
    f.name = QStringLiteral("Rb-30 totals");
    f.where.replace(QStringLiteral("r.KOD = 'G'"), QStringLiteral("r.KOD IN ('G', 'H', 'K', 'L')"));
    const QString g083 = QStringLiteral("G/083/0"), g092 = QStringLiteral("G/092/0"), h = QStringLiteral("H/82656/"),
                  k110 = QStringLiteral("K/110/"), l = QStringLiteral("L/190/");
    const QString R1 = QStringLiteral("R1"), R4 = QStringLiteral("R4");
    // The lower grid's rows K 100, H, K 110, L 190 stand at y 435, 457, 479 and 501; its R1 at x 229,
    // the control number at x 104. "see" takes H's R1, or the control number, without its borders.
    const QString kR1 = QStringLiteral("at 229 479; "), hR1 = QStringLiteral("see 168 449 122 17; "),
                  hNumber = QStringLiteral("see 47 449 114 17; ");
    const QString sheetB = QStringLiteral("at 145 104; "), sheetA = QStringLiteral("at 55 104; ");
    // 083's R1 of 45 000 made 130: H and L 190 go from 46 700 to 130 + 200 + 1 500.
    const QList<Cell> typed{{g083, R1, QStringLiteral("130")}, {h, R1, QStringLiteral("1830")},
                            {l, R1, QStringLiteral("1830")}};
    // And 092's R4 of 43,50 made 22: 11 800 + 22 + 1 500.
    const QList<Cell> both = typed + QList<Cell>{{g092, R4, QStringLiteral("22")}, {h, R4, QStringLiteral("13322")},
                                                 {l, R4, QStringLiteral("13322")}};
    f.cases = {
        {"click into K 110", "row typed into", "@1 R1; t 130; " + kR1 + hR1 + "t 7; k Tab",
         {{g083, R1, QStringLiteral("130")}, {h, R1, QStringLiteral("1830")}, {k110, R1, QStringLiteral("7")},
          {l, R1, QStringLiteral("1837")}}},
        {"sheet turn", "row typed into", "@1 R1; t 130; " + sheetB + sheetA + hR1 + "@2 R4; t 22", both},
        // The control number typed with the row still open: counted anew at once, the digit gone.
        // It is seen once the keys are in the remark (no caret over it; the remark recounts nothing).
        {"control number typed, Esc", "row typed into",
         "@1 R1; t 130; at 104 457; k End; t 5; k Escape; at 400 560; " + hNumber + "@2 R4; t 22", both},
    };
    return f;
}

// The town hall's Rb-33 of I kwartał 2004, not yet begun: its sheet B (paragraph rows M) reached by
// Enter along sheet A's lower grid, from K 100's R1 (K 100, the control number, H, K 110, L 190, on).
Form rb33TownHall()
{
    Form f = rb3x("RB33", 294);
    f.name = QStringLiteral("Rb-33 town hall");
    f.title = QStringLiteral("^Rb-33 - Urz");
    f.prepare = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 435, 20); // "Okres"
        t.key(QStringLiteral("Up Return")); // "kwart. 1"
        t.click(main, 334, 113); // "Rb-3x, 50, 27ZZ"
    };
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 95, 294); // "Rb-33"
        if (t.window(QStringLiteral("^Wybierz sprawozdanie do edycji")).isEmpty())
            return QString();
        t.key(QStringLiteral("Return"));
        // "Czy chcesz zainicjować nowe sprawozdanie …?": "Tak".
        const QString question = t.otherWindow(QStringLiteral("^Pellar$"), main);
        if (question.isEmpty())
            return QString();
        t.xdo({QStringLiteral("windowfocus"), question});
        t.key(QStringLiteral("Return"));
        return t.window(QStringLiteral("^Rb-33 - Urz"));
    };
    f.where = QStringLiteral("r.KOD = 'M' AND r.IDSPRAW = (SELECT MAX(a.IDSPRAW) FROM ZqSPRAWAKT a WHERE a.ROK = '04' "
                             "AND a.OKRES = '1' AND a.TYPSPR = 'RB33' AND a.ID_Zq = "
                             "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Urz%'))");
    f.noRows = true;
    const QString toSheetB = QStringLiteral("at 229 435; k ") + QStringLiteral("Return ").repeated(13).trimmed() +
                             QStringLiteral("; ");
    const QString R1 = QStringLiteral("R1"), R4 = QStringLiteral("R4");
    f.cases = {
        // A digit typed into the empty paragraph grid starts a row, in its paragraph.
        {"Enter chain, digits", "empty grid", toSheetB + "along 430 0; t 11; post; @1 R4; t 22",
         {{QStringLiteral("M/430/0"), R1, QStringLiteral("11")}, {QStringLiteral("M/430/0"), R4, QStringLiteral("22")}}},
        // F5 there drops the paragraph list at once (its first, 200, lit); the code chosen makes
        // the row, and the cursor goes on past it.
        {"Enter chain, F5", "empty grid", toSheetB + "k F5; k Return; along 0; t 11; post; @1 R4; t 22",
         {{QStringLiteral("M/200/0"), R1, QStringLiteral("11")}, {QStringLiteral("M/200/0"), R4, QStringLiteral("22")}}},
    };
    return f;
}

// The main window's period made IV kwartał 2003.
void fourthQuarterOf2003(RealScreenGrids &t, const QString &main)
{
    t.click(main, 270, 20); // "Rok"
    t.key(QStringLiteral("Up Return")); // 2003
    t.click(main, 435, 20); // "Okres"
    t.key(QStringLiteral("Down Down Return")); // "kwart. 4"
}

// The town hall's "Dochody utracone" of IV kwartał 2003 (from 2004 on it is not due): its fields,
// G8 clicked at x 120; Enter goes on to G9, and from G9, the sheet's last, to the next sheet's H.
Form rbU()
{
    Form f;
    f.name = QStringLiteral("Rb-U");
    f.title = QStringLiteral("^Dochody utracone - Urz");
    f.school = false;
    f.prepare = fourthQuarterOf2003;
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 95, 412); // "Doch. utrac."
        return t.window(QStringLiteral("^Dochody utracone - Urz"));
    };
    f.table = QStringLiteral("ZqU2");
    f.where = QStringLiteral("r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE a.TYPSPR = 'U' AND a.ROK = '03' "
                             "AND a.OKRES = '4' AND a.ID_Zq = (SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Urz%'))");
    f.keys = names("ROK KWARTAL");
    f.amounts = names("G8 G9 H");
    f.x = {{QStringLiteral("G8"), 120}};
    f.firstRow = 377;
    const QString row = QStringLiteral("03/4");
    f.cases = {
        {"Enter", "field not the sheet's last", "@1 G8; enter 301 302; t 303",
         {{row, QStringLiteral("G8"), QStringLiteral("301")}, {row, QStringLiteral("G9"), QStringLiteral("302")},
          {row, QStringLiteral("H"), QStringLiteral("303")}}},
    };
    return f;
}

// The school's Rb-Z of I kwartał 2004, its list "Kredyty zagraniczne": one credit (Lp. 1, 25 000 EUR).
Form rbZ()
{
    Form f;
    f.name = QStringLiteral("Rb-Z");
    f.title = QStringLiteral("^Rb-Z - Szko");
    f.prepare = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 435, 20); // "Okres"
        t.key(QStringLiteral("Up Return")); // "kwart. 1"
    };
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 95, 248); // "Zobowiązania"
        return t.window(QStringLiteral("^Rb-Z - Szko"));
    };
    f.table = QStringLiteral("ZqZ2KZ");
    f.where = QStringLiteral("r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE a.ROK = '04' AND a.OKRES = '1' AND "
                             "a.TYPSPR = 'Z' AND a.ID_Zq = (SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Szko%nr 1%'))");
    f.keys = names("LP");
    f.amounts = names("KZN KZO KDZ"); // and the date of the credit
    f.x = {{QStringLiteral("LP"), 57},   {QStringLiteral("KZN"), 174}, {QStringLiteral("KZW"), 292},
           {QStringLiteral("KZO"), 409}, {QStringLiteral("KDZ"), 538}, {QStringLiteral("KDS"), 650}};
    f.firstRow = 121;
    f.rowHeight = 31;
    f.post = QPoint(127, 623); // "✓"
    const QString one = QStringLiteral("1"), two = QStringLiteral("2");
    const QString KZN = QStringLiteral("KZN"), KZO = QStringLiteral("KZO");
    const QString list = QStringLiteral("at 711 76; "); // "Kredyty zagraniczne"
    f.cases = {
        // A new row left without its amount is cancelled silently, never stored blank.
        {"Down then Up", "new", list + "@1 KZN; k Down; k Up", {}},
        // Enter at the row's end appends a row as Down does: Lp. 2 and PLN proposed, the cursor on
        // its amount (Lp. takes no keys).
        {"Enter", "row end", list + "@1 KDS; k Return; t 3000", {{two, KZN, QStringLiteral("3000")}}},
        {"Down", "last", list + "@1 KZN; k Down; t 44; k Tab Tab; t 3", {{two, KZN, QStringLiteral("44")}, {two, KZO, QStringLiteral("3")}}},
        {"post", "other cell", list + "@1 KZN; t 11; post; @1 KZO; t 22", {{one, KZN, QStringLiteral("11")}, {one, KZO, QStringLiteral("22")}}},
        {"Tab", "existing", list + "@1 KZN; t 11; k Tab Tab; t 22", {{one, KZN, QStringLiteral("11")}, {one, KZO, QStringLiteral("22")}}},
        {"Esc Esc", "existing", list + "@1 KZN; t 55; k Escape; k Escape", {}},
        // F5's menu of currencies holds the keys (Down moves in it), Esc shuts it and the list has
        // them again, with a cell open or not; a press elsewhere shuts it and goes no further.
        {"F5 Esc", "menu moved in", list + "@1 KZN; k F5; k Down; k Escape; @1 KZN; k F5; k Escape; t 77",
         {{one, KZN, QStringLiteral("77")}}},
        {"F5 Esc", "menu moved in, a cell open",
         list + "@1 KZN; k F5; k Down; k Escape; @1 KZN; t 5; k F5; k Escape; t 77", {{one, KZN, QStringLiteral("77")}}},
        {"F5 click", "menu", list + "@1 KZN; k F5; @1 KZO; t 66", {{one, KZN, QStringLiteral("66")}}},
        // A date the rule refuses ("2004-7-5") is said (OK) and stays in its open cell as typed, the
        // cursor with it: mended there ("2004-07-05"), it is taken.
        {"Tab", "refused date",
         list + "@1 KDZ; t 2004-7-5; k Tab; k Return; k Home Right Right Right Right Right; t 0; k End Left; t 0; "
                "k Tab; post; @1 KZN; t 33",
         {{one, QStringLiteral("KDZ"), QStringLiteral("2004-07-05")}, {one, KZN, QStringLiteral("33")}}},
    };
    return f;
}

// The school's Rb-Z of I kwartał 2004, its fixed fields: a spreadsheet's cell pasted into E1 (its
// line break with it) is the amount; Tab goes on down the column to E11.
Form rbZFields()
{
    Form f = rbZ();
    f.name = QStringLiteral("Rb-Z fields");
    f.table = QStringLiteral("ZqZ2");
    f.keys = names("ROK KWARTAL");
    f.amounts = names("E1 E11");
    f.x.clear();
    const QString row = QStringLiteral("04/1");
    f.cases = {
        {"paste", "line break", "at 262 269; clip 1234,56\\n; k ctrl+a ctrl+v Tab; t 22; post",
         {{row, QStringLiteral("E1"), QStringLiteral("1234.56")}, {row, QStringLiteral("E11"), QStringLiteral("22")}}},
    };
    return f;
}

// The balance of "Przedszkole Miejskie nr 2" (the fourth unit), 2003 IV kwartał, its sheet "Aktywa":
// positions 5 to 9 (1.1. Grunty to 1.5. Inne środki trwałe) take what is typed; the sums above them
// are not read.
Form bilans()
{
    Form f;
    f.name = QStringLiteral("Bilans");
    f.title = QStringLiteral("^Bilans - Przedsz");
    f.school = false;
    f.prepare = [](RealScreenGrids &t, const QString &main) {
        fourthQuarterOf2003(t, main);
        t.click(main, 540, 77); // the unit
        t.key(QStringLiteral("Down Down Down Return"));
        t.click(main, 555, 113); // "Bilans"
    };
    f.open = [](RealScreenGrids &t, const QString &main) {
        t.click(main, 105, 182); // "Bilans" of "Bilans jednostki"
        return t.window(QStringLiteral("^Bilans - Przedsz"));
    };
    f.table = QStringLiteral("ZqBILJ");
    f.where = QStringLiteral("r.ID_BILPOZ BETWEEN 5 AND 9 AND r.IDSPRAW = (SELECT a.IDSPRAW FROM ZqSPRAWAKT a WHERE "
                             "a.TYPSPR = 'BILJ' AND a.ROK = '03' AND a.OKRES = '4' AND a.ID_Zq = "
                             "(SELECT MAX(ID_Zq) FROM ZqOBS WHERE NAZWA LIKE 'Przedszkole%'))");
    f.keys = names("ID_BILPOZ");
    f.amounts = names("SPOCZ SKON");
    f.x = {{QStringLiteral("Nazwa"), 240}, {QStringLiteral("SPOCZ"), 529}, {QStringLiteral("SKON"), 689}};
    f.firstRow = 150;
    f.rowHeight = 20;
    f.post = QPoint(127, 683); // "✓"
    const QString SPOCZ = QStringLiteral("SPOCZ"), SKON = QStringLiteral("SKON");
    const QString A = QStringLiteral("11"), B = QStringLiteral("22");
    f.cases = {
        // Enter at the row's end goes on to the next row's first amount, past "U" and the name.
        {"Enter", "row end", "@5 SKON; t 11; k Return; t 22", {{QStringLiteral("5"), SKON, A}, {QStringLiteral("6"), SPOCZ, B}}},
        // A value left open when the form is closed is stored.
        {"Alt+Z", "open cell", "@6 SPOCZ; t 33", {{QStringLiteral("6"), SPOCZ, QStringLiteral("33")}}},
        {"Tab", "existing", "@7 SPOCZ; t 11; k Tab; t 22", {{QStringLiteral("7"), SPOCZ, A}, {QStringLiteral("7"), SKON, B}}},
        {"Down", "existing", "@5 SPOCZ; t 11; k Down; t 22", {{QStringLiteral("5"), SPOCZ, A}, {QStringLiteral("6"), SPOCZ, B}}},
        {"click", "name cell", "@8 Nazwa; t 44", {{QStringLiteral("8"), SPOCZ, QStringLiteral("44")}}},
        {"post", "other row", "@5 SPOCZ; t 11; post; @9 SKON; t 22", {{QStringLiteral("5"), SPOCZ, A}, {QStringLiteral("9"), SKON, B}}},
        {"Esc Esc", "existing", "@5 SPOCZ; t 55; k Escape; k Escape", {}},
    };
    return f;
}

// Every form of the table, for the filter's check that it chooses at least one case somewhere.
QList<Form> everyForm()
{
    return {rb28s(), rb27s(), rb27zz(), rb50(), rb30(), rb3xOneRow("RB31", 202, "083", "097", "069"),
            rb3xOneRow("RB32", 248, "097", "099", "083"), rb3xOneRow("RB33", 294, "069", "097", "047"), rbZ(), bilans(),
            rb30Totals(), rb33TownHall(), rbU(), rb50TypedSums(), rb27zzTypedSums(), rbZFields()};
}

bool RealScreenGrids::anyFormHasACase()
{
    for (const Form &form : everyForm())
        if (!chosenCases(form).isEmpty())
            return true;
    return false;
}

} // namespace

TEST_F(RealScreenGrids, Rb28S)
{
    runForm(rb28s());
}

TEST_F(RealScreenGrids, Rb27S)
{
    runForm(rb27s());
}

TEST_F(RealScreenGrids, Rb27ZZ)
{
    runForm(rb27zz());
}

TEST_F(RealScreenGrids, Rb50)
{
    runForm(rb50());
}

TEST_F(RealScreenGrids, Rb30)
{
    runForm(rb30());
}

TEST_F(RealScreenGrids, Rb31)
{
    runForm(rb3xOneRow("RB31", 202, "083", "097", "069"));
}

TEST_F(RealScreenGrids, Rb32)
{
    runForm(rb3xOneRow("RB32", 248, "097", "099", "083"));
}

TEST_F(RealScreenGrids, Rb33)
{
    runForm(rb3xOneRow("RB33", 294, "069", "097", "047"));
}

TEST_F(RealScreenGrids, Rb30Totals)
{
    runForm(rb30Totals());
}

TEST_F(RealScreenGrids, Rb33TownHall)
{
    runForm(rb33TownHall());
}

TEST_F(RealScreenGrids, RbU)
{
    runForm(rbU());
}

TEST_F(RealScreenGrids, RbZ)
{
    runForm(rbZ());
}

TEST_F(RealScreenGrids, Bilans)
{
    runForm(bilans());
}

TEST_F(RealScreenGrids, Rb50TypedSums)
{
    runForm(rb50TypedSums());
}

TEST_F(RealScreenGrids, Rb27ZZTypedSums)
{
    runForm(rb27zzTypedSums());
}

TEST_F(RealScreenGrids, RbZFields)
{
    runForm(rbZFields());
}

// The short walks of CI on the real screen, seeds 2800 to 2802; PELLAR_SCREEN_WALK_SEED and
// PELLAR_SCREEN_WALK_STEPS choose another (a longer run: tests/forms/ui/grid-walk.sh).
TEST_F(RealScreenGrids, Rb28SWalk)
{
    bool seeded = false, sized = false;
    const int seed = qEnvironmentVariableIntValue("PELLAR_SCREEN_WALK_SEED", &seeded);
    const int steps = qEnvironmentVariableIntValue("PELLAR_SCREEN_WALK_STEPS", &sized);
    if (seeded)
        walkForm(rb28s(), unsigned(seed), sized ? steps : 40);
    else
        walkSeeds(rb28s(), {2800u, 2801u, 2802u}, sized ? steps : 40);
}

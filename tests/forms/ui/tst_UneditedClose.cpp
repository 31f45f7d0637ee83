// Opening a report form and closing it without an edit writes nothing, on every form and each
// back end: neither the header's stamp (LASTMODIFY, OPERATOR), its NODATA (even one that disagrees
// with the rows) nor its rows, whether the version is open or approved. Esc, pressed on every form
// after typing into where the form puts the keys, cancels that edit and neither closes nor saves.

#include "core/ReportFormFixture.h"

#include "core/ReportServices.h"
#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/plans/ui/DebtReportOpen.h"
#include "forms/plans/ui/FrmInpBilJZq.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "shell/UserRights.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <algorithm>

using namespace pellar;
using namespace pellar::test;

namespace {

struct FormKind
{
    const char *kind;
    const char *okres;
};

// Every form the main window opens through the plan of reports of a unit.
const FormKind kForms[] = {
    {"D", "1"},    {"W", "1"},    {"RB50", "1"}, {"RBZZ", "1"}, {"RB30", "1"}, {"RB31", "1"}, {"RB32", "1"},
    {"RB33", "1"}, {"Z", "1"},    {"N", "1"},    {"PRBN", "1"}, {"PRBZ", "1"}, {"P", "2"},    {"U", "2"},
    {"BILJ", "4"},
};

class UneditedCloseTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        printFromShippedTemplates();
        setPlanEntryChooser([](const QString &) { return true; });
        setErrorListViewer([](const QString &, int) {});
    }
    void TearDown() override
    {
        setPlanEntryChooser({});
        setErrorListViewer({});
        ReportFormTest::TearDown();
    }

    // The plan entry a kind needs; its subtype (0 for kinds without one).
    int addPlanEntry(const QString &kind, const QString &okres)
    {
        if (kind == u"RB50" || kind == u"RBZZ") {
            addBudgetPartPlanEntry(kind, okres);
        } else if (kind.startsWith(QLatin1String("RB3"))) {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                                "VALUES (%1,%2,'24','%3',0,'%4','750','75023','3')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(okres, kind));
        } else if (kind == u"PRBN" || kind == u"PRBZ") {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                                "VALUES (%1,%2,'24','%3',0,'%4','801','80101','02','12')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(okres, kind));
        } else if (kind == u"BILJ") {
            // A small year of balance positions of the unit's voivodeship office.
            int kolej = 100;
            for (const char *typ : {"A", "A", "P"}) {
                insertReturningKey(db(), QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
                                   {{QStringLiteral("ID_Wom"), kWom},
                                    {QStringLiteral("ID_Zq"), 0},
                                    {QStringLiteral("ROK"), QStringLiteral("24")},
                                    {QStringLiteral("OKRES"), okres},
                                    {QStringLiteral("OKRES2"), 0},
                                    {QStringLiteral("TYP"), QLatin1String(typ)},
                                    {QStringLiteral("NAZWA"), QStringLiteral("Pozycja %1").arg(kolej)},
                                    {QStringLiteral("MOZNADODAC"), QStringLiteral("N")},
                                    {QStringLiteral("WIDOCZNE"), QStringLiteral("T")},
                                    {QStringLiteral("KOLEJ"), kolej},
                                    {QStringLiteral("PARENT"), 0},
                                    {QStringLiteral("TYPSPR"), QStringLiteral("BILJ")},
                                    {QStringLiteral("DPOCZ"), QDate(2000, 1, 1)},
                                    {QStringLiteral("DKON"), QDate(2080, 12, 31)},
                                    {QStringLiteral("STATUS"), QStringLiteral("B")},
                                    {QStringLiteral("MAP"), QStringLiteral("T")}});
                kolej += 100;
            }
            return 0;
        } else {
            return 0;
        }
        return scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    }

    // Opens the kind's form as the main window does and closes it at once ("Zamknij").
    void openAndClose(const QString &kind, int subtype) { openAndDrive(kind, subtype, {}); }

    // Opens the kind's form as the main window does, hands it to `drive` and closes it ("Zamknij").
    void openAndDrive(const QString &kind, int subtype, const std::function<void(QDialog &)> &drive)
    {
        bool closed = false;
        int tries = 0;
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                if (drive && tries == 0)
                    drive(*form);
                if (!form->isVisible()) {
                    closed = true;
                    return;
                }
                form->close();
                closed = closed || !form->isVisible();
                // A form that refuses to close is a failure, not a test that never ends.
                if (form->isVisible() && ++tries > 20)
                    form->QWidget::hide();
            }
        });
        closer.start();
        bool opened = true;
        if (kind == u"D")
            OpenInpD2(false);
        else if (kind == u"W")
            OpenInpW2(false);
        else if (kind == u"RB50" || kind == u"RBZZ")
            opened = OpenRb50ReportForm(kind, false, subtype);
        else if (kind.startsWith(QLatin1String("RB3")))
            opened = OpenPlanReportForm(kind, false, subtype);
        else if (kind == u"BILJ")
            OpenBalanceReport(false, kind);
        else
            opened = OpenDebtReportForm(kind, false, subtype);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(closed) << "the form was shown and closed: " << messages().join(u'|').toStdString();
    }

    // Every row of every table, as text, each table's rows sorted.
    QStringList snapshot()
    {
        QStringList out;
        QStringList tables = db().tables();
        tables.sort();
        for (const QString &table : tables) {
            QSqlQuery q(db());
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1").arg(table)));
            QStringList rows;
            while (q.next()) {
                const QSqlRecord r = q.record();
                QStringList values;
                for (int i = 0; i < r.count(); ++i)
                    values << r.fieldName(i) + u'=' + (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
                rows << values.join(u';');
            }
            rows.sort();
            for (const QString &row : rows)
                out << table + u':' + row;
        }
        return out;
    }

    static QString firstDifference(const QStringList &before, const QStringList &after)
    {
        for (const QString &row : after)
            if (!before.contains(row))
                return QStringLiteral("new or changed: ") + row;
        for (const QString &row : before)
            if (!after.contains(row))
                return QStringLiteral("gone: ") + row;
        return {};
    }
};

} // namespace

TEST_P(UneditedCloseTest, OpeningAndClosingAnyFormWithoutAnEditWritesNothing)
{
    if (!m_database)
        return;
    ScopedActiveUser viewer(QStringLiteral("ADM"));
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        setPeriod(QString::fromLatin1(f.okres));
        m_context.TYPWom = kind == u"RBZZ" ? QStringLiteral("Z") : QStringLiteral("G");
        const int subtype = addPlanEntry(kind, QString::fromLatin1(f.okres));
        // The first opening starts the report ("Tak") and its close stores it.
        (*m_dialogs)->enqueue(Answer::Yes);
        openAndClose(kind, subtype);
        ASSERT_TRUE(nothingHeld());
        const int id = scalar(QStringLiteral("SELECT MAX(IDSPRAW) FROM ZqSPRAWOZD WHERE TYPSPR='%1'").arg(kind)).toInt();
        ASSERT_GT(id, 0);
        ASSERT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toInt(), 0);

        // NODATA stored against what the rows say (a report of older days): a look mends nothing.
        {
            SCOPED_TRACE("stored NODATA disagreeing with the rows");
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA=CASE WHEN NODATA='T' THEN 'N' ELSE 'T' END "
                                "WHERE IDSPRAW=%1")
                     .arg(id));
            const QStringList before = snapshot();
            clearMessages();
            openAndClose(kind, subtype);
            EXPECT_TRUE(nothingHeld());
            const QStringList after = snapshot();
            EXPECT_EQ(before, after) << firstDifference(before, after).toStdString();
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA=CASE WHEN NODATA='T' THEN 'N' ELSE 'T' END "
                                "WHERE IDSPRAW=%1")
                     .arg(id));
        }
        for (const bool approved : {false, true}) {
            SCOPED_TRACE(approved ? "approved" : "open");
            if (approved)
                exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE WHERE IDSPRAW=%1").arg(id));
            const QStringList before = snapshot();
            clearMessages();
            openAndClose(kind, subtype);
            EXPECT_TRUE(nothingHeld());
            const QStringList after = snapshot();
            EXPECT_EQ(before, after) << firstDifference(before, after).toStdString();
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        }
    }
}

namespace {
void pressEscape()
{
    QApplication::processEvents();
    QWidget *to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to, &up);
    QApplication::processEvents();
}
} // namespace

// A digit typed where the form puts the keys (a field or a grid's cell), then Esc, and Esc again:
// the form stays open, the field shows its record's value again (the cell closes without it), and
// "Zamknij bez zapisywania zmian" closes it with nothing written.
TEST_P(UneditedCloseTest, EscCancelsTheEditAndNeverClosesOrSavesAnyForm)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        setPeriod(QString::fromLatin1(f.okres));
        m_context.TYPWom = kind == u"RBZZ" ? QStringLiteral("Z") : QStringLiteral("G");
        const int subtype = addPlanEntry(kind, QString::fromLatin1(f.okres));
        (*m_dialogs)->enqueue(Answer::Yes);
        openAndClose(kind, subtype);
        const QStringList before = snapshot();
        clearMessages();
        bool driven = false;
        openAndDrive(kind, subtype, [&](QDialog &form) {
            driven = true;
            QApplication::processEvents();
            QWidget *keys = QApplication::focusWidget();
            ASSERT_TRUE(keys && form.isAncestorOf(keys)) << "the form puts the keys somewhere";
            auto *field = qobject_cast<QLineEdit *>(keys);
            const QString shown = field ? field->text() : QString();
            QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
            QApplication::sendEvent(keys, &digit);
            QApplication::processEvents();
            pressEscape();
            EXPECT_TRUE(form.isVisible()) << "the first Esc keeps the form open";
            if (field && field->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly)) {
                EXPECT_EQ(field->text(), shown) << "the field shows its record's value again";
            }
            QWidget *view = keys->parentWidget() ? keys->parentWidget()->parentWidget() : nullptr;
            if (auto *grid = qobject_cast<TInpGrid *>(view ? view : keys)) {
                EXPECT_FALSE(grid->indexWidget(grid->currentIndex())) << "the cell closes without it";
            }
            pressEscape();
            EXPECT_TRUE(form.isVisible()) << "nor does a second Esc close it";
            auto *menu = form.findChild<QMenu *>(QStringLiteral("CloseMenu"));
            ASSERT_TRUE(menu);
            emit menu->aboutToShow();
            auto *discard = menu->findChild<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"));
            ASSERT_TRUE(discard);
            discard->trigger();
            QApplication::processEvents();
        });
        EXPECT_TRUE(driven);
        EXPECT_TRUE(nothingHeld());
        const QStringList after = snapshot();
        EXPECT_EQ(before, after) << firstDifference(before, after).toStdString();
    }
}

PELLAR_ON_BOTH_BACKENDS(UneditedCloseTest);

// Opening a report form and closing it without an edit writes nothing, on every form and each
// back end: neither the header's stamp (LASTMODIFY, OPERATOR), its NODATA (even one that disagrees
// with the rows) nor its rows, whether the version is open or approved. Esc, pressed on every form
// after typing into where the form puts the keys, cancels that edit and neither closes nor saves.

#include "EveryForm.h"

#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "shell/UserRights.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using namespace pellar;
using namespace pellar::test;

namespace {

class UneditedCloseTest : public EveryFormTest
{
protected:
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
        // The first opening starts the report ("Tak") and its close stores it.
        const int subtype = startReport(f);
        ASSERT_TRUE(nothingHeld());
        const int id = reportId(kind);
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

// Weryfikacja on a form where nothing was typed, then Zamknij: no row written anew (their ids
// stay), no stamp (LASTMODIFY, OPERATOR), no error row nor counter written again when the check
// finds what it found before; on every form and each back end.
TEST_P(UneditedCloseTest, VerifyingAndClosingAnyFormWithNothingTypedWritesNothing)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const auto verify = [](QDialog &form) {
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>(QStringLiteral("BtnWeryfikuj"))) {
            if (b->isVisibleTo(&form) && b->isEnabled()) {
                b->click();
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    };
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f);
        // The first check stores what it finds: the error rows and counters of the report.
        bool verified = false;
        openAndDrive(kind, subtype, [&](QDialog &form) { verified = verify(form); });
        EXPECT_TRUE(verified) << "the form has Weryfikacja";
        const QStringList before = snapshot();
        clearMessages();
        openAndDrive(kind, subtype, [&](QDialog &form) { EXPECT_TRUE(verify(form)); });
        EXPECT_TRUE(nothingHeld());
        const QStringList after = snapshot();
        EXPECT_EQ(before, after) << firstDifference(before, after).toStdString();
    }
}

// The whole-złoty forms on amounts stored with grosze (a report read from an archive, or kept from
// before): opened and closed, or with the cursor passed through every field and every list cell,
// nothing is written; the grosze stay.
TEST_P(UneditedCloseTest, WholeZlotyFormsKeepStoredGroszeWhenNothingIsTyped)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Stored
    {
        const char *table;
        const char *set; // the amounts given grosze
    };
    struct Case
    {
        FormKind form;
        QList<Stored> amounts;
        QList<const char *> listRows; // rows put into the lists, "%1" the report's id
    };
    const Case cases[] = {
        {{"PRBN", "1"}, {{"ZqPRBN", "N1KR=1234.56, N2KR=77.49, N=-0.5"}}, {}},
        {{"PRBZ", "1"},
         {{"ZqPRBZE", "E1KR=1234.56, E2KR=77.49"}, {"ZqPRBZF", "F1=1234.56, F7U=0.49"}},
         {"INSERT INTO ZqPRBZP (IDSPRAW,LP,PRI,PWN,PWE) VALUES (%1,1,'s',1234.56,'PLN')",
          "INSERT INTO ZqPRBZK (IDSPRAW,LP,KZN,KZW,KZO,KZP) VALUES (%1,1,77.49,'EUR','s',0.51)"}},
        // A balance sheet kept in whole złoty
        {{"BILJ", "4"}, {{"ZqBILJ", "SPOCZ=1234.56, SKON=77.49, FLAG='Z'"}}, {}},
    };
    const auto passThrough = [](QDialog &form) {
        QApplication::processEvents();
        QList<QLineEdit *> fields;
        for (QLineEdit *e : form.findChildren<QLineEdit *>())
            if (e->objectName().startsWith(QLatin1String("Ed_")) && !e->isReadOnly())
                fields << e;
        ASSERT_FALSE(fields.isEmpty() && form.findChildren<TInpGrid *>().isEmpty()) << "nothing to pass through";
        auto *pages = form.findChild<QTabWidget *>();
        for (QLineEdit *e : fields) {
            if (pages)
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(e))
                        pages->setCurrentIndex(i);
            e->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        }
        // Every cell of every grid's first row, Tab after Tab along it.
        for (TInpGrid *grid : form.findChildren<TInpGrid *>()) {
            if (!grid->model() || grid->model()->rowCount() == 0)
                continue;
            if (pages)
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->widget(i)->isAncestorOf(grid))
                        pages->setCurrentIndex(i);
            grid->setFocus(Qt::TabFocusReason);
            grid->setCurrentIndex(grid->model()->index(0, 0));
            for (int c = 1; c < grid->model()->columnCount(); ++c) {
                QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(keys, &tab);
                QApplication::processEvents();
            }
        }
    };
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.form.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(c.form);
        const int id = reportId(kind);
        ASSERT_GT(id, 0);
        for (const bool through : {false, true}) {
            SCOPED_TRACE(through ? "the cursor through every field" : "opened and closed");
            for (const Stored &a : c.amounts)
                exec(QStringLiteral("UPDATE %1 SET %2 WHERE IDSPRAW=%3")
                         .arg(QLatin1String(a.table), QLatin1String(a.set))
                         .arg(id));
            exec(QStringLiteral("DELETE FROM ZqPRBZP WHERE IDSPRAW=%1").arg(id));
            exec(QStringLiteral("DELETE FROM ZqPRBZK WHERE IDSPRAW=%1").arg(id));
            for (const char *row : c.listRows)
                exec(QString::fromLatin1(row).arg(id));
            const QStringList before = snapshot();
            clearMessages();
            openAndDrive(kind, subtype, through ? std::function<void(QDialog &)>(passThrough) : nullptr);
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
        const int subtype = startReport(f);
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

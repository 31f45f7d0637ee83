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

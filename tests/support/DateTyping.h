#pragma once

// The one table of typed dates, run over each date field of the program by the tests of the windows
// that hold one: each string typed key by key into the field reached as an officer reaches it (an
// empty field, a click and Ctrl+A, a Tab from the field before), the field left, and the date the
// window holds compared. A date that does not exist or is typed in part is refused with its message,
// kept as typed with the focus, and the window's date stays as it was.

#include "common/ui/DateEdit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace pellar::test {

enum class DateReach { Empty, OverSelection, AfterTab };
// Mnemonic: Alt+Z, the command of most windows; only a refused date meets it here, as a taken one
// would run the command.
enum class DateLeave { Tab, Click, Enter, Mnemonic, WindowSaved };

struct TypedDateRow
{
    const char *typed;
    DateReach reach;
    DateLeave leave;
    QDate taken;         // the date the window holds after; null: refused
    const char *refusal; // the message of a refused one
};

// The dates lie after the end of any period the fixtures open (2024) and within the five years a
// report date may follow it.
inline const QList<TypedDateRow> &TypedDateRows()
{
    static const QList<TypedDateRow> rows = {
        {"2025-09-15", DateReach::Empty, DateLeave::Tab, QDate(2025, 9, 15), nullptr},
        {"20251120", DateReach::Empty, DateLeave::Click, QDate(2025, 11, 20), nullptr},
        {"2025-07-15", DateReach::OverSelection, DateLeave::Tab, QDate(2025, 7, 15), nullptr},
        {"20250301", DateReach::OverSelection, DateLeave::WindowSaved, QDate(2025, 3, 1), nullptr},
        {"2028-02-29", DateReach::AfterTab, DateLeave::Tab, QDate(2028, 2, 29), nullptr},
        {"20251231", DateReach::AfterTab, DateLeave::Click, QDate(2025, 12, 31), nullptr},
        {"2025-02-29", DateReach::OverSelection, DateLeave::Tab, {},
         "Data \"2025-02-29\" nie istnieje: luty 2025 roku ma 28 dni. Wpisz istniejącą datę."},
        {"2025-09-31", DateReach::Empty, DateLeave::Tab, {},
         "Data \"2025-09-31\" nie istnieje: wrzesień ma 30 dni. Wpisz istniejącą datę."},
        {"20250931", DateReach::AfterTab, DateLeave::WindowSaved, {},
         "Data \"20250931\" nie istnieje: wrzesień ma 30 dni. Wpisz istniejącą datę."},
        {"2028-02-30", DateReach::AfterTab, DateLeave::Enter, {},
         "Data \"2028-02-30\" nie istnieje: luty 2028 roku ma 29 dni. Wpisz istniejącą datę."},
        {"2025-13-01", DateReach::OverSelection, DateLeave::Click, {},
         "Data \"2025-13-01\" nie istnieje: miesiąc to liczba od 01 do 12. Wpisz istniejącą datę."},
        {"2025-09-", DateReach::OverSelection, DateLeave::Tab, {},
         "Niepełna data \"2025-09-\": wpisz ją całą jako rrrr-mm-dd (np. 2004-09-15)."},
        {"2025-0915", DateReach::AfterTab, DateLeave::Mnemonic, {},
         "Niepoprawna data \"2025-0915\": wpisz ją jako rrrr-mm-dd (np. 2004-09-15)."},
        {"202509", DateReach::Empty, DateLeave::WindowSaved, {},
         "Niepełna data \"202509\": wpisz ją całą jako rrrr-mm-dd (np. 2004-09-15)."},
        {"15.09.2025", DateReach::AfterTab, DateLeave::Tab, {},
         "Niepoprawna data \"15.09.2025\": wpisz ją jako rrrr-mm-dd (np. 2004-09-15)."},
    };
    return rows;
}

// A date field of a window, with what the window holds for it once it is left.
struct DateFieldCase
{
    const char *name;
    DateEdit *field;
    std::function<QDate()> held;
};

/// A button's mnemonic clicks it a moment later (the button is drawn pressed first): waits until
/// the click has been handled, at most a second.
inline void WaitForMnemonic(const std::function<bool()> &done)
{
    QApplication::processEvents();
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(10);
}

namespace date_typing_detail {

// The widget a Tab goes from into the field; one that keeps Tab for itself (a grid, a memo) is none.
inline QWidget *fieldBefore(DateEdit *field)
{
    for (QWidget *w = field->previousInFocusChain(); w && w != field; w = w->previousInFocusChain()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->window() != field->window())
            continue;
        const bool passesTab = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                               qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        return passesTab ? w : nullptr;
    }
    return nullptr;
}

// Another field of the window to click.
inline QWidget *otherField(DateEdit *field)
{
    for (QWidget *w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) && w->window() == field->window() &&
            (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)))
            return w;
    }
    return nullptr;
}

inline QWidget *otherFocusable(DateEdit *field)
{
    for (QWidget *w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) && w->window() == field->window())
            return w;
    }
    return nullptr;
}

} // namespace date_typing_detail

// Runs the table over the field. `messages` gives the messages said since `clearMessages`.
inline void TypeDateRows(const DateFieldCase &c, const std::function<QStringList()> &messages,
                         const std::function<void()> &clearMessages)
{
    using namespace date_typing_detail;
    SCOPED_TRACE(c.name);
    DateEdit *field = c.field;
    ASSERT_TRUE(field) << c.name;
    QWidget *window = field->window();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    for (const TypedDateRow &row : TypedDateRows()) {
        SCOPED_TRACE(row.typed);
        // Left as the field took its date last.
        field->setDate(field->date());
        if (QWidget *other = otherField(field))
            other->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        switch (row.reach) {
        case DateReach::Empty:
            if (field->emptyAllowed()) { // a record without the date
                field->setDate(QDate());
                QTest::mouseClick(field, Qt::LeftButton);
            } else { // emptied by the officer
                QTest::mouseClick(field, Qt::LeftButton);
                QApplication::processEvents();
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Delete);
            }
            break;
        case DateReach::OverSelection:
            QTest::mouseClick(field, Qt::LeftButton);
            QApplication::processEvents();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            break;
        case DateReach::AfterTab:
            if (QWidget *from = fieldBefore(field)) {
                from->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(from, Qt::Key_Tab);
            } else {
                field->setFocus(Qt::TabFocusReason); // as a Tab brings it
            }
            break;
        }
        QApplication::processEvents();
        ASSERT_TRUE(field->hasFocus());
        const QDate before = c.held();
        clearMessages();
        QTest::keyClicks(field, QString::fromLatin1(row.typed));
        EXPECT_EQ(field->text().toStdString(), row.typed) << "typed as a whole";
        switch (row.leave) {
        case DateLeave::Tab:
            QTest::keyClick(field, Qt::Key_Tab);
            break;
        case DateLeave::Click:
            if (QWidget *other = otherField(field))
                QTest::mouseClick(other, Qt::LeftButton);
            else if (QWidget *button = otherFocusable(field))
                button->setFocus(Qt::MouseFocusReason); // a button's focus, not its command
            else
                ADD_FAILURE() << "nothing else in the window takes a click";
            break;
        case DateLeave::Enter:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case DateLeave::Mnemonic:
            QTest::keyClick(field, Qt::Key_Z, Qt::AltModifier);
            break;
        case DateLeave::WindowSaved:
            EXPECT_EQ(DateFieldsAccept(window), row.taken.isValid());
            break;
        }
        QApplication::processEvents();
        if (row.taken.isValid()) {
            EXPECT_EQ(messages().join(u'|').toStdString(), "");
            EXPECT_EQ(field->date(), row.taken);
            EXPECT_EQ(c.held(), row.taken) << "the window holds the typed date";
            EXPECT_EQ(field->text(), row.taken.toString(QStringLiteral("yyyy-MM-dd")));
        } else {
            EXPECT_EQ(messages().join(u'|').toStdString(), row.refusal);
            EXPECT_EQ(field->text().toStdString(), row.typed) << "kept as typed";
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(c.held(), before) << "a refused date is never held";
        }
    }
    field->setDate(field->date());
}

// A way out of a window taken with a date typed: one that only cancels ("Anuluj", Esc of a wizard)
// refuses nothing and stores nothing; one that takes the window's data (Zakończ, Esc of a window
// that asks to save) judges the date as leaving the field does.
struct DateWayOut
{
    const char *name;
    std::function<void(QWidget *window, DateEdit *field)> take;
    bool judges;
    bool closes; // the window goes (a cancel of one row keeps it)
};

struct DateWindowCase
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open; // shown, with the field reachable
    std::function<DateEdit *(QWidget *)> field;
    std::function<QDate()> stored; // the date the window has stored
    QList<DateWayOut> ways;
};

// Runs the table's strings through each way out of the window.
inline void TypeDateWaysOut(const DateWindowCase &c, const std::function<QStringList()> &messages,
                            const std::function<void()> &clearMessages)
{
    SCOPED_TRACE(c.name);
    for (const DateWayOut &way : c.ways) {
        SCOPED_TRACE(way.name);
        for (const TypedDateRow &row : TypedDateRows()) {
            SCOPED_TRACE(row.typed);
            const QDate before = c.stored(); // what a window that opens writes is its own to drop
            std::unique_ptr<QWidget> window = c.open();
            ASSERT_TRUE(window);
            QApplication::setActiveWindow(window.get());
            DateEdit *field = c.field(window.get());
            ASSERT_TRUE(field);
            field->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            field->selectAll();
            clearMessages();
            QTest::keyClicks(field, QString::fromLatin1(row.typed));
            way.take(window.get(), field);
            WaitForMnemonic([&] { return !window->isVisible() || !messages().isEmpty(); });
            if (!way.judges) {
                EXPECT_EQ(messages().join(u'|').toStdString(), "") << "cancelling refuses nothing";
                EXPECT_EQ(window->isVisible(), !way.closes);
                EXPECT_EQ(c.stored(), before);
            } else if (row.taken.isValid()) {
                EXPECT_FALSE(window->isVisible()) << messages().join(u'|').toStdString();
                EXPECT_EQ(c.stored(), row.taken);
            } else {
                EXPECT_EQ(messages().join(u'|').toStdString(), row.refusal);
                EXPECT_TRUE(window->isVisible());
                EXPECT_TRUE(field->hasFocus());
                EXPECT_EQ(field->text().toStdString(), row.typed);
                EXPECT_EQ(c.stored(), before);
            }
            if (window->isVisible()) {
                field->setDate(field->date());
                window->hide();
            }
        }
    }
}

// The field's calendar ("Wybierz datę?"): each date of the table picked there is written as text
// and taken as a typed one; a calendar closed without a day changes nothing.
inline void PickDateRows(const DateFieldCase &c, const std::function<QStringList()> &messages,
                         const std::function<void()> &clearMessages)
{
    SCOPED_TRACE(c.name);
    DateEdit *field = c.field;
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->pickerAction());
    EXPECT_TRUE(field->pickerAction()->isVisible());
    QList<QDate> days;
    for (const TypedDateRow &row : TypedDateRows())
        if (row.taken.isValid())
            days << row.taken;
    days << QDate(); // closed with "Anuluj"
    for (const QDate &day : days) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const QDate before = c.held();
        const QString shown = field->text();
        clearMessages();
        QString title;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            auto *calendar = dialog->findChild<QCalendarWidget *>();
            if (calendar && day.isValid()) {
                calendar->setSelectedDate(day);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        const bool picked = field->pickerAction()->isVisible() && field->pickDate();
        EXPECT_EQ(title, DatePickerTitle());
        EXPECT_EQ(messages().join(u'|').toStdString(), "");
        if (day.isValid()) {
            EXPECT_TRUE(picked);
            EXPECT_EQ(field->text(), day.toString(QStringLiteral("yyyy-MM-dd")));
            EXPECT_EQ(field->date(), day);
            EXPECT_EQ(c.held(), day) << "the window holds the picked date";
        } else {
            EXPECT_FALSE(picked);
            EXPECT_EQ(field->text(), shown);
            EXPECT_EQ(c.held(), before);
        }
    }
}

} // namespace pellar::test

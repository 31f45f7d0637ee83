#pragma once

// The one table of the wizards: every window built on the page book, driven as an operator drives
// it, each test folder giving the rows of its own wizards.
// - "Dalej" refused on the first page leaves "<< Cofnij" hidden.
// - "Zakończ" refused leaves the wizard open on the field, and nothing is stored.
// - Enter in a field goes on from every page; on the last one it finishes.
// - "Anuluj" (a click or Alt+A) and Esc always cancel and store nothing, a bad date typed or not.
// - After a refusal ("Dalej" refused, or a field refused on leaving it), "Anuluj" (a click or
//   Alt+A), Esc and the close box still cancel at once, saying nothing more.

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "support/DateTyping.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pellar::test {

struct WizardRow
{
    const char *name;
    /// A fresh wizard on its first page, not yet shown.
    std::function<std::unique_ptr<QDialog>()> open;
    /// Leaves the first page so that "Dalej" is refused (empty: the first page refuses nothing).
    std::function<void(QDialog *)> refuseFirstPage;
    /// Makes the current page's fields go on (empty: they go on as they are).
    std::function<void(QDialog *, int page)> fillPage;
    /// The field of the current page Enter is pressed in (empty: its first line edit or list, or
    /// where the keys are on a page without one).
    std::function<QWidget *(QDialog *, int page)> enterField;
    /// On the last page: makes finishing refused and gives the field that says why (empty: none).
    std::function<QWidget *(QDialog *)> refuseFinish;
    /// What the wizards have stored, to compare before and after.
    std::function<QString()> stored;
    /// A date field a bad date is typed into before cancelling, with the page it is on.
    std::function<DateEdit *(QDialog *)> dateField;
    int datePage = 0;
    /// A field checked when it is left: makes it hold what it refuses and gives it, the focus in
    /// it (empty: the wizard has no such field).
    std::function<QWidget *(QDialog *)> refuseOnLeaving;
};

namespace wizard_table_detail {

inline TWizardNotebook *book(QDialog *d)
{
    return d->findChild<TWizardNotebook *>();
}

inline QAbstractButton *cancelButton(QDialog *d)
{
    for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
        if (b->text() == QLatin1String("&Anuluj") && b->isVisible())
            return b;
    return nullptr;
}

inline QWidget *firstField(QDialog *d)
{
    QWidget *page = book(d)->page(book(d)->PageIndex());
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool field = (qobject_cast<QLineEdit *>(w) && !static_cast<QLineEdit *>(w)->isReadOnly()) ||
                           qobject_cast<QAbstractItemView *>(w);
        if (field && w->isVisible() && w->isEnabled())
            return w;
    }
    return nullptr;
}

inline void show(QDialog *d)
{
    d->show();
    QApplication::setActiveWindow(d);
    d->activateWindow();
    QApplication::processEvents();
}

// Goes on by "Dalej" to the page, filling each page on the way.
inline void goTo(const WizardRow &row, QDialog *d, int page)
{
    TWizardNotebook *b = book(d);
    for (int guard = 0; b->PageIndex() < page && guard < 20; ++guard) {
        if (row.fillPage)
            row.fillPage(d, b->PageIndex());
        b->btnNext()->click();
        QApplication::processEvents();
    }
    ASSERT_EQ(b->PageIndex(), page);
}

} // namespace wizard_table_detail

/// Runs the four checks over every row. `messages` gives the messages said since `clearMessages`.
inline void RunWizardTable(const QList<WizardRow> &rows, const std::function<QStringList()> &messages,
                           const std::function<void()> &clearMessages)
{
    using namespace wizard_table_detail;
    for (const WizardRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = row.stored();

        if (row.refuseFirstPage) {
            SCOPED_TRACE("Dalej refused on the first page");
            std::unique_ptr<QDialog> d = row.open();
            show(d.get());
            const int first = book(d.get())->PageIndex();
            row.refuseFirstPage(d.get());
            clearMessages();
            book(d.get())->btnNext()->click();
            QApplication::processEvents();
            EXPECT_FALSE(messages().isEmpty()) << "the refusal says why";
            EXPECT_EQ(book(d.get())->PageIndex(), first);
            EXPECT_TRUE(book(d.get())->btnBack()->isHidden()) << "nothing to go back to";
            EXPECT_TRUE(d->isVisible());
            // Alt+C goes nowhere either.
            QTest::keyClick(d.get(), Qt::Key_C, Qt::AltModifier);
            EXPECT_EQ(book(d.get())->PageIndex(), first);
            d->reject();
            EXPECT_EQ(row.stored(), before);
        }

        // Each way out after each refusal: the refusal said once is not said again.
        for (const char *refusal : {"Dalej refused", "left field refused"}) {
            const bool leaving = QLatin1String(refusal) == QLatin1String("left field refused");
            if (leaving ? !row.refuseOnLeaving : !row.refuseFirstPage)
                continue;
            for (const char *way : {"Anuluj", "Alt+A", "Esc", "close box"}) {
                SCOPED_TRACE(std::string(refusal) + ", then " + way);
                const QString now = row.stored();
                std::unique_ptr<QDialog> d = row.open();
                show(d.get());
                clearMessages();
                if (leaving) {
                    QWidget *field = row.refuseOnLeaving(d.get());
                    field->setFocus(Qt::OtherFocusReason);
                    QApplication::processEvents();
                    // Leaving it for another field of the page is refused.
                    QTest::keyClick(field, Qt::Key_Tab);
                    QApplication::processEvents();
                    ASSERT_FALSE(messages().isEmpty()) << "the field refuses what it holds";
                    row.refuseOnLeaving(d.get())->setFocus(Qt::OtherFocusReason);
                } else {
                    row.refuseFirstPage(d.get());
                    book(d.get())->btnNext()->click();
                    ASSERT_FALSE(messages().isEmpty()) << "the refusal says why";
                }
                QApplication::processEvents();
                ASSERT_TRUE(d->isVisible());
                clearMessages();
                QWidget *focus = QApplication::focusWidget();
                if (QLatin1String(way) == QLatin1String("Esc")) {
                    QTest::keyClick(focus && d->isAncestorOf(focus) ? focus : d.get(), Qt::Key_Escape);
                } else if (QLatin1String(way) == QLatin1String("Anuluj")) {
                    QAbstractButton *cancel = cancelButton(d.get());
                    ASSERT_NE(cancel, nullptr);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                } else if (QLatin1String(way) == QLatin1String("Alt+A")) {
                    // The progress window of a refused step takes the activation with it here; a
                    // window system gives it back to the wizard.
                    QApplication::setActiveWindow(d.get());
                    QTest::keyClick(focus && d->isAncestorOf(focus) ? focus : d.get(), Qt::Key_A, Qt::AltModifier);
                } else {
                    d->close();
                }
                WaitForMnemonic([&] { return !d->isVisible() || !messages().isEmpty(); });
                EXPECT_EQ(messages().join(u'|').toStdString(), "") << "cancelling refuses nothing";
                EXPECT_FALSE(d->isVisible());
                EXPECT_EQ(d->result(), int(QDialog::Rejected));
                d.reset();
                QApplication::processEvents();
                EXPECT_EQ(messages().join(u'|').toStdString(), "") << "nor when the window is gone";
                EXPECT_EQ(row.stored(), now);
            }
        }

        if (row.refuseFinish) {
            SCOPED_TRACE("Zakończ refused");
            std::unique_ptr<QDialog> d = row.open();
            show(d.get());
            goTo(row, d.get(), book(d.get())->pageCount() - 1);
            QWidget *field = row.refuseFinish(d.get());
            clearMessages();
            book(d.get())->btnNext()->click();
            QApplication::processEvents();
            EXPECT_FALSE(messages().isEmpty()) << "the refusal says why";
            EXPECT_TRUE(d->isVisible()) << "the wizard stays open";
            EXPECT_NE(d->result(), int(QDialog::Accepted));
            EXPECT_TRUE(field->hasFocus()) << "on the field";
            EXPECT_EQ(row.stored(), before);
            d->reject();
            EXPECT_EQ(row.stored(), before);
        }

        {
            SCOPED_TRACE("Enter goes on from every page");
            std::unique_ptr<QDialog> d = row.open();
            show(d.get());
            TWizardNotebook *b = book(d.get());
            for (int guard = 0; d->isVisible() && guard < 20; ++guard) {
                const int page = b->PageIndex();
                SCOPED_TRACE(page);
                // A progress window of the step before may have taken the activation with it.
                QApplication::setActiveWindow(d.get());
                if (row.fillPage)
                    row.fillPage(d.get(), page);
                // A page without a field: where the page book put the keys.
                QWidget *field = row.enterField ? row.enterField(d.get(), page) : firstField(d.get());
                if (!field)
                    field = d->focusWidget();
                ASSERT_NE(field, nullptr) << "a field to press Enter in";
                field->setFocus(Qt::OtherFocusReason);
                QApplication::processEvents();
                QTest::keyClick(field, Qt::Key_Return);
                QApplication::processEvents();
                if (d->isVisible()) {
                    ASSERT_GT(b->PageIndex(), page) << "Enter went on";
                }
            }
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), int(QDialog::Accepted));
        }

        for (const char *way : {"Esc", "Anuluj", "Alt+A"}) {
            SCOPED_TRACE(way);
            const QString now = row.stored();
            std::unique_ptr<QDialog> d = row.open();
            show(d.get());
            QWidget *focus = firstField(d.get());
            if (row.dateField) {
                goTo(row, d.get(), row.datePage);
                DateEdit *date = row.dateField(d.get());
                date->setFocus(Qt::OtherFocusReason);
                QApplication::processEvents();
                date->selectAll();
                QTest::keyClicks(date, QStringLiteral("2004-09-31"));
                focus = date;
            }
            clearMessages();
            if (QLatin1String(way) == QLatin1String("Esc")) {
                QTest::keyClick(focus ? focus : d.get(), Qt::Key_Escape);
            } else if (QLatin1String(way) == QLatin1String("Anuluj")) {
                QAbstractButton *cancel = cancelButton(d.get());
                ASSERT_NE(cancel, nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else {
                QTest::keyClick(focus ? focus : d.get(), Qt::Key_A, Qt::AltModifier);
            }
            WaitForMnemonic([&] { return !d->isVisible() || !messages().isEmpty(); });
            EXPECT_EQ(messages().join(u'|').toStdString(), "") << "cancelling refuses nothing";
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), int(QDialog::Rejected));
            d.reset();
            EXPECT_EQ(row.stored(), now);
        }
    }
}

} // namespace pellar::test

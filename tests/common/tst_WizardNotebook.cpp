#include "common/ui/WizardNotebook.h"

#include "common/ui/DateEdit.h"
#include "platform/base/Dialogs.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

using pellar::TWizardNotebook;

namespace {

const QString kNext = QStringLiteral("&Dalej >>");
const QString kFinish = QStringLiteral("&Zakończ");
const QString kDesigned = QStringLiteral("&Dalej>>"); // the form's own caption

// A wizard window as the forms build it: the book, their own buttons and the two labels.
struct Wizard
{
    explicit Wizard(int pages, TWizardNotebook::Revision revision = TWizardNotebook::Revision::Main)
    {
        auto *layout = new QVBoxLayout(&dialog);
        header = new QLabel(QStringLiteral("design header"), &dialog);
        info = new QLabel(QStringLiteral("design info"), &dialog);
        book = new TWizardNotebook(&dialog);
        book->setRevision(revision);
        back = new QPushButton(TWizardNotebook::backCaption(), &dialog);
        next = new QPushButton(kDesigned, &dialog);
        layout->addWidget(header);
        layout->addWidget(info);
        layout->addWidget(book);
        layout->addWidget(back);
        layout->addWidget(next);
        for (int i = 0; i < pages; ++i)
            book->addPage(new QLabel(QStringLiteral("strona %1").arg(i)), QString::number(i));
        QStringList headers, infos;
        for (int i = 0; i < pages; ++i) {
            headers << QStringLiteral("Nagłówek %1").arg(i);
            infos << QStringLiteral("Wskazówka %1").arg(i);
        }
        // In the order a form's resource sets them: buttons, labels, then the lists.
        book->setBtnNext(next);
        book->setBtnBack(back);
        book->setLblHeader(header);
        book->setLblInfo(info);
        book->setHeaderCaption(headers);
        book->setInfoCaption(infos);
        book->setDefaultPageActive(true);
        book->loaded();
        dialog.show();
    }

    bool backShown() const { return !back->isHidden(); }

    QDialog dialog;
    TWizardNotebook *book;
    QPushButton *back;
    QPushButton *next;
    QLabel *header;
    QLabel *info;
};

TEST(WizardNotebook, onePageBookFinishesWithoutMoving)
{
    Wizard w(1);
    QList<bool> finals;
    w.book->setOnButtonNextClick([&](TWizardNotebook *, bool finalState) { finals << finalState; });

    EXPECT_FALSE(w.backShown());
    EXPECT_EQ(w.next->text(), kFinish);
    w.next->click();
    EXPECT_EQ(finals, QList<bool>{true});
    EXPECT_EQ(w.book->PageIndex(), 0);
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(w.dialog.isVisible());
}

TEST(WizardNotebook, movesForwardAndBackWithCaptions)
{
    Wizard w(3);
    EXPECT_EQ(w.header->text(), "Nagłówek 0");
    EXPECT_EQ(w.info->text(), "Wskazówka 0");
    EXPECT_FALSE(w.backShown());

    struct Step
    {
        QPushButton *button;
        int page;
        bool backShown;
        QString nextText;
        bool closesWithOk;
    };
    const QList<Step> steps = {
        {w.next, 1, true, kDesigned, false}, // a plain move forward leaves Next alone
        {w.next, 2, true, kFinish, true},
        {w.back, 1, true, kNext, false},
        {w.back, 0, false, kNext, false},
    };
    for (const Step &step : steps) {
        step.button->click();
        SCOPED_TRACE(step.page);
        EXPECT_EQ(w.book->PageIndex(), step.page);
        EXPECT_EQ(w.header->text(), QStringLiteral("Nagłówek %1").arg(step.page));
        EXPECT_EQ(w.info->text(), QStringLiteral("Wskazówka %1").arg(step.page));
        EXPECT_EQ(w.backShown(), step.backShown);
        EXPECT_EQ(w.next->text(), step.nextText);
        EXPECT_EQ(w.book->nextClosesWithOk(), step.closesWithOk);
        EXPECT_TRUE(w.dialog.isVisible());
    }
}

// Enter in a field goes on page by page and finishes on the last page; it never goes back, though
// "<< Cofnij" comes first among the window's buttons and has had the focus.
TEST(WizardNotebook, enterInAFieldGoesOn)
{
    Wizard w(3);
    auto *field = new QLineEdit(&w.dialog);
    w.dialog.layout()->addWidget(field);
    field->show();
    QApplication::setActiveWindow(&w.dialog);
    const auto enter = [field] {
        field->setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &key);
    };
    enter();
    EXPECT_EQ(w.book->PageIndex(), 1);
    w.back->setFocus();
    enter();
    EXPECT_EQ(w.book->PageIndex(), 2);
    EXPECT_TRUE(w.dialog.isVisible());
    enter();
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
}

TEST(WizardNotebook, handlersSeeFinalStateAndOrder)
{
    Wizard w(2);
    QStringList calls;
    w.book->setOnButtonBeforeNextClick([&](TWizardNotebook *sender, bool finalState, int &newPage) {
        calls << QStringLiteral("before-next %1 %2 %3").arg(sender->PageIndex()).arg(finalState).arg(newPage);
    });
    w.book->setOnButtonNextClick([&](TWizardNotebook *sender, bool finalState) {
        calls << QStringLiteral("next %1 %2").arg(sender->PageIndex()).arg(finalState);
    });
    w.book->setOnButtonBeforeBackClick([&](TWizardNotebook *sender, int &newPage) {
        calls << QStringLiteral("before-back %1 %2").arg(sender->PageIndex()).arg(newPage);
    });
    w.book->setOnButtonBackClick(
        [&](TWizardNotebook *sender) { calls << QStringLiteral("back %1").arg(sender->PageIndex()); });

    w.next->click();
    w.back->click();
    w.next->click();
    w.next->click(); // on the last page: no move, final
    EXPECT_EQ(calls, (QStringList{"before-next 0 0 1", "next 1 0", "before-back 1 0", "back 0",
                                  "before-next 0 0 1", "next 1 0", "next 1 1"}));
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
}

TEST(WizardNotebook, beforeNextHandlerRefusesOrRedirects)
{
    struct Case
    {
        const char *name;
        int target; // -1: stay on the current page
        int page;
        QString nextText;
    };
    const QList<Case> cases = {
        {"refuse", -1, 0, kDesigned},
        {"skip one", 2, 2, kDesigned},
        {"jump to last", 3, 3, kFinish},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w(4);
        w.header->setText(QStringLiteral("zmieniony"));
        w.book->setOnButtonBeforeNextClick([&](TWizardNotebook *sender, bool, int &newPage) {
            newPage = c.target < 0 ? sender->PageIndex() : c.target;
        });
        w.next->click();
        EXPECT_EQ(w.book->PageIndex(), c.page);
        EXPECT_EQ(w.backShown(), c.page > 0); // a refusal on the first page leaves nothing to go back to
        EXPECT_EQ(w.header->text(), QStringLiteral("Nagłówek %1").arg(c.page));
        EXPECT_EQ(w.next->text(), c.nextText);
        EXPECT_TRUE(w.dialog.isVisible());
    }
}

// "Zakończ" asks the wizard's check first: refused, the wizard stays open on its last page and the
// finishing handler never runs; accepted, it finishes.
TEST(WizardNotebook, beforeFinishHandlerKeepsTheWizardOpen)
{
    Wizard w(2);
    bool accept = false;
    int finished = 0;
    w.book->setOnButtonBeforeFinishClick([&](TWizardNotebook *) { return accept; });
    w.book->setOnButtonNextClick([&](TWizardNotebook *, bool finalState) { finished += finalState ? 1 : 0; });
    w.next->click();
    ASSERT_EQ(w.book->PageIndex(), 1);
    w.next->click();
    EXPECT_TRUE(w.dialog.isVisible());
    EXPECT_NE(w.dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(w.next->text(), kFinish);
    accept = true;
    w.next->click();
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(finished, 1);
}

// A date typed on the page is taken before the move: one that does not exist keeps the page (on the
// last page, the wizard open) with the focus in the field, and "<< Cofnij" stays as it was.
TEST(WizardNotebook, typedDateOnThePageIsTakenBeforeMoving)
{
    pellar::ScopedScriptedDialogs dialogs;
    for (int pages : {1, 2}) {
        SCOPED_TRACE(pages);
        Wizard w(pages);
        auto *date = new pellar::DateEdit(w.book->page(0));
        date->show();
        QApplication::setActiveWindow(&w.dialog);
        date->setFocus();
        date->setText(QStringLiteral("2004-09-31"));
        w.next->click();
        EXPECT_EQ(w.book->PageIndex(), 0);
        EXPECT_TRUE(w.dialog.isVisible());
        EXPECT_FALSE(w.backShown());
        EXPECT_EQ(dialogs->texts().size(), 1);
        EXPECT_TRUE(date->hasFocus());
        dialogs->clear();
        date->setText(QStringLiteral("2004-09-30"));
        w.next->click();
        EXPECT_EQ(date->date(), QDate(2004, 9, 30));
        EXPECT_EQ(w.dialog.isVisible(), pages > 1);
        EXPECT_TRUE(dialogs->texts().isEmpty());
    }
}

// After a move the keys are in the page shown: its first field, or "Dalej" on a page without one.
TEST(WizardNotebook, focusGoesIntoThePageShown)
{
    Wizard w(3);
    auto *field = new QLineEdit(w.book->page(1));
    field->show();
    QApplication::setActiveWindow(&w.dialog);
    w.next->setFocus();
    w.next->click();
    EXPECT_EQ(QApplication::focusWidget(), field);
    w.next->click();
    EXPECT_EQ(QApplication::focusWidget(), w.next);
}

TEST(WizardNotebook, beforeBackHandlerRedirects)
{
    Wizard w(4);
    w.book->setStartPage(2);
    w.book->setOnButtonBeforeBackClick([](TWizardNotebook *, int &newPage) { newPage = 0; });
    w.back->click();
    EXPECT_EQ(w.book->PageIndex(), 0);
    EXPECT_EQ(w.header->text(), "Nagłówek 0");
    EXPECT_FALSE(w.backShown());
}

TEST(WizardNotebook, finishingHandlerCanKeepWizardOpen)
{
    Wizard w(2);
    bool stay = true;
    w.book->setOnButtonNextClick([&](TWizardNotebook *, bool finalState) {
        if (finalState && stay)
            w.dialog.setResult(QDialog::Rejected);
    });
    w.next->click();
    EXPECT_TRUE(w.dialog.isVisible()); // reaching the last page does not close
    w.next->click();
    EXPECT_TRUE(w.dialog.isVisible());
    stay = false;
    w.next->click();
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
}

TEST(WizardNotebook, failingFinishDoesNotAccept)
{
    Wizard w(1);
    w.book->setOnButtonNextClick([](TWizardNotebook *, bool) { throw std::runtime_error("zapis"); });
    EXPECT_THROW(w.next->click(), std::runtime_error);
    EXPECT_TRUE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Rejected);
}

TEST(WizardNotebook, secondNextClickWhileHandlerRunsIsIgnored)
{
    Wizard w(3);
    int calls = 0;
    w.book->setOnButtonNextClick([&](TWizardNotebook *, bool) {
        ++calls;
        if (calls == 1)
            w.next->click(); // as if delivered while the handler processes pending events
    });
    w.next->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w.book->PageIndex(), 1);
    w.next->click(); // the flag is idle again
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(w.book->PageIndex(), 2);
}

TEST(WizardNotebook, failingBeforeBackStillShowsTarget)
{
    Wizard w(3);
    w.book->setStartPage(2);
    w.book->setOnButtonBeforeBackClick([](TWizardNotebook *, int &newPage) {
        newPage = 0;
        throw std::runtime_error("błąd");
    });
    EXPECT_THROW(w.book->backClick(), std::runtime_error);
    EXPECT_EQ(w.book->PageIndex(), 0);

    // The running flag was reset: the next click is handled.
    w.book->setStartPage(2);
    w.book->setOnButtonBeforeBackClick({});
    w.back->click();
    EXPECT_EQ(w.book->PageIndex(), 1);
}

TEST(WizardNotebook, shortHeaderListKeepsPreviousText)
{
    Wizard w(3);
    w.book->setHeaderCaption({QStringLiteral("Pierwsza")});
    w.book->setStartPage(0);
    w.book->loaded();
    EXPECT_EQ(w.header->text(), "Pierwsza");
    w.next->click();
    EXPECT_EQ(w.header->text(), "Pierwsza");
    EXPECT_EQ(w.info->text(), "Wskazówka 1");
}

TEST(WizardNotebook, startPageSettings)
{
    struct Case
    {
        int start;
        int page;
        bool backShown;
        QString nextText;
        bool closesWithOk;
    };
    const QList<Case> cases = {
        {7, 0, false, kNext, false},
        {-1, 0, false, kNext, false},
        {1, 1, true, kNext, false},
        {2, 2, false, kFinish, true}, // the last page touches only Next
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        Wizard w(3);
        w.book->setStartPage(c.start);
        EXPECT_EQ(w.book->StartPage(), c.page);
        EXPECT_EQ(w.book->PageIndex(), c.page);
        EXPECT_EQ(w.backShown(), c.backShown);
        EXPECT_EQ(w.next->text(), c.nextText);
        EXPECT_EQ(w.book->nextClosesWithOk(), c.closesWithOk);
    }
}

TEST(WizardNotebook, loadedShowsDefaultPage)
{
    Wizard w(3);
    w.book->setPageIndex(2); // as left in the designer
    w.book->setDefaultPage(1);
    w.book->loaded();
    EXPECT_EQ(w.book->PageIndex(), 1);
    EXPECT_EQ(w.header->text(), "Nagłówek 1");

    w.book->setDefaultPageActive(false);
    w.book->setPageIndex(2);
    w.book->loaded();
    EXPECT_EQ(w.book->PageIndex(), 2);
    EXPECT_EQ(w.header->text(), "Nagłówek 2");
}

TEST(WizardNotebook, labelAssignedAfterListsShowsCurrentLine)
{
    Wizard w(3);
    w.next->click();
    QLabel other;
    w.book->setLblHeader(&other);
    EXPECT_EQ(other.text(), "Nagłówek 1");
}

TEST(WizardNotebook, setupRevision)
{
    Wizard w(2, TWizardNotebook::Revision::Setup);
    // No loaded notification: the labels keep their design texts until a move.
    EXPECT_EQ(w.header->text(), "design header");
    w.next->click();
    EXPECT_EQ(w.header->text(), "Nagłówek 1");
    EXPECT_EQ(w.next->text(), kNext); // still "Dalej" on the last page
    EXPECT_TRUE(w.book->nextClosesWithOk());

    // A failing before-back handler leaves the page as it was.
    w.book->setOnButtonBeforeBackClick([](TWizardNotebook *, int &) { throw std::runtime_error("błąd"); });
    EXPECT_THROW(w.book->backClick(), std::runtime_error);
    EXPECT_EQ(w.book->PageIndex(), 1);

    // No running flag: a click inside the handler makes another move.
    Wizard s(3, TWizardNotebook::Revision::Setup);
    int calls = 0;
    s.book->setOnButtonNextClick([&](TWizardNotebook *, bool) {
        if (++calls == 1)
            s.next->click();
    });
    s.next->click();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.book->PageIndex(), 2);

    w.next->click();
    EXPECT_FALSE(w.dialog.isVisible());
    EXPECT_EQ(w.dialog.result(), QDialog::Accepted);
}

} // namespace

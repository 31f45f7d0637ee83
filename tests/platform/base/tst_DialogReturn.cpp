#include "platform/base/ui/DialogReturn.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace pellar;

namespace {
// Sees every event of the application (or those that reach `on`) while it lives.
class Watch : public QObject
{
public:
    explicit Watch(std::function<void(QObject *, QEvent *)> seen, QObject *on = qApp) : m_seen(std::move(seen))
    {
        on->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        m_seen(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_seen;
};

void typeInto(QObject *to, const QString &digits)
{
    for (const QChar digit : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
        QCoreApplication::sendEvent(to, &release);
    }
}

// The window system's late word that the hidden `box` has the keyboard, as Qt takes it on X: the
// box made the active window, then the focus window's change said.
void lateActivation(QWidget &box)
{
    QApplication::setActiveWindow(&box);
    emit qApp->focusWindowChanged(box.windowHandle());
    QCoreApplication::processEvents();
}
} // namespace

// The window system hands the keyboard on later than the program hides a box or a list: keys
// typed on meanwhile still come addressed to the hidden window, and its late word that the
// hidden window has the keyboard comes after them. The keys go to the window under it, in
// their order, into the cell still open.
TEST(DialogReturn, KeysForAWindowAlreadyHiddenGoOnIntoTheOpenCellUnderIt)
{
    InstallDialogReturn(*qApp);
    QStandardItemModel model(2, 2);
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *grid = new QTableView;
    grid->setModel(&model);
    layout->addWidget(grid);
    form.show();
    QApplication::setActiveWindow(&form);
    // A box shown over the form and answered.
    QDialog box(&form);
    box.show();
    QCoreApplication::processEvents();
    box.hide();
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&form);
    grid->setCurrentIndex(model.index(0, 1));
    grid->setFocus();
    grid->edit(grid->currentIndex());
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(cell, nullptr);
    typeInto(form.windowHandle(), QStringLiteral("4"));
    typeInto(box.windowHandle(), QStringLiteral("4"));
    int focusEvents = 0;
    {
        const Watch watch(
            [&](QObject *, QEvent *e) {
                if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
                    ++focusEvents;
            },
            cell);
        lateActivation(box);
    }
    typeInto(box.windowHandle(), QStringLiteral("0"));
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), cell) << "the cell closed";
    EXPECT_EQ(cell->text(), QStringLiteral("440"));
    // Neither left nor come into again: a field would show its stored value anew over the typing.
    EXPECT_EQ(focusEvents, 0);
    EXPECT_EQ(QApplication::activeWindow(), &form);
    EXPECT_EQ(QApplication::focusWidget(), cell);
}

// Enter chooses in a dropped list on its override, which hides the list: the press that follows
// is the choice's own and goes to no field; keys typed on after it go to the window under.
TEST(DialogReturn, TheKeyThatClosedAListIsTheListsOwn)
{
    InstallDialogReturn(*qApp);
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *list = new QComboBox;
    list->addItems({QStringLiteral("s"), QStringLiteral("z")});
    auto *field = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(field);
    form.show();
    QApplication::setActiveWindow(&form);
    list->setFocus();
    list->showPopup();
    QWindow *dropDown = list->view()->window()->windowHandle();
    ASSERT_TRUE(dropDown && dropDown->isVisible());
    list->view()->setCurrentIndex(list->model()->index(1, 0));

    int returns = 0;
    Watch watch([&](QObject *to, QEvent *e) {
        QWidget *keys = QApplication::focusWidget();
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return && to == keys &&
            form.isAncestorOf(keys))
            ++returns;
    });
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(dropDown, &enter);
    }
    EXPECT_FALSE(dropDown->isVisible());
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(returns, 0) << "the choice's Enter reached the form";

    // Typed on while the window system still sends the keys to the list: an Enter chooses nothing
    // in the list no longer shown, it is the field's.
    field->setFocus();
    typeInto(dropDown, QStringLiteral("5"));
    list->view()->setCurrentIndex(list->model()->index(0, 0));
    for (const QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent enter(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(dropDown, &enter);
    }
    EXPECT_EQ(field->text(), QStringLiteral("5"));
    EXPECT_EQ(list->currentIndex(), 1) << "the hidden list chose";
    EXPECT_EQ(returns, 1) << "the field's Enter was lost";
}

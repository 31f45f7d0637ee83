/*
 * Checks that a key press with Alt but not Ctrl types nothing into a line edit, a plain text edit
 * or a spin box, while a plain digit and a Ctrl+Alt letter still type. Each case clears all three
 * widgets, focuses one, sends the press straight to it and counts any text that appears as typed.
 */
#include "platform/base/ui/AltKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pellar;

// A letter with Alt that no shortcut took is typed into no field; a plain letter and one with
// Ctrl+Alt (AltGr on some systems) are.
TEST(AltKeys, AltChordTypesNothingIntoAnyField)
{
    InstallAltKeys(*qApp);
    InstallAltKeys(*qApp); // once, however often it is called
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *line = new QLineEdit;
    auto *memo = new QPlainTextEdit;
    auto *spin = new QSpinBox;
    spin->setRange(0, 99999);
    for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo), static_cast<QWidget *>(spin)})
        layout->addWidget(w);
    form.show();
    // Focus only settles on a widget whose window is active, so the setFocus calls in the loop
    // need this first.
    QApplication::setActiveWindow(&form);

    struct Case
    {
        const char *name;
        Qt::Key key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool typed;
    };
    // Alt+Shift+D must stay untyped too: Shift alone does not turn an Alt chord into a character,
    // while Ctrl+Alt+A carries a real letter and must type.
    const QList<Case> cases = {
        {"Alt+D", Qt::Key_D, QStringLiteral("d"), Qt::AltModifier, false},
        {"Alt+Shift+D", Qt::Key_D, QStringLiteral("D"), Qt::AltModifier | Qt::ShiftModifier, false},
        {"Alt+7", Qt::Key_7, QStringLiteral("7"), Qt::AltModifier, false},
        {"7", Qt::Key_7, QStringLiteral("7"), Qt::NoModifier, true},
        {"Ctrl+Alt+A", Qt::Key_A, QStringLiteral("ą"), Qt::ControlModifier | Qt::AltModifier, true},
    };
    // Anything other than the line edit or the memo is read as the spin box.
    const auto textOf = [&](QWidget *w) {
        if (w == line)
            return line->text();
        if (w == memo)
            return memo->toPlainText();
        return spin->text();
    };
    for (const Case &c : cases) {
        for (QWidget *w : {static_cast<QWidget *>(line), static_cast<QWidget *>(memo), static_cast<QWidget *>(spin)}) {
            SCOPED_TRACE(std::string(c.name) + " in " + w->metaObject()->className());
            // All three are cleared each time, so text typed in an earlier case cannot count as
            // typed now.
            line->clear();
            memo->clear();
            spin->clear();
            w->setFocus();
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
            QApplication::sendEvent(w, &press);
            const bool typed = !textOf(w).isEmpty();
            // A spin box takes digits only.
            if (w == spin && !c.text.at(0).isDigit())
                continue;
            EXPECT_EQ(typed, c.typed) << textOf(w).toStdString();
        }
    }
}

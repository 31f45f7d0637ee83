/*
 * Builds the modal window that shows the data folder stored in the database beside this computer's
 * own, and turns the operator's button, Escape key or close box into a NetWarningChoice. The
 * constructor lays out the two folder labels and three buttons, each wired to finish, which
 * records the choice and ends the dialog. ShowNetWarning builds the window under an hourglass,
 * runs it with the arrow cursor and returns the recorded choice. RunNetworkChecks gives
 * ShowNetWarning to NetworkChecks as its callback over the main database and the configuration in
 * force.
 */
#include "shell/ui/NetWarning.h"

#include "platform/base/CursorGuard.h"
#include "platform/data/Database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

namespace {

// Makes a label with no parent, in the bold form of its own font; adding it to a layout on a
// widget gives it a parent that owns it.
QLabel *boldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TfrmNetWarning::TfrmNetWarning(const QString &folderInDatabase, const QString &folderOfComputer,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNetWarning"));
    setWindowTitle(QStringLiteral("!! BŁĄD USTAWIEŃ W DOSTĘPIE PRZEZ SIEĆ KOMPUTEROWĄ !!"));
    // Keeps the flags the window already had, adds the fixed-size hint and drops the context-help
    // button from the title bar.
    setWindowFlags((windowFlags() | Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *intro =
        new QLabel(QStringLiteral("Do poprawnej pracy programu w sieci komputerowej potrzebne są \n"
                                  "jednolite ustawienia scieżek dostępu do danych. Ustawienia dla \n"
                                  "tego komputera różnią się od informacji zapisanych przez inne\n"
                                  "komputery w bazie danych programu."));
    intro->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);

    layout->addWidget(boldLabel(QStringLiteral("Informacja o bazie danych:")));
    auto *folders = new QGridLayout;
    m_lblDBInDB = new QLabel(folderInDatabase);
    m_lblDBInDB->setObjectName(QStringLiteral("lblDBInDB"));
    m_lblDBInComp = new QLabel(folderOfComputer);
    m_lblDBInComp->setObjectName(QStringLiteral("lblDBInComp"));
    // Both paths can be selected with the mouse so they can be copied, but they cannot be edited.
    for (QLabel *l : {m_lblDBInDB, m_lblDBInComp})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folders->addWidget(new QLabel(QStringLiteral("W bazie danych:")), 0, 0);
    folders->addWidget(m_lblDBInDB, 0, 1);
    folders->addWidget(new QLabel(QStringLiteral("W tym komputerze:")), 1, 0);
    folders->addWidget(m_lblDBInComp, 1, 1);
    // Only the path column takes extra width, so long paths get the room and the captions stay
    // narrow.
    folders->setColumnStretch(1, 1);
    layout->addLayout(folders);

    auto *attention = boldLabel(QStringLiteral("UWAGA!!"));
    attention->setAlignment(Qt::AlignCenter);
    layout->addWidget(attention);
    auto *decide = boldLabel(QStringLiteral("PRZECZYTAJ UWAŻNIE I ZDECYDUJ!"));
    decide->setAlignment(Qt::AlignCenter);
    layout->addWidget(decide);

    auto *explanation = new QLabel(QStringLiteral(
        "Dane w bazie i w twoim komputerze muszą być uzgodnione. Właściwe ustawienia powinien określić "
        "administrator systemu Harlomix, ewentualnie w porozumieniu z administratorem sieci "
        "komputerowej. \n"
        "Możesz ujednolicić ustawienia ustawiając informacje dla swojego komputera jak w bazie danych "
        "(UWAGA! Ustawienia te mogą być niepoprawne dla twojego komputera). Możesz wpisać swoje "
        "ustawienia do bazy danych (UWAGA! Możesz zablokować dostęp do bazy innym użytkownikom). Jeśli "
        "nie jesteś administratorem lub nie możesz w tej chwili określić poprawnych ustawień kliknij "
        "przycisk 'Zakończ program'."));
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto *buttons = new QHBoxLayout;
    m_take = new QPushButton(QStringLiteral("Ustaw jak w bazie danych"));
    m_end = new QPushButton(QStringLiteral("Zakończ program"));
    m_impose = new QPushButton(QStringLiteral("Ustaw w bazie jak w komputerze"));
    // Enter picks the take-database button because it is the default.
    m_take->setDefault(true);
    m_take->setAutoDefault(true);
    buttons->addWidget(m_take);
    buttons->addWidget(m_end);
    buttons->addWidget(m_impose);
    layout->addLayout(buttons);
    // Each button ends the dialog through finish with its own choice. None of these choices is
    // Closed, so a button always ends with Accepted.
    connect(m_take, &QPushButton::clicked, this, [this] { finish(NetWarningChoice::TakeDatabaseFolder); });
    connect(m_end, &QPushButton::clicked, this, [this] { finish(NetWarningChoice::EndProgram); });
    connect(m_impose, &QPushButton::clicked, this,
            [this] { finish(NetWarningChoice::ImposeComputerFolder); });

    // Width is fixed and height is fixed to the size hint taken after every widget is in place, so
    // the window cannot be resized.
    setFixedWidth(560);
    setFixedHeight(sizeHint().height());
}

void TfrmNetWarning::finish(NetWarningChoice choice)
{
    // The choice is stored before done() so that choice() can read it after exec returns. Only
    // Closed maps to Rejected; every other choice maps to Accepted.
    m_choice = choice;
    done(choice == NetWarningChoice::Closed ? QDialog::Rejected : QDialog::Accepted);
}

void TfrmNetWarning::keyPressEvent(QKeyEvent *event)
{
    // Escape is the "Zakończ program" button, not a plain close.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Ending here skips QDialog's own Escape handling, which would go through reject and
        // record Closed.
        finish(NetWarningChoice::EndProgram);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmNetWarning::reject()
{
    // The close box and any other reject path record Closed, the default value of m_choice.
    finish(NetWarningChoice::Closed);
}

NetWarningChoice ShowNetWarning(const QString &folderInDatabase, const QString &folderOfComputer,
                                QWidget *parent)
{
    // Declared outside the block so the window outlives the hourglass guard, whose scope ends once
    // the window is built.
    std::unique_ptr<TfrmNetWarning> window;
    {
        CursorGuard hourglass;
        window = std::make_unique<TfrmNetWarning>(folderInDatabase, folderOfComputer, parent);
    }
    // The operator reads and decides with the normal cursor, whatever start-up shows around it.
    CursorGuard arrow(Qt::ArrowCursor);
    // Blocks until finish calls done. The unique_ptr destroys the window when the function
    // returns.
    window->exec();
    return window->choice();
}

bool RunNetworkChecks(QString *stopMessage)
{
    // The lambda passes no parent, so the window opens unparented. stopMessage is handed to run
    // unchanged.
    return NetworkChecks(mainDatabase(), appConfig(),
                         [](const QString &inDb, const QString &inComputer) {
                             return ShowNetWarning(inDb, inComputer);
                         })
        .run(stopMessage);
}

} // namespace pellar

// The mapping window driven as an operator would: a pair assigned and saved with OK.

#include "registry/ui/BalanceMappingWindow.h"

#include "BalanceFixture.h"
#include "ModalSteps.h"
#include "registry/dmBilMapZq.h"
#include "support/OtherWorkstation.h"
#include "platform/data/RowLock.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace pellar;
using namespace pellar::test;

namespace {

using MappingWindowTest = BalanceTest;

TEST_P(MappingWindowTest, AssignedPairIsSavedWithOk)
{
    if (!m_ready)
        return;
    synchronised();
    addConsolidatedPosition(QStringLiteral("Aktywa trwałe (skonsolidowane)"), 100, 1);
    bool seen = false;
    onModalWindow<TfrmBilMapZq>(seen, [](TfrmBilMapZq *window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Mapowanie pozycji bilansu"));
        TdtmBilMapZq &m = *BalanceMappingModule();
        EXPECT_TRUE(m.memBilMapZq().locate(QStringLiteral("NAZWA"), QStringLiteral("1.1. Grunty")));
        window->btnPrzypisz->click();
        window->btnPrzypisz->click();
        EXPECT_EQ(m.memBilMap().recordCount(), 1);
        keepPicture(window, "balance-mapping.png");
        window->btnOK->click();
    });
    EXPECT_TRUE(OpenBalanceMapping());
    EXPECT_TRUE(seen);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BILMAP where POLE1=:P"),
                     {{QStringLiteral("P"), idOf(QStringLiteral("1.1. Grunty"))}}),
              1);
    EXPECT_EQ(BalanceMappingModule(), nullptr);
}

// A year without consolidated positions: the three buttons say why they cannot act, and
// "Anuluj" with nothing changed closes without asking to save.
TEST_P(MappingWindowTest, AYearWithoutConsolidatedPositionsSaysWhyAndAsksNothingOnCancel)
{
    if (!m_ready)
        return;
    synchronised();
    bool seen = false;
    onModalWindow<TfrmBilMapZq>(seen, [&](TfrmBilMapZq *window) {
        TdtmBilMapZq &m = *BalanceMappingModule();
        EXPECT_TRUE(m.memBilMapSkons().isEmpty());
        m_dialogs->clear();
        window->btnPrzypisz->click();
        window->btnUsun->click();
        const QString why = kMappingNoConsolidated.arg(QStringLiteral("2003"));
        // "Usuń" of the page "Podgląd" on the empty list says why too.
        window->btnUsunMap->click();
        EXPECT_EQ(m_dialogs->texts(), (QStringList{why, why, kMappingNothingToRemove}));
        EXPECT_EQ(m.memBilMap().recordCount(), 0);
        m_dialogs->clear();
        window->btnAnuluj->click();
        EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join(QLatin1Char('|')).toStdString();
    });
    EXPECT_FALSE(OpenBalanceMapping());
    EXPECT_TRUE(seen);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BILMAP")), 0);
}

// Another workstation's write holds the position of the pair the window assigned (its transaction
// open): "Anuluj" and Yes to saving says the lock's sentence after the window's own, writes nothing
// and keeps the window with the pair; once the hold is released the same answer saves it.
TEST_P(MappingWindowTest, ASaveMeetingAPositionHeldElsewhereSaysTheLockAndKeepsTheWindow)
{
    if (!m_ready)
        return;
    synchronised();
    addConsolidatedPosition(QStringLiteral("Aktywa trwałe (skonsolidowane)"), 100, 1);
    const int land = idOf(QStringLiteral("1.1. Grunty"));
    OtherConnection other(QStringLiteral("MAPPING_B"));
    ASSERT_TRUE(other.isOpen());
    const ShortLockWaits shortWaits({kMainConnection, other.name()});
    bool seen = false;
    onModalWindow<TfrmBilMapZq>(seen, [&](TfrmBilMapZq *window) {
        TdtmBilMapZq &m = *BalanceMappingModule();
        EXPECT_TRUE(m.memBilMapZq().locate(QStringLiteral("ID_BILPOZ"), land));
        window->btnPrzypisz->click();
        {
            HeldWrite held(other.name(), QStringLiteral("update ZqBILPOZ set NAZWA=NAZWA where ID_BILPOZ=%1").arg(land));
            EXPECT_TRUE(held.isHeld()) << held.error().toStdString();
            m_dialogs->clear();
            m_dialogs->enqueue(Answer::Yes); // save
            window->btnAnuluj->click();
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(m_dialogs->texts(),
                      (QStringList{kMappingSaveQuestion, kMappingSaveFailed + QStringLiteral("\r\n") + kRowLockedText}));
            EXPECT_EQ(m.memBilMap().recordCount(), 1);
        }
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from BILMAP")), 0);
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes); // save
        window->btnAnuluj->click();
        EXPECT_EQ(m_dialogs->texts(), QStringList{kMappingSaveQuestion});
    });
    EXPECT_FALSE(OpenBalanceMapping());
    EXPECT_TRUE(seen);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BILMAP where POLE1=:P"), {{QStringLiteral("P"), land}}), 1);
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(MappingWindowTest);

/*
 * Checks how adapterAddress picks an address from a list of network adapters. Each parameterised
 * case feeds a hand-built adapter list and expects either the first usable adapter's address as
 * twelve upper-case hex digits without colons, or an empty string. A last test calls the
 * no-argument overload on the real machine.
 */
#include "common/AdapterAddress.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// One parameter set: a label used as the test name and in failure output, the adapters in the
// given order, and the expected result.
struct Case
{
    const char *name;
    QList<NetworkAdapter> adapters;
    QString expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class AdapterAddressCases : public ::testing::TestWithParam<Case>
{
};

// The cases below expect an adapter to be skipped when its second field is false, its address is
// empty or all zero, its address is longer than six bytes, or its third field is true.
const NetworkAdapter lo{QStringLiteral("00:00:00:00:00:00"), true, true};
const NetworkAdapter eth0{QStringLiteral("52:54:0a:b0:ff:01"), true, false};
const NetworkAdapter eth1{QStringLiteral("00:1A:2B:3C:4D:5E"), true, false};
const NetworkAdapter down{QStringLiteral("AA:AA:AA:AA:AA:AA"), false, false};
const NetworkAdapter tun{QString(), true, false};
const NetworkAdapter zero{QStringLiteral("00:00:00:00:00:00"), true, false};
const NetworkAdapter infiniband{QStringLiteral("80:00:02:08:FE:80:00:00:00:00:00:00:00:00:00:00:00:00:00:01"),
                                true, false};
const NetworkAdapter loopWithAddress{QStringLiteral("11:22:33:44:55:66"), true, true};

} // namespace

TEST_P(AdapterAddressCases, FirstUsableAdapter)
{
    EXPECT_EQ(adapterAddress(GetParam().adapters), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterAddressCases,
    ::testing::Values(
        Case{"none", {}, QString()}, Case{"loopback_only", {lo}, QString()},
        Case{"upper_case_letters", {lo, eth0, eth1}, QStringLiteral("52540AB0FF01")},
        Case{"order_kept", {eth1, eth0}, QStringLiteral("001A2B3C4D5E")},
        Case{"down_skipped", {down, eth1}, QStringLiteral("001A2B3C4D5E")},
        Case{"no_address_skipped", {tun, zero, infiniband, eth0}, QStringLiteral("52540AB0FF01")},
        Case{"loopback_flag_wins", {loopWithAddress}, QString()},
        Case{"nothing_usable", {down, tun, zero}, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the format is checked, since real adapters differ from machine to machine; an empty result
// is accepted for a machine with no usable adapter.
TEST(AdapterAddress, ThisComputerGivesTwelveDigitsOrNothing)
{
    const QString address = adapterAddress();
    EXPECT_TRUE(address.isEmpty() ||
                QRegularExpression(QStringLiteral("^[0-9A-F]{12}$")).match(address).hasMatch())
        << qPrintable(address);
}

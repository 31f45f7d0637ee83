/*
 * Picks the hardware address that identifies this computer. systemNetworkAdapters copies each Qt
 * interface's address and its up and loopback flags into plain NetworkAdapter values.
 * adapterAddress scans them in system order and returns the first acceptable one as 12 upper-case
 * hex digits. Because the list overload takes its input as a parameter, the choice can be
 * exercised without real interfaces.
 */
#include "common/AdapterAddress.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace pellar {

QString adapterAddress(const QList<NetworkAdapter> &adapters)
{
    // Static, so the pattern is compiled once; the anchors demand exactly twelve hex digits, so
    // empty, eight-byte or otherwise sized addresses fail the match.
    static const QRegularExpression sixBytes(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    for (const NetworkAdapter &adapter : adapters) {
        if (!adapter.up || adapter.loopback)
            continue;
        QString hex = adapter.hardwareAddress;
        // Both separator styles are dropped, so "aa:bb:cc:dd:ee:ff" and "aa-bb-cc-dd-ee-ff" both
        // become "aabbccddeeff" before matching.
        hex.remove(u':').remove(u'-');
        // Only an Ethernet-like six-byte address names a computer.
        if (!sixBytes.match(hex).hasMatch() || hex == QLatin1String("000000000000"))
            continue;
        return hex.toUpper();
    }
    return {};
}

QList<NetworkAdapter> systemNetworkAdapters()
{
    QList<NetworkAdapter> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        NetworkAdapter adapter;
        adapter.hardwareAddress = iface.hardwareAddress();
        adapter.up = iface.flags().testFlag(QNetworkInterface::IsUp);
        adapter.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack) ||
                           iface.type() == QNetworkInterface::Loopback;
        result.append(adapter);
    }
    return result;
}

QString adapterAddress()
{
    return adapterAddress(systemNetworkAdapters());
}

} // namespace pellar

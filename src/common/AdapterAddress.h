#pragma once

#include <QList>
#include <QString>

namespace pellar {

/// What the adapter address needs to know of one network interface.
struct NetworkAdapter
{
    QString hardwareAddress; // as QNetworkInterface gives it: "AA:BB:CC:DD:EE:FF"
    bool up = false;
    bool loopback = false;
};

/// The address of the first adapter that is up, is not the loopback and has a six-byte
/// hardware address other than zero: 12 upper-case hexadecimal digits, or empty when none.
QString adapterAddress(const QList<NetworkAdapter> &adapters);

/// The same over this computer's interfaces, read anew at every call. Names the computer's
/// section of the shared configuration and its rows in the configuration table.
QString adapterAddress();

/// This computer's interfaces, in the system's order.
QList<NetworkAdapter> systemNetworkAdapters();

} // namespace pellar

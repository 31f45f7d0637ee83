#pragma once

#include <QVariant>

namespace pellar {

/// The demo's group of two units (with its place in the periods), a paragraph group and one entry
/// on each tab of the plan of reports, for the opened period and the first unit served.
void AddRegistryDemo(const QVariant &idWom);

} // namespace pellar

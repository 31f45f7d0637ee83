#pragma once

namespace pellar {

/// IV kwartał 2003 with balance sheets: the year's positions, a group of two units, the units'
/// sheets (one approved), the group's combined sheet and a saved mapping. Throws on failure.
void AddBalanceDemo();

} // namespace pellar

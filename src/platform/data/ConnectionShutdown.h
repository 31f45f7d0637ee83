#pragma once

// The end of the program from outside (a signal): every open connection of this thread rolls
// back what it has not committed and is closed, so nothing half-written stays behind.

namespace pellar {

/// Rolls back and closes every open connection. Returns how many were closed.
int rollBackAndCloseAllConnections();

} // namespace pellar

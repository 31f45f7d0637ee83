#pragma once

namespace pellar {

/// How long a local database's reader or writer waits for another workstation's lock.
inline constexpr int kSqliteBusyTimeoutMs = 10000;

} // namespace pellar

#pragma once

namespace pellar {

/// What a check of one report came to. NotChecked: the rules could not be applied (a script that
/// does not compile, a rule that cannot run); such a report counts as neither clean nor faulty
/// and is never approved.
enum class ValidationOutcome { Clean, ErrorsFound, NotChecked };

} // namespace pellar

#pragma once

// Tab in a memo moves to the next field, as in every form of the program: a remark never holds a
// tab character the officer did not mean. An editor of whole texts asks for its tabs by the
// property kWantsTabsProperty.

class QApplication;

namespace pellar {

inline constexpr const char *kWantsTabsProperty = "wantsTabs";

/// Installs the filter that makes Tab leave every multi-line text field as it is first shown.
/// Once per application.
void InstallMemoTabs(QApplication &app);

} // namespace pellar

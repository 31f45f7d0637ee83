#pragma once

#include "platform/base/Dialogs.h"

namespace pellar {

// Standard message boxes with Polish buttons ("Tak", "Nie", "OK", "Anuluj").
class WidgetDialogService : public DialogService
{
public:
    Answer show(const Message &message) override;
};

} // namespace pellar

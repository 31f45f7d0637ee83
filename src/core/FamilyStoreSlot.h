#pragma once

// The unit-level acquire/release of a family store: one slot a store class, the hourglass while
// a new store builds its tables.

#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"

namespace pellar {

template <class Store> ReportStoreSlot<Store> &familyStoreSlot()
{
    static ReportStoreSlot<Store> slot;
    return slot;
}

template <class Store> bool acquireFamilyStore()
{
    CursorGuard hourglass;
    return familyStoreSlot<Store>().acquire();
}

template <class Store> bool releaseFamilyStore()
{
    return familyStoreSlot<Store>().release();
}

template <class Store> Store *familyStore()
{
    return familyStoreSlot<Store>().instance();
}

} // namespace pellar

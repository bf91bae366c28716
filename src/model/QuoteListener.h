#pragma once
// What the quote store calls on its listeners (see TTickContainer::AddListener).

#include "model/TickRec.h"

namespace zeb {

class TQuoteListener {
public:
    virtual ~TQuoteListener() = default;

    // The name the store logs when the listener throws.
    virtual const char* ClassName() const { return "TQuoteListener"; }
    // Called by the quote store for each accepted record; nothing here.
    virtual void UpdateTick(const TTickRec& Tick) { (void)Tick; }
};

} // namespace zeb

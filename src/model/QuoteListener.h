#pragma once
// What the quote store calls on its listeners (see TTickContainer::AddListener).

#include "model/TickRec.h"

namespace zeb {

class TQuoteListener {
public:
    virtual ~TQuoteListener() = default;

    // The name the store logs when the listener throws.
    virtual const char* ClassName() const { return "TQuoteListener"; }
    // Called by the quote store on its listeners; nothing here.
    virtual void UpdateTick(const TTickRec& Tick) { (void)Tick; }
    // What the quote store calls: the record with the store's resolution of
    // its symbol, for a listener that can find its data by it. UpdateTick
    // here.
    virtual void UpdateTickKeyed(const TTickRec& Tick, const TTickKey& Key)
    {
        (void)Key;
        UpdateTick(Tick);
    }
};

} // namespace zeb

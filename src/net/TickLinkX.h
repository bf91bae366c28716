#pragma once
// The quote store's connection: a TIPClientX (compression and reconnect on)
// behind the store's link interface. Every pushed message goes to the
// store's receiver on the GUI thread.

#include "net/IPClientX.h"

#include "model/TickContainer.h"

namespace zeb {

class TTickLinkX : public TTickLink {
public:
    TTickLinkX();
    ~TTickLinkX() override;
    TTickLinkX(const TTickLinkX&) = delete;
    TTickLinkX& operator=(const TTickLinkX&) = delete;

    // Copies Settings into the client and opens it (waits up to 5000 ms).
    void Open() override;
    void Close() override;
    bool IsOpen() const override;

    TIPClientX* Client() const { return m_client; }

private:
    TIPClientX* m_client;
};

} // namespace zeb

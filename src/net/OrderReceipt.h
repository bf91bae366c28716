#pragma once

#include "model/Protocol.h"

namespace zeb {

// Whoever shows the result of an order: the open order dialog.
class TOrderReceiptTarget {
public:
    virtual ~TOrderReceiptTarget() = default;
    virtual void DoOrderReceipt(const TOrderReceipt& Receipt) = 0;
};

} // namespace zeb

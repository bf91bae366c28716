#pragma once
// The terminal's windows against the real zeb-dealer, its prices moving, with
// a Distribution.dst naming the dealer in the program folder.

#include "support/SessionTest.h"

namespace zeb::test {

class WindowsTest : public SessionTest {
protected:
    QStringList DealerArgs() const override
    {
        return { "--rate", "20", "--write-distribution", QString::fromStdString(Home("Distribution.dst")) };
    }
};

} // namespace zeb::test

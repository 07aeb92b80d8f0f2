#pragma once
// Checks on the requests a simulated device received.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace limnoro::test {

// aGot holds aWanted in this order, with others possibly between them.
inline ::testing::AssertionResult InOrder(const std::vector<int> &aGot, const std::vector<int> &aWanted) {
    auto it = aGot.begin();
    for (int c : aWanted) {
        it = std::find(it, aGot.end(), c);
        if (it == aGot.end())
            return ::testing::AssertionFailure() << "request " << c << " missing or out of order";
        ++it;
    }
    return ::testing::AssertionSuccess();
}

} // namespace limnoro::test

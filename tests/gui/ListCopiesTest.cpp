// SPDX-License-Identifier: GPL-3.0-or-later
// The window's copies of the sweep: each copy holds what it was given, whoever still holds it,
// and a copy nobody holds lends its storage to a later one.
#include "gui/app/ListCopies.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

DatapointList list(size_t n, double re) {
    DatapointList l;
    for (size_t i = 0; i < n; ++i)
        l.emplace_back(int64_t(1000 + i), re, 0.0);
    return l;
}

TEST(ListCopies, CopiesStayWhatTheyWereAndFreeStorageIsReused) {
    ListCopies copies;
    auto a = copies.copyOf(list(100, 0.1));
    auto b = copies.copyOf(list(100, 0.2));
    const DatapointList *storageOfA = a.get();
    a.reset(); // nobody shows the first copy any more
    auto c = copies.copyOf(list(50, NAN));
    EXPECT_EQ(c.get(), storageOfA);
    ASSERT_EQ(c->size(), 50u);
    EXPECT_TRUE(std::isnan(c->front().re));
    EXPECT_EQ(b->front().re, 0.2); // the one still held is untouched
    // Held copies are never written: a fresh list instead.
    auto d = copies.copyOf(list(10, 0.0));
    EXPECT_NE(d.get(), b.get());
    EXPECT_EQ(b->size(), 100u);
    EXPECT_EQ(c->size(), 50u);
    EXPECT_EQ(d->front().re, 0.0);
    auto e = copies.copyOf({});
    EXPECT_TRUE(e->empty());
    EXPECT_EQ(c->size(), 50u);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/PromptCounter.h"

#include <gtest/gtest.h>

#include <vector>

// Prompts counted in a stream read in pieces, however the pieces fall.
TEST(PromptCounter, CountsPromptsAcrossPieces) {
    struct Case {
        const char *name;
        std::vector<QByteArray> pieces;
        int prompts;
    };
    // A prompt is the four characters "ch> " with the space at the end, so "ch>" alone counts
    // nothing until the space arrives.
    const Case cases[] = {
        {"none", {"scan 1 2 101\r\n"}, 0},
        {"one whole", {"scan 1 2 101\r\nch> "}, 1},
        {"two in one piece", {"ch> resume\r\nch> "}, 2},
        {"split after c", {"sweep 1 2 101\r\nc", "h> "}, 1},
        {"split after >", {"ch>", " "}, 1},
        {"split over three pieces", {"c", "h", "> "}, 1},
        {"partial never completed", {"ch>"}, 0},
        {"not a prompt", {"ch>x ch >"}, 0},
        {"empty pieces between", {"c", "", "h> ", ""}, 1},
        {"back to back", {"ch> ch> ", "ch", "> "}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A counter remembers a prompt begun in an earlier piece, so each case needs a new one.
        PromptCounter counter;
        int total = 0;
        for (const QByteArray &piece : c.pieces)
            total += counter.feed(piece);
        EXPECT_EQ(total, c.prompts);
    }
}

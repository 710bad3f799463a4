// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Counts the analyser's prompts "ch> " in a byte stream that arrives in pieces; a prompt split
// between two pieces counts once, when its last byte comes.
class PromptCounter {
public:
    static QByteArray prompt() { return QByteArrayLiteral("ch> "); }

    // Prompts completed by `piece`.
    int feed(const QByteArray &piece) {
        const QByteArray p = prompt();
        const QByteArray joined = tail_ + piece;
        int found = 0;
        for (int at = joined.indexOf(p); at >= 0; at = joined.indexOf(p, at + p.size()))
            ++found;
        // What could still begin a prompt. No end of "ch> " begins another, so a prompt
        // counted here is never counted again.
        tail_ = joined.right(p.size() - 1);
        return found;
    }

private:
    QByteArray tail_;
};

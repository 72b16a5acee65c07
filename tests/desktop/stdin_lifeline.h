#pragma once

// The helper programs the desktop tests start live as long as their standard input: the test
// closes it (or dies), and the program ends, so none outlives its test.

#include <functional>
#include <QSocketNotifier>
#include <unistd.h>

namespace larkspan::testing {

// Runs `then` once standard input is closed; the watch lives as long as `owner`.
inline void whenStdinCloses(QObject* owner, std::function<void()> then)
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    QObject::connect(input, &QSocketNotifier::activated, owner, [input, then = std::move(then)] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            input->setEnabled(false);
            then();
        }
    });
}

} // namespace larkspan::testing

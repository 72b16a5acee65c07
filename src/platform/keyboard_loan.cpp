/*
 * Remembers the last keyboard loan for the whole process. record() replaces it,
 * lenderWhileHeldBy() reads it without ending it, and one mutex guards both.
 */
#include "platform/keyboard_loan.h"

#include <mutex>

namespace larkspan::platform::keyboardLoan {

namespace {

struct Loan {
    ax::ProcessId borrower = 0;
    KeyboardFocus lender;
};

std::mutex mutex;
std::optional<Loan>& current()
{
    static std::optional<Loan> loan;
    return loan;
}

} // namespace

void record(ax::ProcessId borrower, const KeyboardFocus& lender)
{
    // A loan turned down here leaves the earlier one standing, so moving between our own panels
    // keeps the original lender.
    if (borrower <= 0 || lender.application.pid == borrower)
        return;
    std::lock_guard lock(mutex);
    current() = Loan { borrower, lender };
}

std::optional<KeyboardFocus> lenderWhileHeldBy(ax::ProcessId holder)
{
    std::lock_guard lock(mutex);
    if (!current() || current()->borrower != holder)
        return std::nullopt;
    return current()->lender;
}

void resetForTests()
{
    std::lock_guard lock(mutex);
    current().reset();
}

} // namespace larkspan::platform::keyboardLoan

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <stdexcept>

namespace {

[[noreturn]] void ThrowRuntimeError()
{
    throw std::runtime_error("record damaged");
}

[[noreturn]] void ThrowInt()
{
    throw 7;
}

// An exception leaving a noexcept function ends the program through the
// terminate handler, as one escaping main would.
void EscapeRuntimeError() noexcept
{
    ThrowRuntimeError();
}

void EscapeInt() noexcept
{
    ThrowInt();
}

}  // namespace

// The programs' own handler replaces the runtime's default one: it still
// says what escaped and ends by abort, so a core dump and the shell's
// "Aborted" come as before.
TEST(TerminateHandler, NamesTheEscapedExceptionAndAborts)
{
    EXPECT_EXIT(EscapeRuntimeError(), testing::KilledBySignal(SIGABRT),
                "^terminate called after throwing an exception\n  what\\(\\):  record damaged\n$");
}

TEST(TerminateHandler, ExceptionWithoutMessageGivesTheFirstLineAlone)
{
    EXPECT_EXIT(EscapeInt(), testing::KilledBySignal(SIGABRT),
                "^terminate called after throwing an exception\n$");
}

TEST(TerminateHandler, TerminateWithoutExceptionSaysSo)
{
    EXPECT_EXIT(std::terminate(), testing::KilledBySignal(SIGABRT),
                "^terminate called without an active exception\n$");
}

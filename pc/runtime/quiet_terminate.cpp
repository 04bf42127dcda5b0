#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

void WriteToStandardError(const char* text)
{
    // Nothing is left to do when this write fails: the program aborts next.
    const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(written);
}

// Says what escaped and aborts, as the runtime's own handler does, but
// without the symbol demangler that handler would link into every program.
[[noreturn]] void TerminateWithoutDemangler() noexcept
{
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        WriteToStandardError("terminate called without an active exception\n");
        std::abort();
    }
    WriteToStandardError("terminate called after throwing an exception\n");
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        WriteToStandardError("  what():  ");
        WriteToStandardError(e.what());
        WriteToStandardError("\n");
    } catch (...) {
    }
    std::abort();
}

}  // namespace

// The C++ runtime's handler variable: defined in the program, it keeps the
// runtime's default handler out of a statically linked runtime.
namespace __cxxabiv1 {
extern std::terminate_handler __terminate_handler;
std::terminate_handler __terminate_handler = TerminateWithoutDemangler;
}  // namespace __cxxabiv1

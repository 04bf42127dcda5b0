/*
 * Turns bytes into the text that AppendShownUtf8 or AppendShownCp437 would show, by writing into a
 * 256-byte buffer whose spill appends each piece to a string, then spilling what remains.
 */
#include <string>

#include "pc/utf8.h"

namespace {

// What a shower appends, collected into a string.
std::string Collected(void (*show)(ByteSink& out, std::string_view bytes), std::string_view bytes)
{
    std::string text;
    ByteBuffer<256> out;
    out.SetSpill([](void* to, std::string_view piece) { static_cast<std::string*>(to)->append(piece); },
                 &text);
    show(out, bytes);
    out.SpillAll();
    return text;
}

}  // namespace

std::string ShownUtf8(std::string_view bytes)
{
    return Collected(AppendShownUtf8, bytes);
}

std::string ShownCp437(std::string_view bytes)
{
    return Collected(AppendShownCp437, bytes);
}

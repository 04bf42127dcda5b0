/*
 * Checks ByteBuffer and the string-piece helpers by their results. Without a spill sink, bytes
 * past the capacity are dropped and Cut reports it; with one, every byte reaches the sink in
 * order. Numbers are written in decimal, and a copy keeps its bytes after the source is cleared.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/types.h"

namespace {

// Collects what a sink spills, piece by piece.
struct Spilled {
    std::string text;
    int pieces = 0;
};

// Spill sink in the shape SetSpill takes: the untyped pointer is the Spilled record, and each call
// appends one piece and counts it.
void Collect(void* to, std::string_view bytes)
{
    auto& s = *static_cast<Spilled*>(to);
    s.text.append(bytes);
    ++s.pieces;
}

TEST(ByteBuffer, WithoutSpillWhatDoesNotFitIsCutAndNoted)
{
    ByteBuffer<8> b = "abcdef";
    b += "ghij";
    EXPECT_EQ(b.View(), "abcdefgh");
    EXPECT_TRUE(b.Cut());
    // Once the buffer is full and Cut is set, even a single appended byte adds nothing; only Clear
    // resets the flag.
    b += 'z';
    EXPECT_EQ(b.View(), "abcdefgh");
    b.Clear();
    EXPECT_FALSE(b.Cut());
    EXPECT_TRUE(b.Empty());
}

TEST(ByteBuffer, WithSpillEveryByteArrivesInOrder)
{
    Spilled out;
    ByteBuffer<4> b;
    b.SetSpill(Collect, &out);
    b += "abc";
    b += "defghij";  // longer than the buffer itself
    b += 'k';
    b.SpillAll();
    EXPECT_EQ(out.text, "abcdefghijk");
    // Three calls for eleven bytes: the count checks how often the sink is called, not only what
    // it receives.
    EXPECT_EQ(out.pieces, 3);
    EXPECT_FALSE(b.Cut());
    b.SpillAll();  // nothing held: nothing handed over
    EXPECT_EQ(out.pieces, 3);
}

TEST(ByteBuffer, NumbersAndCopies)
{
    ByteBuffer<32> b;
    b.AppendNumber(0);
    b += ' ';
    b.AppendNumber(-255);
    b += ' ';
    b.AppendNumber(2147483647);
    EXPECT_EQ(b.View(), "0 -255 2147483647");
    const ByteBuffer<32> copy = b;  // a copy owns its bytes
    b.Clear();
    EXPECT_EQ(copy.View(), "0 -255 2147483647");
    EXPECT_STREQ(ByteBuffer<8>("path").CStr(), "path");
}

TEST(StringPieces, CutWithinTheString)
{
    EXPECT_EQ(Head("abc", 5), "abc");
    EXPECT_EQ(Head("abc", 2), "ab");
    EXPECT_EQ(From("abc", 1), "bc");
    EXPECT_EQ(From("abc", 4), "");
    EXPECT_EQ(Slice("abcdef", 2, 3), "cde");
    EXPECT_EQ(Slice("abc", 5, 1), "");
    EXPECT_TRUE(StartsWith("xterm-256color", "xterm"));
    EXPECT_FALSE(StartsWith("xt", "xterm"));
}

}  // namespace

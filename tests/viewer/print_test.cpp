/*
 * Drives the viewer's print command end to end inside a temporary working directory. Each test
 * starts a ViewerFixture on a document and points its printer at a file or at a '|'-prefixed
 * command. It then queues keys on a RecordingHost and runs PrintDocument. The host records the
 * bottom row at every blocking key wait and every timed message, so tests can check prompts and
 * errors as well as the bytes that reach the device, file or command. Expected printer output is
 * assembled from PageLengthCode, Header, Lines and Blank, which together spell out the page
 * layout.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless.h"
#include "viewer/test_documents.h"
#include "viewer/viewer.h"
#include "viewer/viewer_fixture.h"

namespace fs = std::filesystem;

namespace {

// Esc as a whole key word, with scan code 1 in the high byte and the character 0x1B in the low
// byte, which is the form Keys queues.
constexpr std::uint16_t kEscWord = 0x011B;
const std::string kEsc = "\x1b";
// Separates printed pages; a file run never contains it.
const std::string kFormFeed = "\x0c";

// The headless host, also keeping the bottom row as it stood at every key
// wait and at every two-second message.
struct RecordingHost : HeadlessHost {
    // One entry per blocking key wait, so entry k is the prompt that the k-th answer went to.
    std::vector<std::string> waits;
    // Taken each time the host sleeps, which is when a timed message is on the bottom row.
    std::vector<std::string> messages;
    // Parallel to messages: the same row's attributes, two hex digits per cell.
    std::vector<std::string> message_attrs;
    std::function<void(HeadlessHost&)> at_fd_wait;  // runs at every wait on a printer or command
    bool WaitForFdOrKey(Pc& pc, int fd, short events, int timeout_ms) override
    {
        // Runs before the real wait, so a test can queue keys at the moment the viewer blocks on
        // the printer or command.
        if (at_fd_wait)
            at_fd_wait(*this);
        return HeadlessHost::WaitForFdOrKey(pc, fd, events, timeout_ms);
    }
    void PumpKeys(Pc& pc, int timeout_ms) override
    {
        // Only waits with a negative timeout are recorded, so timed key polls leave waits
        // untouched.
        if (timeout_ms < 0)
            waits.push_back(RowText(pc, pc.rows));
        HeadlessHost::PumpKeys(pc, timeout_ms);
    }
    void Sleep(Pc& pc, int ms) override
    {
        messages.push_back(RowText(pc, pc.rows));
        message_attrs.push_back(RowAttrs(pc, pc.rows));
        HeadlessHost::Sleep(pc, ms);
    }
};

std::string ReadAll(const fs::path& p)
{
    // Binary mode keeps CR, LF and escape bytes exact; a missing file gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A document with the given flag character whose line n reads "Line n".
std::string LinesDocument(char flag, int lines)
{
    // The header line is the flag and the title "Lines", 7 bytes in all, which is why a caller can
    // drop it with substr(7).
    std::string doc = std::string(1, flag) + "Lines\r";
    for (int n = 1; n <= lines; ++n)
        doc += "Line " + std::to_string(n) + "\r";
    return doc;
}

// Lines first..last as they reach the output.
std::string Lines(int first, int last)
{
    // Each document CR reaches the output as CR LF, so line n takes 8 bytes while n is below 10.
    std::string s;
    for (int n = first; n <= last; ++n)
        s += "Line " + std::to_string(n) + "\r\n";
    return s;
}

std::string Blank(int lines)
{
    // Each blank line is a bare CR LF; the header's empty lines and the page fill are both counted
    // in these.
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "\r\n";
    return s;
}

// The page number right-aligned in 73 columns, ".", and five empty lines.
std::string Header(int page)
{
    // For page 3 the number is one digit, so 72 blanks, "3" and "." fill 74 columns, and the first
    // of the six CR LF pairs ends that line.
    const std::string number = std::to_string(page);
    return std::string(73 - number.size(), ' ') + number + "." + Blank(6);
}

// The escape, 'C' and a single byte holding the length: three bytes, which is why tests compare
// substr(0, 3) with it.
std::string PageLengthCode(int n) { return kEsc + "C" + std::string(1, static_cast<char>(n)); }

// Every byte kind the output translates: style codes, a tab, a menu choice
// with its marker and digits, and a marker with a style code before its digits.
const std::string kStyledLines = std::string("A") + "\x06" "b" "\x05" "\t" "c" "\x03" "u" "\x04" "\x10" "i" "\x11" "\r" +
                                 "\x06" "1" "\x05" "\x0f" "22" ". Topic\r" +
                                 "\x0f" "\x06" "3" "x\r";

// The viewer started on a document, with the print command run on it.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's in place, and the path constructed from its result copies the
        // name before the buffer goes out of scope.
        char name[] = "/tmp/vtr-print-XXXXXX";
        dir = mkdtemp(name);
        old_dir = fs::current_path();
        // Working inside the new directory lets OUTFILE and other relative names land where Files,
        // ReadAll and TearDown look for them.
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // The old directory comes back first, so later tests do not run inside a directory that
        // has just been removed.
        fs::current_path(old_dir);
        fs::remove_all(dir);
    }

    void Start(std::string_view document, Row rows = 25)
    {
        // Each Start replaces the fixture, so every case in a loop begins with a fresh viewer.
        fx = std::make_unique<ViewerFixture>(document, rows);
        fx->pc().dos.printer_path = (dir / "lpt1").string();
        // The fixture's startup keys must all be used before the print run begins.
        ASSERT_TRUE(fx->Run().keys_exhausted);
        // The recording host takes over only after the startup run, so its waits and messages
        // begin with the print command.
        fx->pc().host = &host;
    }

    // Runs the print command; each burst arrives at a key wait of its own.
    // False when the command wanted more keys than given.
    bool Print(std::initializer_list<std::string_view> bursts)
    {
        for (std::string_view b : bursts)
            host.Type(b);
        return PrintWithScript();
    }
    bool PrintWithScript()
    {
        // Records are cleared for every run, so a test with two Print calls sees only the second
        // run's prompts.
        host.waits.clear();
        host.messages.clear();
        host.message_attrs.clear();
        bool ended = false;
        // ended is set only when PrintDocument returns; if RunProgram stops first for lack of
        // keys, the result is false.
        RunProgram(fx->pc(), [&] {
            PrintDocument(*fx->v);
            ended = true;
        });
        // Keys that the command never read fail the test as well, which exposes a question that
        // was skipped.
        EXPECT_TRUE(host.script.empty()) << "keys left over";
        return ended;
    }

    Viewer& v() { return *fx->v; }
    std::string Printed() { return ReadAll(dir / "lpt1"); }
    std::string BottomRow() { return RowText(fx->pc(), fx->pc().rows); }
    // The files the run left in the directory.
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        // Sorting makes the list independent of directory order; an empty list means the run
        // created nothing.
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir, old_dir;
    std::unique_ptr<ViewerFixture> fx;
    // One host per test, reused across Start calls; tests that count bells reset that counter
    // themselves.
    RecordingHost host;
};

// The status bar of a document that may be printed, as it stands before the
// position indicator is drawn over its start.
const std::string kStatus = std::string("        <P>rint, <F>ind, <R>epeat, F1: Help, ") + "\x18" "/" "\x19" "," +
                            "PgUp/Dn,Hm/End, Esc: quit L:  ";

// rfind from position 0 can only match at the start, which makes this a prefix test.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST_F(PrintTest, TheWholeDocumentOnThePrinterWithAndWithoutEpsonCodes)
{
    struct Case {
        const char* epson;
        std::string body;
    };
    // With Y each style byte becomes an escape pair and the tab becomes eight blanks. The marker
    // and its digits 22 vanish. On the last line the style code before the marker's digit 3
    // survives while the digit does not. With N the style bytes are simply dropped.
    const Case cases[] = {
        {"Y", "A" + kEsc + "E" + "b" + kEsc + "F" + "        c" + kEsc + "-" + "\x01" + "u" + kEsc + "-" +
                  std::string(1, '\0') + kEsc + "4" + "i" + kEsc + "5" + "\r\n" + kEsc + "E" + "1" + kEsc +
                  "F" + ". Topic\r\n" + kEsc + "E" + "x\r\n"},
        {"N", "Ab        cui\r\n1. Topic\r\nx\r\n"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "lpt1");
        Start("pStyles\r" + kStyledLines);
        // Keys: whole manuscript, the default page length, no pause, then the Epson answer; the
        // 'p' flag leaves out the destination question.
        ASSERT_TRUE(Print({"W", "\r", "N", c.epson}));
        // The page length goes out whatever the answer about Epson codes.
        EXPECT_EQ(Printed(), PageLengthCode(66) + Header(1) + c.body + Blank(57)) << "Epson " << c.epson;
        // The answer is kept on the viewer for later runs.
        EXPECT_EQ(v().EpsonCodes, std::string(c.epson) == "Y");
    }
}

TEST_F(PrintTest, PagesOnThePrinter)
{
    struct Case {
        const char* length;
        int lines;
        std::string after_code;
    };
    // Each page holds length − 12 text lines after its six-line header (66 → 54, 80 → 68, 13 → 1).
    // The last page is padded with blank lines until text plus fill reaches 60: 12 lines leave 48,
    // 2 lines leave 58.
    const Case cases[] = {
        {"66", 120,
         Header(1) + Lines(1, 54) + kFormFeed + Header(2) + Lines(55, 108) + kFormFeed + Header(3) +
             Lines(109, 120) + Blank(48)},
        // A last line that fills its page: no form feed, and the fill is 6 lines.
        {"66", 54, Header(1) + Lines(1, 54) + Blank(6)},
        // The fill counts to 60 whatever the page length: none after 60 lines.
        {"80", 60, Header(1) + Lines(1, 60)},
        {"80", 70, Header(1) + Lines(1, 68) + kFormFeed + Header(2) + Lines(69, 70) + Blank(58)},
        {"13", 2, Header(1) + Lines(1, 1) + kFormFeed + Header(2) + Lines(2, 2) + Blank(59)},
        {"199", 3, Header(1) + Lines(1, 3) + Blank(57)},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "lpt1");
        Start(LinesDocument('p', c.lines));
        ASSERT_TRUE(Print({"W", std::string(c.length) + "\r", "N", "N"})) << c.length;
        // The page length code always leads the output, even when the run fits on one page.
        EXPECT_EQ(Printed(), PageLengthCode(std::stoi(c.length)) + c.after_code)
            << "page length " << c.length << ", " << c.lines << " lines";
    }
    // Pins Header's layout: page 3 puts its digit in column 73 and the period in column 74, and
    // ends the line with CR.
    EXPECT_EQ(Header(3).substr(0, 75), std::string(72, ' ') + "3.\r");
}

TEST_F(PrintTest, ThePrinterTargetKeepsWhatItPrintedBefore)
{
    Start(LinesDocument('p', 1));
    // The expected bytes show the new output appended after whatever the device already held.
    std::ofstream(dir / "lpt1", std::ios::binary) << "before";
    ASSERT_TRUE(Print({"W", "\r", "N", "N"}));
    EXPECT_EQ(Printed(), "before" + PageLengthCode(66) + Header(1) + Lines(1, 1) + Blank(59));
}

TEST_F(PrintTest, PauseAfterEachPage)
{
    Start(LinesDocument('p', 3));
    // Keys: whole, page length 13 (one text line per page), pause Y, Epson N, then Y after page 1
    // and N after page 2.
    ASSERT_TRUE(Print({"W", "13\r", "Y", "N", "Y", "N"}));
    // Yes after page 1 goes on to page 2; No after page 2 ends the run
    // after its form feed, with no header and no fill.
    EXPECT_EQ(Printed(), PageLengthCode(13) + Header(1) + Lines(1, 1) + kFormFeed + Header(2) + Lines(2, 2) +
                             kFormFeed);
    // Six waits: extent, page length, pause, Epson and the two continue questions; no question
    // follows page 3, because the run ended after page 2.
    ASSERT_EQ(host.waits.size(), 6u);
    EXPECT_TRUE(StartsWith(host.waits[4], "Continue with next page ? (Y/N) "));
    EXPECT_TRUE(StartsWith(host.waits[5], "Continue with next page ? (Y/N) "));
}

TEST_F(PrintTest, FileOutputWithAndWithoutStyleCharacters)
{
    struct Case {
        const char* style;
        std::string text;
    };
    // With Y the style bytes pass through unchanged, while tabs still expand and markers with
    // their digits still vanish. With N the file holds the same text as the printer's N case,
    // without any page layout.
    const Case cases[] = {
        {"Y", std::string("A") + "\x06" "b" "\x05" "        c" "\x03" "u" "\x04" "\x10" "i" "\x11" "\r\n" +
                  "\x06" "1" "\x05" ". Topic\r\n" + "\x06" "x\r\n"},
        {"N", "Ab        cui\r\n1. Topic\r\nx\r\n"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "out.txt");
        Start("fStyles\r" + kStyledLines);
        // Keys: file, whole, the style answer, then a name; the file dialogue asks no page length
        // or pause question.
        ASSERT_TRUE(Print({"F", "W", c.style, "out.txt\r"}));
        // No escape sequence, page header, form feed or fill ever reaches a file.
        EXPECT_EQ(ReadAll(dir / "out.txt"), c.text) << "style characters " << c.style;
        // A file run never creates the printer device.
        EXPECT_FALSE(fs::exists(dir / "lpt1"));
    }
}

TEST_F(PrintTest, AFileRunNeverBreaksPages)
{
    Start(LinesDocument('f', 130));
    // An empty name takes the default OUTFILE; 130 lines would span three 66-line pages on the
    // printer but stay one unbroken stream here.
    ASSERT_TRUE(Print({"F", "W", "N", "\r"}));
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), Lines(1, 130));
}

TEST_F(PrintTest, TheDialogueAsksOnTheBottomRow)
{
    Start(LinesDocument('f', 2));
    // An 'f' document is asked its destination first, so P leads the keys.
    ASSERT_TRUE(Print({"P", "W", "\r", "N", "N"}));
    // Five waits: destination, extent, page length, pause and Epson.
    ASSERT_EQ(host.waits.size(), 5u);
    // Each prompt overwrites the start of the status bar and leaves the rest
    // (up to the line number the key loop last wrote).
    EXPECT_EQ(host.waits[0].substr(0, 75), "Send to <P>rinter or <F>ile ? " + kStatus.substr(30, 45));
    EXPECT_EQ(host.waits[1].substr(0, 75), "<S>creen only or <W>hole manuscript ? " + kStatus.substr(38, 37));
    // The page length field opens showing 66 in five columns from position 23, and the status bar
    // resumes at column 29.
    EXPECT_EQ(host.waits[2].substr(0, 29), "Printing page length:  66   " + Padded(kStatus).substr(28, 1));
    EXPECT_TRUE(StartsWith(host.waits[3], "Pause after each page ? (Y/N) "));
    EXPECT_TRUE(StartsWith(host.waits[4], "Send standard Epson printer codes ? (Y/N) "));
    // After the last answer the row shows the printing banner while output runs.
    EXPECT_TRUE(StartsWith(BottomRow(), "  PRINTING (press Esc to cancel)  "));
    // All 34 banner cells use attribute 0x1E.
    EXPECT_EQ(RowAttrs(fx->pc(), 25).substr(0, 68), AttrRun(0x1E, 34));

    // The file path asks four questions: destination, extent, style characters and the name.
    ASSERT_TRUE(Print({"F", "W", "N", "\r"}));
    ASSERT_EQ(host.waits.size(), 4u);
    EXPECT_TRUE(StartsWith(host.waits[2], "Send special style characters to file ? (Y/N) "));
    // The name field opens holding OUTFILE, padded with blanks.
    EXPECT_EQ(host.waits[3].substr(0, 42), "Send to file: OUTFILE                     ");
    EXPECT_TRUE(StartsWith(BottomRow(), "  SENDING TO FILE "));
}

TEST_F(PrintTest, APrinterOnlyDocumentDoesNotAskForTheDestination)
{
    Start(LinesDocument('p', 1));
    // Four keys suffice because the 'p' flag leaves out the destination question, so the first
    // wait is already the extent.
    ASSERT_TRUE(Print({"W", "\r", "N", "N"}));
    EXPECT_TRUE(StartsWith(host.waits[0], "<S>creen only or <W>hole manuscript ? "));
}

TEST_F(PrintTest, ArrowKeysDoNotAnswerTheLetterQuestions)
{
    // The scan codes of Down (0x50) and Del (0x53) are "P" and "S" as bytes.
    Start(LinesDocument('f', 30));
    // Each extended key is ignored and the next letter answers instead, so the run writes the
    // whole document to OUTFILE.
    host.Extended(scan::kDown).Type("F").Extended(scan::kDel).Type("W").Type("N").Type("\r");
    ASSERT_TRUE(PrintWithScript());
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), Lines(1, 30));
}

TEST_F(PrintTest, ScreenOnlyPrintsTheLinesOnScreen)
{
    struct Case {
        const char* where;
        int lines;
        void (*move)(Viewer&);
    };
    const Case cases[] = {
        {"top", 100, nullptr},
        {"middle", 100, PageDown},
        {"last page", 100, LastPage},
        {"short document", 5, nullptr},
    };
    for (const Case& c : cases) {
        Start(LinesDocument('f', c.lines));
        if (c.move) {
            RunProgram(fx->pc(), [&] { c.move(v()); });
        }
        const int bottom = v().BottomLine;
        const int top = std::max(1, bottom - 22);
        if (std::string(c.where) == "middle") {
            EXPECT_TRUE(top > 1 && bottom < c.lines) << bottom;
        }
        if (std::string(c.where) == "last page") {
            EXPECT_EQ(bottom, c.lines);
        }
        fs::remove(dir / "OUTFILE");
        ASSERT_TRUE(Print({"F", "S", "N", "\r"})) << c.where;
        // BottomLine can run past the last line of a short document, so the expected range is
        // capped at the line count.
        EXPECT_EQ(ReadAll(dir / "OUTFILE"), Lines(top, std::min(bottom, c.lines))) << c.where;
    }
}

TEST_F(PrintTest, ScreenOnlyOnThePrinterKeepsThePageLengthAndDoesNotAsk)
{
    Start(LinesDocument('p', 40));
    // This first run leaves 80 as the page length.
    ASSERT_TRUE(Print({"W", "80\r", "N", "N"}));
    fs::remove(dir / "lpt1");
    // Screen only on the printer skips the page length question, so a single further answer
    // finishes the dialogue.
    ASSERT_TRUE(Print({"S", "N"}));
    // 23 screen lines plus 37 fill make 60, under the length code of the earlier 80.
    EXPECT_EQ(Printed(), PageLengthCode(80) + Header(1) + Lines(1, 23) + Blank(37));
}

TEST_F(PrintTest, ThePageLengthField)
{
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown_again;  // the field as it opens again, when refused
    };
    // Accepted lengths run from 13 to 199, and leading blanks are allowed; 12, 200, 300 and -5 are
    // refused.
    const Case cases[] = {
        {"abc", false, "66   "}, {"", false, "66   "},   {"12", false, "12   "},
        {"200", false, "200  "}, {"300", false, "300  "}, {"-5", false, "-5   "},
        {"13", true, nullptr},   {"199", true, nullptr},  {" 42", true, nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "lpt1");
        Start(LinesDocument('p', 1));
        // A first run leaves 100 as the page length, so that a return to 66 shows.
        ASSERT_TRUE(Print({"W", "100\r", "N", "N"}));
        fs::remove(dir / "lpt1");
        // An empty field: Backspace over the initial 100.
        const std::string text = std::string(c.typed).empty() ? "\b\b\b\r" : std::string(c.typed) + "\r";
        if (c.accepted) {
            ASSERT_TRUE(Print({"W", text, "N", "N"})) << c.typed;
            const int n = std::stoi(c.typed);
            EXPECT_EQ(v().PageLength, n);
            // The code's length byte carries the accepted value.
            EXPECT_EQ(Printed().substr(0, 3), PageLengthCode(n)) << c.typed;
            continue;
        }
        // After a refusal the field opens again, and Esc there ends the run.
        ASSERT_TRUE(Print({"W", text, "\x1b"})) << c.typed;
        // Three waits: extent, the first field and the field opened again.
        ASSERT_EQ(host.waits.size(), 3u);
        // Positions 23 to 27 of the row hold the field.
        EXPECT_EQ(host.waits[2].substr(23, 5), c.shown_again) << c.typed;
        // 300 is refused as a number, never taken as 300 - 256.
        EXPECT_EQ(v().PageLength, std::string(c.shown_again) == "66   " ? 66 : 100) << c.typed;
        EXPECT_FALSE(fs::exists(dir / "lpt1")) << c.typed;
    }
}

TEST_F(PrintTest, PrinterNotReady)
{
    mkfifo((dir / "fifo").c_str(), 0600);
    // A path in a missing directory and a FIFO with no reader must both count as a printer that is
    // not ready.
    for (fs::path target : {dir / "missing" / "lpt1", dir / "fifo"}) {
        Start(LinesDocument('p', 3));
        fx->pc().dos.printer_path = target.string();
        host.bells = 0;
        // The error comes right after the extent answer, before the page length question.
        ASSERT_TRUE(Print({"W"})) << target;
        EXPECT_EQ(host.bells, 1);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].substr(0, 24), "   PRINTER NOT READY    ");
        // The status bar's attribute 0x70 is back once the message is gone.
        EXPECT_EQ(RowAttrs(fx->pc(), 25).substr(0, 2), "70") << "status bar back";
    }
    // Neither attempt leaves a file or a directory behind.
    EXPECT_EQ(Files(), std::vector<std::string>{"fifo"});
}

TEST_F(PrintTest, TheOverwriteQuestion)
{
    Start(LinesDocument('f', 2));
    std::ofstream(dir / "OUTFILE", std::ios::binary) << "kept";
    // The fifth key answers the overwrite question, which appears because OUTFILE already exists.
    ASSERT_TRUE(Print({"F", "W", "N", "\r", "N"}));
    EXPECT_TRUE(StartsWith(host.waits[4], "File already exists.  Overwrite ? (Y/N) "));
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), "kept");

    ASSERT_TRUE(Print({"F", "W", "N", "\r", "Y"}));
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), Lines(1, 2));
}

TEST_F(PrintTest, FileNotFoundForANameInAMissingDirectory)
{
    Start(LinesDocument('f', 2));
    ASSERT_TRUE(Print({"F", "W", "N", "nodir/out.txt\r"}));
    ASSERT_EQ(host.messages.size(), 1u);
    // The message covers the first 15 columns, and the rest of the status bar stays as it was.
    EXPECT_EQ(host.messages[0], "File not found " + Padded(kStatus).substr(15));
    // The message cells are 0xF0, and the next cell is back to the bar's 0x70.
    EXPECT_EQ(host.message_attrs[0].substr(0, 32), AttrRun(0xF0, 15) + AttrRun(0x70, 1));
    // Neither the file nor the nodir directory is created.
    EXPECT_TRUE(Files().empty());
}

TEST_F(PrintTest, OutOfDiskSpace)
{
    // Writes to /dev/full fail for lack of space, so output through this link must end in the
    // out-of-disk-space message.
    fs::create_symlink("/dev/full", dir / "full");
    // A document that fills several buffers fails while it is written; a
    // short one only when the file is closed, which must not pass as done.
    for (int lines : {200, 1}) {
        Start(LinesDocument('f', lines));
        host.bells = 0;
        // The link already exists, so Y answers the overwrite question.
        ASSERT_TRUE(Print({"F", "W", "N", "full\r", "Y"})) << lines;
        EXPECT_EQ(host.bells, 1) << lines;
        ASSERT_EQ(host.messages.size(), 1u) << lines;
        EXPECT_EQ(host.messages[0].substr(0, 18), "Out of disk space ");
        EXPECT_EQ(v().pc->dos.io_error, 0) << "the error is not left for others to find";
    }
}

TEST_F(PrintTest, EscOrNoAtEveryQuestionWritesNothing)
{
    struct Case {
        const char* where;
        std::vector<std::string> keys;
    };
    // Each key list stops at a different question. OUTFILE exists beforehand, so the overwrite
    // case has something to refuse and the other cases show that it was left untouched.
    const Case cases[] = {
        {"destination", {"\x1b"}},
        {"extent", {"P", "\x1b"}},
        {"page length", {"P", "W", "\x1b"}},
        {"page length, refused first", {"P", "W", "5\r", "\x1b"}},
        {"file name", {"F", "W", "Y", "\x1b"}},
        {"overwrite", {"F", "W", "Y", "\r", "N"}},
    };
    for (const Case& c : cases) {
        Start(LinesDocument('f', 3));
        std::ofstream(dir / "OUTFILE", std::ios::binary) << "kept";
        for (const std::string& k : c.keys)
            host.Type(k);
        ASSERT_TRUE(PrintWithScript()) << c.where;
        // Only the file that was already there may remain: no output file and no lpt1.
        EXPECT_EQ(Files(), std::vector<std::string>{"OUTFILE"}) << c.where;
        EXPECT_EQ(ReadAll(dir / "OUTFILE"), "kept") << c.where;
        fs::remove(dir / "OUTFILE");
    }
}

TEST_F(PrintTest, EscDuringOutputStopsIt)
{
    // Esc arrives at the 51st look at the keyboard, after 50 characters.
    const std::string doc = LinesDocument('f', 100);
    // The 50 counted characters are the document's: seven lines of six letters and a CR make 49,
    // then one L. The LF after each CR is not among them.
    const std::string first50 = Lines(1, 7) + "L";  // 50 characters, seven of them CR
    Start(doc);
    host.Type("P").Type("W").Type("\r").Type("N").Type("N").Keys({kEscWord}, 50);
    ASSERT_TRUE(PrintWithScript());
    // The length code and the header go out before the counted characters, and a cancelled printer
    // run ends without a form feed or fill.
    EXPECT_EQ(Printed(), PageLengthCode(66) + Header(1) + first50);

    Start(doc);
    host.Type("F").Type("W").Type("N").Type("\r").Keys({kEscWord}, 50);
    ASSERT_TRUE(PrintWithScript());
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), first50);
    // Esc cancels quietly, so no message is shown.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PrintTest, OtherKeysDuringOutputAreSwallowed)
{
    Start(LinesDocument('f', 100));
    const LineNo bottom = v().BottomLine;
    // A letter and a PgDn key are queued to arrive while output runs.
    host.Type("F").Type("W").Type("N").Type("\r").Keys({'x', scan::kPgDn << 8}, 10);
    ASSERT_TRUE(PrintWithScript());
    EXPECT_EQ(ReadAll(dir / "OUTFILE"), Lines(1, 100));
    // Both keys are taken from the buffer, and neither scrolls the viewer, so BottomLine is
    // unchanged.
    EXPECT_EQ(fx->pc().keys.count, 0);
    EXPECT_FALSE(fx->pc().keys.pending_scan);
    EXPECT_EQ(v().BottomLine, bottom);
}

// A stand-in print command: it keeps its arguments, one a line, in
// <name>.args and its standard input in <name>.job, then runs the shell text
// tail. The files exist only when the command ran.
fs::path StandIn(const fs::path& dir, const std::string& name, const std::string& tail = "")
{
    const fs::path p = dir / name;
    // The script saves its arguments with printf and copies its standard input with cat before the
    // tail runs, so any tail sees the job already written.
    std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << (dir / (name + ".args")) << "\n/bin/cat > "
                     << (dir / (name + ".job")) << "\n" << tail;
    // Owner read, write and execute lets the viewer run the script directly.
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// 23 columns; the message row adds at least one blank after it, which is why checks compare 24.
const std::string kNotReady = "   PRINTER NOT READY   ";

// Whether the process ends within two seconds of a kill: a SIGKILL sent
// is not yet a process gone, so the test waits on the process's own file
// descriptor, which becomes readable when it has ended.
bool EndsSoon(int pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // If no descriptor can be had because the process no longer exists, it has already ended.
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    // poll returns 1 once the descriptor is readable, which happens at exit; 0 after 2000 ms means
    // the process still runs.
    const bool ended = poll(&p, 1, 2000) == 1;
    close(fd);
    return ended;
}

TEST_F(PrintTest, ACommandGetsTheRunAsOneJobByteForByte)
{
    // substr(7) drops the second document's "pLines\r" header, so the styled lines are followed by
    // 120 numbered lines, enough for three 54-line pages.
    const std::string doc = "pStyles\r" + kStyledLines + LinesDocument('p', 120).substr(7);
    Start(doc);
    // This run to the device, with Epson codes on, gives the reference bytes.
    ASSERT_TRUE(Print({"W", "\r", "N", "Y"}));
    const std::string on_device = Printed();
    ASSERT_EQ(on_device.substr(0, 3), PageLengthCode(66));

    // A leading '|' makes the printer a command, and its text is split like a shell line, so the
    // quoted title arrives as one argument.
    fx->pc().dos.printer_path = "|" + StandIn(dir, "lp").string() + " -d office -t 'a title'";
    ASSERT_TRUE(Print({"W", "\r", "N", "Y"}));
    // The command receives exactly the bytes the device got, as a single standard input stream.
    EXPECT_EQ(ReadAll(dir / "lp.job"), on_device);
    EXPECT_EQ(ReadAll(dir / "lp.args"), "-d\noffice\n-t\na title\n");
    EXPECT_EQ(host.bells, 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(PrintTest, NoJobWhenTheRunEndsEarly)
{
    struct Case {
        const char* how;
        std::function<void(HeadlessHost&)> keys;
    };
    const Case cases[] = {
        {"Esc during output",
         [](HeadlessHost& h) { h.Type("W").Type("\r").Type("N").Type("N").Keys({kEscWord}, 200); }},
        {"No at the page question",
         [](HeadlessHost& h) { h.Type("W").Type("13\r").Type("Y").Type("N").Type("N"); }},
    };
    for (const Case& c : cases) {
        Start(LinesDocument('p', 300));
        fx->pc().dos.printer_path = "|" + StandIn(dir, "lp").string();
        c.keys(host);
        ASSERT_TRUE(PrintWithScript()) << c.how;
        // The command is never started, not even with an empty job.
        EXPECT_FALSE(fs::exists(dir / "lp.args")) << c.how << ": the command ran";
        EXPECT_FALSE(fs::exists(dir / "lp.job")) << c.how;
        EXPECT_TRUE(host.messages.empty()) << c.how;
        // Nothing but the script itself remains in the directory.
        EXPECT_EQ(Files(), std::vector<std::string>{"lp"}) << c.how << ": nothing left behind";
    }
}

TEST_F(PrintTest, AFailedCommandRingsAndShowsItsFirstErrorLine)
{
    struct Case {
        const char* what;
        std::string tail;
        std::string message;  // empty: the job went out
    };
    const std::string long_line(100, 'x');
    // Blank and blank-only lines on standard error are skipped, and the first line with text is
    // shown.
    const Case cases[] = {
        {"exit 1 with a message",
         "printf '\\n  \\nlp: The printer \"office\" is on fire\\nsecond line\\n' >&2; exit 1",
         "lp: The printer \"office\" is on fire"},
        {"a long line with control characters", "printf '\\033[1m" + long_line + "\\n' >&2; exit 2",
         "[1m" + long_line.substr(0, 77)},
        {"exit 3, nothing said", "exit 3", kNotReady},
        {"the shell says how its command died", "kill -KILL $$", "Killed"},
        {"exit 0 with a warning", "echo 'lp: warning only' >&2; exit 0", ""},
    };
    for (const Case& c : cases) {
        Start(LinesDocument('p', 3));
        fx->pc().dos.printer_path = "|" + StandIn(dir, "lp", c.tail).string();
        host.bells = 0;
        ASSERT_TRUE(Print({"W", "\r", "N", "N"})) << c.what;
        // The job went out in every case, since the script reads its input before the tail runs.
        EXPECT_EQ(ReadAll(dir / "lp.job").substr(0, 3), PageLengthCode(66)) << c.what;
        if (c.message.empty()) {
            EXPECT_EQ(host.bells, 0) << c.what;
            EXPECT_TRUE(host.messages.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(host.bells, 1) << c.what;
        ASSERT_EQ(host.messages.size(), 1u) << c.what;
        // The message is compared together with one trailing blank, capped at the 80 columns of
        // the row.
        EXPECT_EQ(host.messages[0].substr(0, std::min<std::size_t>(80, c.message.size() + 1)),
                  (c.message + " ").substr(0, 80))
            << c.what;
        // Error messages start in attribute 0xF0 at the first cell.
        EXPECT_EQ(host.message_attrs[0].substr(0, 2), "F0") << c.what;
        EXPECT_EQ(RowAttrs(fx->pc(), 25).substr(0, 2), "70") << c.what << ": status bar back";
        fs::remove(dir / "lp.job");
    }
}

TEST_F(PrintTest, ACommandKilledBySignalWithoutAWordIsNotReady)
{
    Start(LinesDocument('p', 3));
    // The shell itself dies, so nobody reports it.
    fx->pc().dos.printer_path = "|/bin/kill -KILL $$";
    host.bells = 0;
    ASSERT_TRUE(Print({"W", "\r", "N", "N"}));
    EXPECT_EQ(host.bells, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].substr(0, 24), kNotReady + " ");
}

TEST_F(PrintTest, ACommandWhoseProgramIsMissingIsNotReady)
{
    Start(LinesDocument('p', 3));
    fx->pc().dos.printer_path = "|" + (dir / "no-such-lp").string() + " -d office";
    host.bells = 0;
    // Only the extent is answered: the failure appears before the page length question, just as
    // for a device.
    ASSERT_TRUE(Print({"W"}));
    EXPECT_EQ(host.bells, 1);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].substr(0, 24), kNotReady + " ");
    EXPECT_EQ(host.waits.size(), 1u) << "no question after the extent";
}

TEST_F(PrintTest, EscWhileTheCommandRunsKillsIt)
{
    const fs::path pid_file = dir / "lp.pid";
    // A command that waits for good, and one that never stops writing to its
    // standard error.
    for (const char* rest : {"exec /bin/sleep 30", "while :; do echo 'lp: still busy' >&2; done"}) {
        Start(LinesDocument('p', 3));
        fs::remove(pid_file);
        // The script writes its own pid before the rest of its tail runs, so a non-empty pid file
        // means the command is under way.
        fx->pc().dos.printer_path =
            "|" + StandIn(dir, "lp", "echo $$ > " + pid_file.string() + "\n" + rest).string();
        bool pressed = false;
        // At the first wait on the command after the pid is written, a letter and then Esc are
        // queued, once only.
        host.at_fd_wait = [&](HeadlessHost& h) {
            if (!pressed && fs::exists(pid_file) && fs::file_size(pid_file) > 0) {
                h.Keys({'x'}, 0).Keys({kEscWord}, 0);
                pressed = true;
            }
        };
        host.bells = 0;
        ASSERT_TRUE(Print({"W", "\r", "N", "N"})) << rest;
        host.at_fd_wait = nullptr;
        ASSERT_TRUE(pressed) << rest;
        // Esc must end the command itself, not just stop waiting for it.
        EXPECT_TRUE(EndsSoon(std::stoi(ReadAll(pid_file)))) << rest << ": the command was left running";
        // A cancel is silent: no bell and no message.
        EXPECT_EQ(host.bells, 0) << rest;
        EXPECT_TRUE(host.messages.empty()) << rest;
        EXPECT_EQ(fx->pc().keys.count, 0) << "the Esc must not reach the key loop, which would quit";
        EXPECT_EQ(RowAttrs(fx->pc(), 25).substr(0, 2), "70") << rest << ": status bar back";
    }
}

}  // namespace

#pragma once

// End-to-end harness: runs a program in a new pseudo-terminal of a given
// size and reads its screen back through a real terminal emulator (libvterm).
//
//   PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25);
//   ASSERT_TRUE(s.WaitForText("End")) << s.ScreenText();
//   s.Send("\x1b[6~");                      // keys as terminal bytes
//   ASSERT_TRUE(s.WaitForIdle(100));        // output quiet for 100 ms
//   std::string row = s.RowText(1);         // UTF-8, trailing blanks cut
//   CellInfo c = s.Cell(1, 1);              // glyph, colours, attributes
//   s.Send("\x1b");
//   ASSERT_TRUE(s.WaitForExit());
//   EXPECT_EQ(s.ExitStatus(), 0);
//   EXPECT_EQ(s.SttyBefore(), s.SttyAfter());
//
// Rows and columns are 1-based. Every wait blocks in poll() on the
// terminal's output and the child's exit, with a generous time limit; none
// sleeps. Standard error goes to a pipe (StderrText) unless options say
// otherwise. The child's environment is the test's, with TERM and LC_ALL=C.UTF-8 set
// (options.env replaces either), and
// without the variables that change how the programs look (NO_COLOR,
// VTR_DISPLAY, COLUMNS, LINES) unless options set them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct VTerm;
struct VTermScreen;

struct PtyOptions {
    std::string term = "xterm-256color";
    std::vector<std::string> env;  // NAME=value, added after TERM
    std::string cwd;               // working directory; empty: the test's
    bool stdin_from_null = false;  // standard input /dev/null instead of the terminal
    bool stderr_to_terminal = false;
    // The terminal reports a size of 0x0 (a serial line); the emulator
    // still has the size given.
    bool no_size = false;
    // Run as a job-control shell runs a command: in a process group of its
    // own under a small session leader, so that it can be stopped. A stop
    // stops the leader too (WaitForStop sees it); continuing the leader
    // continues the job.
    bool as_job = false;
    // As `program &` then `fg`: a job started in the background, brought to
    // the foreground and continued once it stops on taking the terminal.
    bool start_in_background = false;
};

// One cell as the terminal emulator shows it. Colours are palette indexes
// 0-15 (ANSI order: 1 red, 4 blue, 8-15 bright) or -1 for the default colour.
struct CellInfo {
    std::string text = " ";  // UTF-8 glyph; " " for an empty cell
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
};

class PtySession {
public:
    PtySession(std::vector<std::string> argv, int cols = 80, int rows = 25, PtyOptions options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Sends bytes as if typed on the terminal.
    void Send(std::string_view bytes);
    // Resizes the terminal; the program gets SIGWINCH.
    void Resize(int cols, int rows);
    // Sends a signal to the program; to a job, SIGCONT goes by its leader.
    void Signal(int sig);
    // Waits until the program is stopped (SIGTSTP, SIGTTOU, ...).
    bool WaitForStop(int timeout_ms = 10000);

    // Waits until the screen contains text (false on exit or time-out).
    bool WaitForText(std::string_view text, int timeout_ms = 10000);
    // Waits until condition() holds, re-checked after each piece of output.
    bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 10000);
    // Waits until no output has come for idle_ms (or the program ended).
    bool WaitForIdle(int idle_ms = 100, int timeout_ms = 10000);
    // Waits until the program has ended and its output is read.
    bool WaitForExit(int timeout_ms = 10000);

    bool Exited() const { return exited_; }
    // Exit code, or 128 + signal number when a signal ended the program.
    int ExitStatus() const { return exit_status_; }

    std::string RowText(int row) const;
    std::string ScreenText() const;  // all rows, each ended by '\n'
    CellInfo Cell(int col, int row) const;
    int CursorCol() const { return cursor_col_; }
    int CursorRow() const { return cursor_row_; }
    bool CursorVisible() const { return cursor_visible_; }
    int Bells() const { return bells_; }

    // Everything the program wrote to the terminal, and how many bytes.
    const std::string& Output() const { return output_; }
    std::size_t BytesReceived() const { return output_.size(); }
    const std::string& StderrText() const { return stderr_; }

    // `stty -g` run on the terminal before the program started and after it
    // ended (empty until then).
    const std::string& SttyBefore() const { return stty_before_; }
    const std::string& SttyAfter();
    // `stty -g` on the terminal now, while the program runs or is stopped.
    std::string SttyNow() { return RunStty(); }

private:
    void Start(const std::vector<std::string>& argv, const PtyOptions& options);
    // Reads what is there, waiting at most timeout_ms for something to
    // happen; returns false when nothing came.
    bool Pump(int timeout_ms);
    void DrainOutput();
    void CheckExit();
    std::string RunStty();

    friend struct PtyCallbacks;

    int cols_, rows_;
    int master_ = -1;
    int slave_ = -1;
    int stderr_pipe_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool job_ = false;
    bool exited_ = false;
    int exit_status_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int cursor_col_ = 1, cursor_row_ = 1;
    bool cursor_visible_ = true;
    int bells_ = 0;
    std::string output_;
    std::string stderr_;
    std::string stty_before_, stty_after_;
};

// Whether a cell shows PC colour pc (0-15) in the foreground: the terminal
// has the dark colours in ANSI order, and a bright one either as colour 8-15
// or as the dark one in bold.
bool HasForeground(const CellInfo& c, int pc);

// The glyphs of n cells of a row from column from (rows hold multi-byte
// glyphs, so byte offsets into RowText would not be columns).
std::string Cells(const PtySession& s, int row, int from, int n);

// Runs a program (argv[0] a path) outside the pseudo-terminal to its end;
// returns its exit status, or -1.
int RunToEnd(const std::vector<std::string>& argv);

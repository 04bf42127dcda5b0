/*
 * Parses vtrbind's command line into VtrbindOptions and dispatches to one action.
 * ParseVtrbindOptions walks the arguments once, collecting operands and option values, and stops
 * at the first error. CheckOperands then judges the combination as a whole, since options may come
 * in any order. RunVtrbind turns a parse failure into the usage status, and otherwise runs help,
 * version or one of the four document actions; binding is the default when no action option is
 * given.
 */
#include "binder/vtrbind_cli.h"

#include <ostream>
#include <string_view>

#include "binder/vtrbind_actions.h"
#include "pc/utf8.h"

namespace {

// Colour schemes 0..18, as the help text and the messages below give them.
constexpr int kSchemeCount = 19;

constexpr const char* kHelpText =
    R"(Usage: vtrbind [OPTIONS] DOCUMENT OUTPUT
       vtrbind [OPTIONS] --view DOCUMENT [COLOURS]
       vtrbind [OPTIONS] --check DOCUMENT
       vtrbind --extract [--utf8 | --markup] PROGRAM
Make a self-displaying document: write OUTPUT, a copy of the viewer program
with DOCUMENT inside it. OUTPUT runs like vtrman and shows DOCUMENT.

  --viewer FILE      the viewer program to copy (default: the vtrman that
                     stands beside vtrbind)
  --colors N         store colour scheme N (0..18) as the document's colours;
                     without it the viewer's stored colours stay
  --encoding E       how DOCUMENT's characters are read: auto (the default),
                     utf-8 or cp437. auto reads valid UTF-8 that holds any
                     character beyond ASCII as UTF-8, anything else as code
                     page 437 bytes; a file that holds UTF-8 characters and
                     also bytes that are not UTF-8 is a mistake, at its
                     first such byte, until --encoding says which it is
  --markup           DOCUMENT is markup (see vtrbind-markup(5)): {hi} and
                     {lo}, {label NAME}, {choice D NAME}, {N} for byte N
  --view DOCUMENT    show DOCUMENT at once in a viewer, with colour scheme
                     COLOURS if given; no file is left behind
  --check DOCUMENT   report what a reader would run into, one line a finding:
                     errors are limits the viewer cannot hold, warnings are
                     lines wider than 80 columns, a title wider than 79, menu
                     markers leading nowhere or not in the main menu
  --extract PROGRAM  write the document inside PROGRAM to standard output:
                     its bytes, or with --utf8 as UTF-8 text, or with
                     --markup as markup. The --utf8 and --markup forms bind
                     back to the same bytes; the bytes themselves do too
                     unless the document holds byte 10, which binding reads
                     as a line end
  --help             show this help and exit
  --version          show the version and exit

DOCUMENT is a file, or - for standard input: plain text, markup, or any
program that carries a document record (a bound document, also one made
on an older system), whose document is taken as it is. CR LF pairs and lone
LF bytes become CR. UTF-8 text is mapped to code page 437; a character it
lacks, or whose byte would act as a control code (such as U+2663, byte 5),
is an error naming its line and column. TAB, the style codes 3 4 5 6 16 17
and the menu marker 15 pass as their bytes. A document holds at most 62,999
bytes and 6,998 lines, and a first line starting with #, f or p (the header
line with the title) must end with a line end. Line numbers in findings
count from the first line after the header line, as the viewer counts them;
for markup they are the source's lines. A DOCUMENT over 16 MiB is refused.

OUTPUT is written through a temporary file and a rename, with the viewer's
file mode: a refused, failed or interrupted run leaves it untouched. A
symbolic link is written through to its target. OUTPUT must not be DOCUMENT,
a FIFO, a device or a directory, nor the empty viewer being copied.

Exit status: 0 done (for --check: no errors); 1 refused or failed, or --check
found errors; 2 the command line was wrong. --view ends with the viewer's
status.
)";

// Returns true when arg is this option, in either the --name=value form or the --name value form;
// the caller then owns the argument and any error. A missing value after a final --name is
// reported through error while still returning true, so the caller does not also call it an
// unknown option. E.g. '--colors=7' gives 7 with i unchanged, while '--colors 7' moves i past the
// 7.
bool TakesValue(const std::string& arg, const std::string& name, std::span<const std::string> args,
                std::size_t& i, std::string& value, std::string& error)
{
    // rfind from position 0 can only match at the start, so this tests for a --name= prefix.
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name)
        return false;
    if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return true;
    }
    value = args[++i];
    return true;
}

std::optional<int> ParseScheme(const std::string& text)
{
    // Allowing at most three digits keeps n small before the range check. Leading zeros pass, so
    // '007' gives 7, while signs and spaces are refused.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n >= kSchemeCount)
        return std::nullopt;
    return n;
}

bool SetAction(VtrbindOptions& o, VtrbindAction a, std::string& error)
{
    // Bind is the starting value and means no action chosen yet. Repeating the same action is
    // allowed, but a second, different one is refused: '--check --check' passes and '--check
    // --view' does not.
    if (o.action != VtrbindAction::Bind && o.action != a) {
        error = "--extract, --check, --view, --help and --version do not go together";
        return false;
    }
    o.action = a;
    return true;
}

bool CheckOperands(const VtrbindOptions& o, std::string& error)
{
    const bool binding = o.action == VtrbindAction::Bind;
    const bool viewing = o.action == VtrbindAction::View;
    const bool extracting = o.action == VtrbindAction::Extract;
    if (!binding && !viewing && (o.colors || !o.viewer.empty())) {
        error = "--viewer and --colors belong to binding or viewing a document";
        return false;
    }
    if (o.utf8 && !extracting) {
        error = "--utf8 belongs to --extract";
        return false;
    }
    if (extracting && o.utf8 && o.markup) {
        error = "--extract writes either --utf8 or --markup";
        return false;
    }
    if (extracting && o.encoding != SourceEncoding::Auto) {
        error = "--encoding belongs to reading a DOCUMENT";
        return false;
    }
    // This count check comes before the last test, so operands[1] exists when that test reads it.
    if (binding && o.operands.size() != 2) {
        error = "needs a DOCUMENT and an OUTPUT";
        return false;
    }
    if (viewing && (o.operands.empty() || o.operands.size() > 2)) {
        error = "--view needs a DOCUMENT and takes a colour scheme number after it";
        return false;
    }
    // The COLOURS operand of --view must be a scheme number, since ViewDocument passes it on to
    // the viewer.
    if (viewing && o.operands.size() == 2 && !ParseScheme(o.operands[1])) {
        error = "--view takes a colour scheme number 0..18, not '" + o.operands[1] + "'";
        return false;
    }
    if (extracting && o.operands.size() != 1) {
        error = "--extract needs one PROGRAM file";
        return false;
    }
    if (o.action == VtrbindAction::Check && o.operands.size() != 1) {
        error = "--check needs one DOCUMENT";
        return false;
    }
    if ((o.action == VtrbindAction::Help || o.action == VtrbindAction::Version) &&
        !o.operands.empty()) {
        error = "--help and --version take no file names";
        return false;
    }
    if (binding && o.operands[1] == "-") {
        error = "OUTPUT must be a file name; a program cannot be written to standard output";
        return false;
    }
    return true;
}

// Writes text to out; a stream that cannot take it is a failure.
int WriteOut(std::ostream& out, std::ostream& err, std::string_view text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out)
        return Refuse(err, "cannot write to standard output");
    return kExitOk;
}

}  // namespace

bool ParseVtrbindOptions(std::span<const std::string> args, VtrbindOptions& o, std::string& error)
{
    bool options_done = false;
    // The loop stops at the first error. SetAction and TakesValue report through error rather than
    // through their result, so their failures end it here too.
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        // '-' and an empty argument are operands, '-' standing for standard input. After '--'
        // every argument is an operand, so a file named '-x' can be given.
        if (options_done || arg == "-" || arg.empty() || arg[0] != '-')
            o.operands.push_back(arg);
        else if (arg == "--")
            options_done = true;
        else if (arg == "--help" || arg == "-h")
            SetAction(o, VtrbindAction::Help, error);
        else if (arg == "--version")
            SetAction(o, VtrbindAction::Version, error);
        else if (arg == "--extract")
            SetAction(o, VtrbindAction::Extract, error);
        else if (arg == "--check")
            SetAction(o, VtrbindAction::Check, error);
        else if (arg == "--view")
            SetAction(o, VtrbindAction::View, error);
        else if (arg == "--markup")
            o.markup = true;
        else if (arg == "--utf8")
            o.utf8 = true;
        else if (TakesValue(arg, "--viewer", args, i, value, error)) {
            // When TakesValue has already set error, value is empty, and that first error is kept
            // rather than replaced.
            if (error.empty() && value.empty())
                error = "--viewer needs a file name";
            o.viewer = value;
        } else if (TakesValue(arg, "--colors", args, i, value, error)) {
            // o.colors takes even an invalid result (nothing), but the error set then ends the
            // parse.
            o.colors = ParseScheme(value);
            if (error.empty() && !o.colors)
                error = "--colors takes a colour scheme number 0..18, not '" + value + "'";
        } else if (TakesValue(arg, "--encoding", args, i, value, error)) {
            const auto e = ParseSourceEncoding(value);
            if (error.empty() && !e)
                error = "--encoding takes auto, utf-8 or cp437, not '" + value + "'";
            // An unknown encoding leaves Auto in place only until the error ends the parse.
            o.encoding = e.value_or(SourceEncoding::Auto);
        } else
            error = "unknown option '" + arg + "'";
    }
    // CheckOperands runs only when every argument has parsed.
    return error.empty() && CheckOperands(o, error);
}

int RunVtrbind(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    VtrbindOptions o;
    std::string error;
    if (!ParseVtrbindOptions(args, o, error)) {
        // A usage error goes to err with a pointer to --help, and returns kExitUsage rather than
        // the refusal status.
        err << "vtrbind: " << ShownUtf8(error) << "\nTry 'vtrbind --help' for more information.\n";
        return kExitUsage;
    }
    switch (o.action) {
    case VtrbindAction::Help:
        // Help and version also end with the refusal status when standard output cannot take the
        // text.
        return WriteOut(out, err, kHelpText);
    case VtrbindAction::Version:
        return WriteOut(out, err, "vtrbind " VTR_VERSION "\n");
    case VtrbindAction::Extract:
        return ExtractDocument(o, out, err);
    case VtrbindAction::Check:
        return CheckDocumentFile(o, out, err);
    case VtrbindAction::View:
        return ViewDocument(o, err);
    // Bind leaves the switch, so binding is what runs when no action option was given.
    case VtrbindAction::Bind:
        break;
    }
    return BindDocument(o, err);
}

/*
 * Runs the vtrbind command line. ParseVtrbindOptions walks the arguments into a VtrbindOptions,
 * taking the action from the action flags and collecting file names as operands, then checks that
 * the operands fit that action before RunVtrbind dispatches on it. Binding reads the document,
 * refuses it on any error finding, finds the viewer (given, or beside the running program), stores
 * the document and optional colour scheme in a copy of the viewer, and writes OUTPUT in one step.
 * Every refusal goes through Refuse, which prefixes the program name and yields kExitRefused.
 */
#include "tools/vtrbind_cli.h"

#include <climits>
#include <memory>
#include <ostream>
#include <unistd.h>

#include "tools/document_findings.h"
#include "tools/document_input.h"
#include "tools/viewer_file.h"

namespace {

// --colors accepts scheme numbers 0 through kSchemeCount - 1, the 0..18 of the help text.
constexpr int kSchemeCount = 19;

constexpr const char* kHelpText =
    R"(Usage: vtrbind [--viewer FILE] [--colors N] DOCUMENT OUTPUT
       vtrbind --extract VIEWER
       vtrbind --check DOCUMENT
Make a self-displaying document: write OUTPUT, a copy of the viewer program
with DOCUMENT inside it. OUTPUT runs like vtrman and shows DOCUMENT.

  --viewer FILE      the viewer program to copy (default: the vtrman that
                     stands beside vtrbind)
  --colors N         store colour scheme N (0..18) as the document's colours;
                     without it the viewer's stored colours stay
  --extract VIEWER   write the document inside VIEWER to standard output
  --check DOCUMENT   report what a reader would run into, one line a finding:
                     errors are limits the viewer cannot hold, warnings are
                     lines wider than 80 columns, a title wider than 79, menu
                     markers leading nowhere or not in the main menu
  --help             show this help and exit
  --version          show the version and exit

DOCUMENT is a file, or - for standard input. CR LF pairs and lone LF bytes
become CR; every other byte stays. A document holds at most 62,999 bytes and
6,998 lines, and a first line starting with #, f or p (the header line with
the title) must end with a line end. Line numbers in findings count from the
first line after the header line, as the viewer counts them.

OUTPUT is written through a temporary file and a rename, with the viewer's
file mode: a refused or failed run leaves it untouched.

Exit status: 0 done (for --check: no errors); 1 refused or failed, or --check
found errors; 2 the command line was wrong.
)";

// True when arg is this option, as --name=value or as --name followed by the value, which consumes
// the next argument by advancing i; --viewerX does not match. A missing value still returns true
// with error set, so the caller tries no other option.
bool TakesValue(const std::string& arg, const std::string& name, std::span<const std::string> args,
                std::size_t& i, std::string& value, std::string& error)
{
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

// At most three ASCII digits are read, so n cannot overflow: "7" gives 7, "018" gives 18, while
// "19", "-1" and "" give nullopt.
std::optional<int> ParseScheme(const std::string& text)
{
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
    // Bind is the starting action, so the first action flag always takes; repeating the same flag
    // passes, and a second, different one is refused.
    if (o.action != VtrbindAction::Bind && o.action != a) {
        error = "--extract, --check, --help and --version do not go together";
        return false;
    }
    o.action = a;
    return true;
}

bool CheckOperands(const VtrbindOptions& o, std::string& error)
{
    const bool binding = o.action == VtrbindAction::Bind;
    // These checks run after all arguments are read, so flags and file names may come in any
    // order.
    if (!binding && (o.colors || !o.viewer.empty())) {
        error = "--viewer and --colors belong to binding a document";
        return false;
    }
    if (binding && o.operands.size() != 2) {
        error = "needs a DOCUMENT and an OUTPUT";
        return false;
    }
    if (o.action == VtrbindAction::Extract && o.operands.size() != 1) {
        error = "--extract needs one VIEWER file";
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
    // operands[1] is reached only after the size check above has required exactly two operands for
    // binding.
    if (binding && o.operands[1] == "-") {
        error = "OUTPUT must be a file name; a program cannot be written to standard output";
        return false;
    }
    return true;
}

// Name of the document in messages.
std::string ShownName(const std::string& path) { return path == "-" ? "(stdin)" : path; }

// The vtrman in the directory of the running vtrbind.
bool DefaultViewerPath(std::string& path, std::string& error)
{
    char self[PATH_MAX];
    // readlink does not end the string with a zero byte, hence the spare byte and the length taken
    // from n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        error = "cannot tell where vtrbind stands; name the viewer with --viewer FILE";
        return false;
    }
    std::string dir(self, static_cast<std::size_t>(n));
    // Erasing after the last slash keeps the directory with its trailing slash:
    // /usr/local/bin/vtrbind gives /usr/local/bin/vtrman.
    dir.erase(dir.rfind('/') + 1);
    path = dir + "vtrman";
    return true;
}

int Refuse(std::ostream& err, const std::string& line)
{
    err << "vtrbind: " << line << '\n';
    return kExitRefused;
}

int BindDocument(const VtrbindOptions& o, std::ostream& err)
{
    const std::string& doc_path = o.operands[0];
    const std::string& output = o.operands[1];
    std::string error;
    auto doc = std::make_unique<DocumentBytes>();
    if (!ReadDocument(doc_path, *doc, error))
        return Refuse(err, error);
    // Only error findings stop binding, so a document with wide lines still binds; checking before
    // the viewer is loaded keeps a bad document from reaching OUTPUT.
    for (const Finding& f : CheckDocument(*doc))
        if (f.severity == Severity::Error)
            return Refuse(err, FormatFinding(ShownName(doc_path), f) + " (nothing written)");
    std::string viewer_path = o.viewer;
    if (viewer_path.empty() && !DefaultViewerPath(viewer_path, error))
        return Refuse(err, error);
    ViewerFile viewer;
    if (!LoadViewerFile(viewer_path, viewer, error))
        return Refuse(err, error + " (nothing written)");
    // An empty o.colors leaves the viewer's stored colours as they are.
    PutDocument(viewer, *doc, o.colors);
    // OUTPUT takes the viewer's file mode, and a failed write leaves an existing OUTPUT as it was.
    if (!WriteFileAtomically(output, viewer.bytes, viewer.mode, error))
        return Refuse(err, error);
    return kExitOk;
}

int ExtractDocument(const VtrbindOptions& o, std::ostream& out, std::ostream& err)
{
    std::string error;
    ViewerFile viewer;
    std::vector<std::uint8_t> document;
    // The short-circuit keeps GetDocument from running on a viewer that failed to load; both
    // failures report through the same error string.
    if (!LoadViewerFile(o.operands[0], viewer, error) || !GetDocument(viewer, document, error))
        return Refuse(err, error);
    // The bytes are written raw, so the document comes out byte for byte, control bytes included.
    out.write(reinterpret_cast<const char*>(document.data()),
              static_cast<std::streamsize>(document.size()));
    out.flush();
    // The flush comes first so that a failed write to standard output shows in the stream state.
    if (!out)
        return Refuse(err, "cannot write to standard output");
    return kExitOk;
}

int CheckDocumentFile(const VtrbindOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string& path = o.operands[0];
    std::string error;
    auto doc = std::make_unique<DocumentBytes>();
    if (!ReadDocument(path, *doc, error))
        return Refuse(err, error);
    const std::vector<Finding> findings = CheckDocument(*doc);
    for (const Finding& f : findings)
        out << FormatFinding(ShownName(path), f) << '\n';
    out.flush();
    // Warnings alone still exit with kExitOk; only an error finding makes --check fail.
    return HasErrors(findings) ? kExitRefused : kExitOk;
}

}  // namespace

bool ParseVtrbindOptions(std::span<const std::string> args, VtrbindOptions& o, std::string& error)
{
    bool options_done = false;
    // Parsing stops at the first error, so only that error is reported.
    for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        // A lone "-" (standard input) and an empty argument are operands, and after "--" every
        // argument is.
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
        else if (TakesValue(arg, "--viewer", args, i, value, error)) {
            // An explicit empty value such as --viewer= is refused here; BindDocument would
            // otherwise read it as asking for the default viewer.
            if (error.empty() && value.empty())
                error = "--viewer needs a file name";
            o.viewer = value;
        } else if (TakesValue(arg, "--colors", args, i, value, error)) {
            // After a missing value, value is empty and ParseScheme gives nullopt, but the error
            // already set by TakesValue is kept.
            o.colors = ParseScheme(value);
            if (error.empty() && !o.colors)
                error = "--colors takes a colour scheme number 0..18, not '" + value + "'";
        } else
            error = "unknown option '" + arg + "'";
    }
    // The operand checks run only when parsing set no error, so the first message is the one
    // shown.
    return error.empty() && CheckOperands(o, error);
}

int RunVtrbind(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    VtrbindOptions o;
    std::string error;
    if (!ParseVtrbindOptions(args, o, error)) {
        err << "vtrbind: " << error << "\nTry 'vtrbind --help' for more information.\n";
        // Command-line mistakes get kExitUsage, apart from kExitRefused for documents and files
        // that were refused.
        return kExitUsage;
    }
    switch (o.action) {
    case VtrbindAction::Help:
        out << kHelpText;
        return kExitOk;
    case VtrbindAction::Version:
        out << "vtrbind " VTR_VERSION "\n";
        return kExitOk;
    case VtrbindAction::Extract:
        return ExtractDocument(o, out, err);
    case VtrbindAction::Check:
        return CheckDocumentFile(o, out, err);
    case VtrbindAction::Bind:
        break;
    }
    // Bind leaves the switch and is handled here, after the actions that need no document to bind.
    return BindDocument(o, err);
}

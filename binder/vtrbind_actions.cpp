/*
 * Carries out vtrbind's actions on parsed options. Binding and viewing share a path: LoadBindable
 * loads DOCUMENT and refuses it on any source or check error, LoadViewer reads the viewer, and
 * PutDocument writes the document into the viewer's bytes in memory. Binding then writes those
 * bytes to OUTPUT through a file replacement, once OutputIsSafe has ruled out losing DOCUMENT or
 * an unbound viewer; viewing runs the bytes directly. Extracting and checking only read, and
 * report on out.
 */
#include "binder/vtrbind_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <ostream>

#include "binder/document_findings.h"
#include "binder/document_load.h"
#include "binder/markup_output.h"
#include "binder/program_run.h"
#include "binder/viewer_file.h"
#include "pc/utf8.h"

namespace {

// Name of the document in messages.
std::string ShownName(const std::string& path) { return path == "-" ? "(stdin)" : ShownUtf8(path); }

// The vtrman in the directory of the running vtrbind.
bool DefaultViewerPath(std::string& path, std::string& error)
{
    // readlink does not end the name with a NUL, so the string is built from the length n.
    // Everything after the last slash is cut, so /usr/bin/vtrbind gives /usr/bin/vtrman.
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        error = "cannot tell where vtrbind stands; name the viewer with --viewer FILE";
        return false;
    }
    std::string dir(self, static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    path = dir + "vtrman";
    return true;
}

// A finding named by the line a writer edits: the source line for markup.
std::string FindingLine(const std::string& name, const LoadedDocument& loaded, const Finding& f)
{
    if (loaded.form != DocumentForm::Markup || f.line >= loaded.source_lines.size() ||
        loaded.source_lines[f.line] == 0)
        return FormatFinding(name, f);
    const char* kind = f.severity == Severity::Error ? "error" : "warning";
    std::string where = f.line == 0 ? "title" : "document line " + std::to_string(f.line);
    if (f.column != 0)
        where += ", column " + std::to_string(f.column);
    return name + ":" + std::to_string(loaded.source_lines[f.line]) + ": " + kind + ": " + f.text +
           " (" + where + ")";
}

struct Loaded {
    std::unique_ptr<DocumentBytes> doc = std::make_unique<DocumentBytes>();
    LoadedDocument info;
};

// Loads DOCUMENT and reports on err what keeps it from being bound: every
// character and markup mistake, then the check's errors. False when any.
bool LoadBindable(const VtrbindOptions& o, Loaded& l, std::ostream& err)
{
    const std::string& path = o.operands[0];
    std::string error;
    if (!LoadDocument(path, {o.encoding, o.markup}, *l.doc, l.info, error)) {
        Refuse(err, error);
        return false;
    }
    // Any source error stops the load here, before CheckDocument runs. Warnings from the check are
    // neither printed nor a reason to refuse.
    for (const SourceError& e : l.info.errors)
        err << "vtrbind: " << FormatSourceError(ShownName(path), e) << '\n';
    if (!l.info.errors.empty())
        return false;
    bool ok = true;
    for (const Finding& f : CheckDocument(*l.doc))
        if (f.severity == Severity::Error) {
            err << "vtrbind: " << FindingLine(ShownName(path), l.info, f) << '\n';
            ok = false;
        }
    return ok;
}

bool LoadViewer(const VtrbindOptions& o, ViewerFile& viewer, std::string& viewer_path, std::string& error)
{
    viewer_path = o.viewer;
    if (viewer_path.empty() && !DefaultViewerPath(viewer_path, error))
        return false;
    return LoadViewerFile(viewer_path, viewer, error);
}

// Whether the record of a viewer file holds no document: a viewer not yet
// bound, which must not be lost to its own copy.
bool HoldsNoDocument(const ViewerFile& v)
{
    const std::uint8_t* record = v.bytes.data() + v.record_offset;
    // A length field of 0 or 1 means an empty record, since the field counts one byte more than
    // the text.
    return (record[kTextLengthOffset] | record[kTextLengthOffset + 1] << 8) <= 1;
}

// The device and inode of an existing file, followed through links; "-"
// stands for standard input.
struct FileId {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileId IdOf(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to DOCUMENT counts as DOCUMENT. Any failure, such as
    // a missing file, gives an id that matches nothing.
    if ((path == "-" ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

bool SameFile(const FileId& a, const FileId& b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// A new OUTPUT gets the viewer's mode.
ReplaceRules OutputRules(const ViewerFile& viewer)
{
    return {.new_mode = viewer.mode};
}

// Why OUTPUT was not written, from the step of its replacement that failed.
std::string OutputError(const std::string& output, const FileReplacement& r)
{
    const char* reason = std::strerror(r.error);
    // ELOOP at the find step is reported as a refusal about OUTPUT itself. Any other failure to
    // find falls through to the temporary-file message.
    switch (r.failed_step) {
    case ReplaceStep::kNotRegular:
    case ReplaceStep::kForeignLink:
        return "OUTPUT " + output + " " + RefusalText(r);
    case ReplaceStep::kFind:
        if (r.error == ELOOP)
            return "OUTPUT " + output + ": " + reason + " (nothing written)";
        [[fallthrough]];
    case ReplaceStep::kCreate:
        return "cannot create a temporary file in " + std::string(ReplacedDirectory(r)) + ": " + reason;
    default:
        return "cannot write " + std::string(ReplacedPath(r)) + ": " + reason;
    }
}

// Refuses an OUTPUT whose writing would lose a file; r is then pointed at
// where the program goes.
bool OutputIsSafe(const VtrbindOptions& o, const std::string& viewer_path, const ViewerFile& viewer,
                  FileReplacement& r, std::string& error)
{
    const std::string& output = o.operands[1];
    if (!FindReplaceTarget(r, output)) {
        error = OutputError(output, r);
        return false;
    }
    // The target's id is the one FindReplaceTarget recorded for the file it found at OUTPUT.
    const FileId out_id = {r.old_exists, r.old_device, r.old_inode};
    if (SameFile(out_id, IdOf(o.operands[0]))) {
        error = "OUTPUT " + output + " is the DOCUMENT itself; binding would replace the text "
                "with a program (nothing written)";
        return false;
    }
    // Writing over the viewer is allowed once the viewer already holds a document; only an unbound
    // viewer would be lost.
    if (SameFile(out_id, IdOf(viewer_path)) && HoldsNoDocument(viewer)) {
        error = "OUTPUT " + output + " is the viewer " + viewer_path +
                " being copied, which holds no document yet (nothing written)";
        return false;
    }
    return true;
}

// Binds the loaded document into the viewer and writes the program to
// OUTPUT; false with the reason.
bool WriteOutput(const VtrbindOptions& o, const Loaded& l, const std::string& viewer_path, ViewerFile& viewer,
                 std::string& error)
{
    FileReplacement r;
    // EndReplace runs on every path: after success, after a refused OUTPUT and after a failed
    // write.
    bool ok = OutputIsSafe(o, viewer_path, viewer, r, error);
    if (ok) {
        // PutDocument must come after OutputIsSafe, because HoldsNoDocument has to read the
        // viewer's record as it was loaded, before the document is written into it.
        PutDocument(viewer, *l.doc, o.colors);
        ok = WriteBoundProgram(r, OutputRules(viewer), viewer.bytes);
        if (!ok)
            error = OutputError(o.operands[1], r);
    }
    EndReplace(r);
    return ok;
}

}  // namespace

int Refuse(std::ostream& err, const std::string& line)
{
    err << "vtrbind: " << ShownUtf8(line) << '\n';
    return kExitRefused;
}

int BindDocument(const VtrbindOptions& o, std::ostream& err)
{
    Loaded l;
    if (!LoadBindable(o, l, err)) {
        err << "vtrbind: nothing written\n";
        return kExitRefused;
    }
    std::string viewer_path, error;
    ViewerFile viewer;
    if (!LoadViewer(o, viewer, viewer_path, error))
        return Refuse(err, error + " (nothing written)");
    if (!WriteOutput(o, l, viewer_path, viewer, error))
        return Refuse(err, error);
    return kExitOk;
}

int ExtractDocument(const VtrbindOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string& path = o.operands[0];
    std::vector<std::uint8_t> raw;
    std::string error;
    if (!ReadRawFile(path, raw, error))
        return Refuse(err, error);
    // Accepts any file that carries a sound record, including files LoadViewerFile would reject.
    // An empty problem means no marker was found at all, which gets the default message.
    const RecordSearch record = FindSoundRecord(raw);
    if (!record.offset)
        return Refuse(err, ShownName(path) + ": " +
                               (record.problem.empty() ? "holds no document record (marker 05 5A 5A 5A 5A 5A)"
                                                       : record.problem));
    const std::vector<std::uint8_t> document = DocumentAt(raw, *record.offset);
    std::string text;
    if (o.utf8)
        text = DocumentAsUtf8(document);
    else if (o.markup)
        text = DocumentAsMarkup(document);
    else
        text.assign(document.begin(), document.end());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out)
        return Refuse(err, "cannot write to standard output");
    return kExitOk;
}

int CheckDocumentFile(const VtrbindOptions& o, std::ostream& out, std::ostream& err)
{
    const std::string& path = o.operands[0];
    const std::string name = ShownName(path);
    Loaded l;
    std::string error;
    if (!LoadDocument(path, {o.encoding, o.markup}, *l.doc, l.info, error))
        return Refuse(err, error);
    // The warning comes only when cp437 was asked for explicitly on text that reads as UTF-8, and
    // not for a program whose document is taken as it is.
    if (o.encoding == SourceEncoding::Cp437 && l.info.reads_as_utf8 &&
        l.info.form != DocumentForm::Program)
        out << name << ": warning: the document reads as UTF-8, but --encoding cp437 takes "
                       "its bytes as code page 437 characters\n";
    for (const SourceError& e : l.info.errors)
        out << FormatSourceError(name, e) << '\n';
    const std::vector<Finding> findings = CheckDocument(*l.doc);
    // Findings are printed only when there were no source errors, yet HasErrors still counts them
    // in the exit status either way.
    if (l.info.errors.empty())
        for (const Finding& f : findings)
            out << FindingLine(name, l.info, f) << '\n';
    out.flush();
    if (!out)
        return Refuse(err, "cannot write to standard output");
    return HasErrors(findings) || !l.info.errors.empty() ? kExitRefused : kExitOk;
}

int ViewDocument(const VtrbindOptions& o, std::ostream& err)
{
    Loaded l;
    if (!LoadBindable(o, l, err))
        return kExitRefused;
    std::string viewer_path, error;
    ViewerFile viewer;
    if (!LoadViewer(o, viewer, viewer_path, error))
        return Refuse(err, error);
    // The bound bytes stay in memory, and RunProgramBytes runs them without writing any OUTPUT.
    PutDocument(viewer, *l.doc, o.colors);
    std::vector<std::string> args;
    // The second operand is a scheme number already checked by the parser, and it goes to the
    // viewer as its argument; --colors instead stores a scheme in the record.
    if (o.operands.size() == 2)
        args.push_back(o.operands[1]);
    const int status = RunProgramBytes(viewer.bytes, viewer_path, args, error);
    // Only a failure to start (-1) is refused. Any other status, including 128 + N for a signal,
    // becomes vtrbind's exit status.
    if (status < 0)
        return Refuse(err, error);
    return status;
}

#include "pc/files/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

// The temporary file that a fatal signal must remove. Read by signal
// handlers, so plain types and a fixed buffer only.
struct UnfinishedFile {
    volatile std::sig_atomic_t armed = 0;
    int dir_fd = -1;
    std::array<char, 256> name{};
};

UnfinishedFile g_unfinished;

constexpr std::array<int, 4> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kMaxLinks = 40;    // as many as the system itself follows
constexpr int kNameTries = 16;   // names already taken before giving up

// What FollowLinks finds wrong with the last name itself, beside the
// system's error codes.
constexpr int kNoName = -1;
constexpr int kNameTooLong = -2;
constexpr int kForeignLink = -3;

bool Fail(FileReplacement& r, ReplaceStep step, int error)
{
    r.failed_step = step;
    r.error = error != 0 ? error : EIO;
    return false;
}

std::array<char, 256> CName(std::string_view name)
{
    std::array<char, 256> z{};
    for (std::size_t i = 0; i < name.size() && i < z.size() - 1; ++i)
        z[i] = name[i];
    return z;
}

// Fatal signals wait while the temporary file's existence and the name kept
// for the signal handlers could disagree.
sigset_t HoldFatalSignals()
{
    sigset_t held, old;
    sigemptyset(&held);
    for (int sig : kFatalSignals)
        sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &old);
    return old;
}

void ReleaseFatalSignals(const sigset_t& old)
{
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void Arm(int dir_fd, std::string_view name)
{
    g_unfinished.name = CName(name);
    g_unfinished.dir_fd = dir_fd;
    g_unfinished.armed = 1;
}

void Disarm()
{
    g_unfinished.armed = 0;
}

// Sets the path shown in messages to text, or, for a link's text that is
// relative, to text in the directory of the path shown so far.
void FollowShownPath(FileReplacement& r, std::string_view text)
{
    std::size_t keep = 0;
    if (text.empty() || text.front() != '/')
        for (std::size_t i = r.path_size; i > 0 && keep == 0; --i)
            if (r.path[i - 1] == '/')
                keep = i;
    r.path_size = keep;
    for (char c : text)
        if (r.path_size < r.path.size())
            r.path[r.path_size++] = c;
}

// A directory opened so that it can be synced; one the user may search and
// write but not read is still opened, and then cannot be synced.
int OpenDirectory(int at, const char* path, bool& can_sync)
{
    int fd = openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    can_sync = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = openat(at, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// Makes r.dir_fd the directory that holds path's last component, relative to
// the directory r.dir_fd held so far, and r.target that component.
int EnterDirectoryOf(FileReplacement& r, std::array<char, PATH_MAX>& path, std::size_t len)
{
    std::size_t slash = len;
    while (slash > 0 && path[slash - 1] != '/')
        --slash;
    const std::string_view base(path.data() + slash, len - slash);
    if (len == 0)
        return kNoName;
    if (base.empty() || base == "." || base == "..")
        return EISDIR;
    if (base.size() > ShortString::MaxSize())
        return kNameTooLong;
    r.target = base;
    if (slash == 0 && r.dir_fd >= 0)
        return 0;
    const char* dir = ".";
    if (slash == 1) {
        dir = "/";
    } else if (slash > 1) {
        path[slash - 1] = '\0';
        dir = path.data();
    }
    const int at = r.dir_fd >= 0 ? r.dir_fd : AT_FDCWD;
    const int fd = OpenDirectory(at, dir, r.dir_can_sync);
    if (fd < 0)
        return errno;
    if (r.dir_fd >= 0)
        close(r.dir_fd);
    r.dir_fd = fd;
    return 0;
}

// Whether the system would follow the link name in dir_fd where it guards
// shared directories: a link in a sticky directory that everyone may write
// is followed only when it belongs to the user or to the directory's owner,
// so that nobody can lay a link there for another user's save.
bool MayFollowLink(int dir_fd, const char* name)
{
    struct stat dir {};
    struct stat link {};
    if (fstat(dir_fd, &dir) != 0 || fstatat(dir_fd, name, &link, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// Follows name through its symbolic links: r.dir_fd and r.target end up
// naming the file that the links end at, whether or not it exists.
int FollowLinks(FileReplacement& r, std::string_view name)
{
    std::array<char, PATH_MAX> path{};
    FollowShownPath(r, name);
    if (name.size() >= path.size())
        return ENAMETOOLONG;
    std::size_t len = name.size();
    for (std::size_t i = 0; i < len; ++i)
        path[i] = name[i];
    for (int links = 0;; ++links) {
        if (const int error = EnterDirectoryOf(r, path, len); error != 0)
            return error;
        const ssize_t n = readlinkat(r.dir_fd, CName(r.target.View()).data(), path.data(), path.size());
        if (n < 0)
            return errno == EINVAL || errno == ENOENT ? 0 : errno;
        if (static_cast<std::size_t>(n) >= path.size())
            return ENAMETOOLONG;
        if (links == kMaxLinks)
            return ELOOP;
        if (!MayFollowLink(r.dir_fd, CName(r.target.View()).data()))
            return kForeignLink;
        len = static_cast<std::size_t>(n);
        FollowShownPath(r, {path.data(), len});
    }
}

void NoteOldFile(FileReplacement& r)
{
    struct stat st {};
    if (fstatat(r.dir_fd, CName(r.target.View()).data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    r.found_type = st.st_mode & S_IFMT;
    if (!S_ISREG(st.st_mode))
        return;
    r.old_exists = true;
    r.old_mode = st.st_mode & 07777;
    r.old_uid = st.st_uid;
    r.old_gid = st.st_gid;
    r.old_device = st.st_dev;
    r.old_inode = st.st_ino;
}

std::uint64_t RandomBits()
{
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
        return bits;
    // Without the system's randomness a name is only hard to guess; the
    // exclusive create still refuses one that someone else has taken.
    static std::uint64_t counter = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           (static_cast<std::uint64_t>(getpid()) << 40) ^ ++counter;
    return bits * 0x9E3779B97F4A7C15ull;
}

// A new file only, never one that is there already and never through a
// link; readable by the user alone until its final mode is set.
int CreateTempFile(FileReplacement& r)
{
    for (int tries = 0; tries < kNameTries; ++tries) {
        r.temp = TempFileName(RandomBits());
        const auto name = CName(r.temp.View());
        const sigset_t old = HoldFatalSignals();
        const int fd = openat(r.dir_fd, name.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const int error = errno;
        if (fd >= 0)
            Arm(r.dir_fd, r.temp.View());
        ReleaseFatalSignals(old);
        if (fd >= 0)
            return fd;
        r.temp.Clear();
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int OpenInPlace(FileReplacement& r)
{
    if (!r.old_exists) {
        errno = ENOENT;
        return -1;
    }
    return openat(r.dir_fd, CName(r.target.View()).data(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
}

// The old file's permission bits, owner and group, as far as this process
// may set them; a new file gets the rules' mode less the umask. Neither
// passes on the right to run as its owner or group.
int SetFinalMode(const FileReplacement& r, const ReplaceRules& rules)
{
    const int fd = r.file.fd;
    mode_t mode = r.old_mode;
    if (r.old_exists) {
        if (fchown(fd, r.old_uid, r.old_gid) != 0) {
            // Not root: the group at least, where the user belongs to it.
            [[maybe_unused]] const int kept_group = fchown(fd, static_cast<uid_t>(-1), r.old_gid);
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = rules.new_mode & ~mask;
    }
    // Set after the owner, whose change clears the set-user and set-group
    // bits anyway.
    return fchmod(fd, mode & ~mode_t{S_ISUID | S_ISGID}) == 0 ? 0 : errno;
}

}  // namespace

ShortString TempFileName(std::uint64_t bits)
{
    constexpr char kHex[] = "0123456789abcdef";
    ShortString name(".vtr");
    for (int shift = 60; shift >= 0; shift -= 4)
        name.Append(kHex[(bits >> shift) & 0xF]);
    return name;
}

bool FindReplaceTarget(FileReplacement& r, std::string_view name)
{
    BindFile(r.file, name);
    if (const int error = FollowLinks(r, name); error != 0) {
        // ".", ".." or a name ending in "/" stands for a directory.
        if (error == EISDIR) {
            r.found_type = S_IFDIR;
            return Fail(r, ReplaceStep::kNotRegular, error);
        }
        if (error == kNoName)
            return Fail(r, ReplaceStep::kName, ENOENT);
        if (error == kNameTooLong)
            return Fail(r, ReplaceStep::kName, ENAMETOOLONG);
        if (error == kForeignLink)
            return Fail(r, ReplaceStep::kForeignLink, EACCES);
        return Fail(r, ReplaceStep::kFind, error);
    }
    NoteOldFile(r);
    if (r.found_type != 0 && r.found_type != S_IFREG)
        return Fail(r, ReplaceStep::kNotRegular, 0);
    return true;
}

bool CreateReplacement(FileReplacement& r, const ReplaceRules& rules)
{
    int fd = CreateTempFile(r);
    if (fd < 0) {
        const int error = errno;
        // Only a directory closed to this user falls back; a full disk must
        // not cost the old file.
        if (rules.in_place_fallback && (error == EACCES || error == EPERM)) {
            fd = OpenInPlace(r);
            r.in_place = fd >= 0;
        }
        if (fd < 0)
            return Fail(r, ReplaceStep::kCreate, error);
    }
    r.file.fd = fd;
    return true;
}

bool WriteReplacementBytes(FileReplacement& r, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(r.file.fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(r, ReplaceStep::kWrite, n < 0 ? errno : ENOSPC);
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncReplacement(FileReplacement& r, const ReplaceRules& rules)
{
    if (r.file.fd < 0)
        return Fail(r, ReplaceStep::kWrite, EBADF);
    int error = r.in_place ? 0 : SetFinalMode(r, rules);
    if (error == 0 && fsync(r.file.fd) != 0)
        error = errno;
    if (close(r.file.fd) != 0 && error == 0)
        error = errno;
    r.file.fd = -1;
    return error == 0 || Fail(r, ReplaceStep::kWrite, error);
}

bool RenameReplacement(FileReplacement& r)
{
    if (r.in_place)
        return true;
    const auto temp = CName(r.temp.View());
    const auto target = CName(r.target.View());
    const sigset_t old = HoldFatalSignals();
    const int rc = renameat(r.dir_fd, temp.data(), r.dir_fd, target.data());
    const int error = errno;
    if (rc == 0) {
        Disarm();
        r.temp.Clear();
    }
    ReleaseFatalSignals(old);
    return rc == 0 || Fail(r, ReplaceStep::kRename, error);
}

bool SyncReplacedDirectory(FileReplacement& r)
{
    if (r.in_place || !r.dir_can_sync)
        return true;
    // EINVAL: a file system that has nothing to sync for directories.
    if (fsync(r.dir_fd) != 0 && errno != EINVAL)
        return Fail(r, ReplaceStep::kSyncDirectory, errno);
    return true;
}

void EndReplace(FileReplacement& r)
{
    if (r.file.fd >= 0) {
        close(r.file.fd);
        r.file.fd = -1;
    }
    if (!r.temp.Empty()) {
        const auto temp = CName(r.temp.View());
        const sigset_t old = HoldFatalSignals();
        unlinkat(r.dir_fd, temp.data(), 0);
        Disarm();
        ReleaseFatalSignals(old);
        r.temp.Clear();
    }
    if (r.dir_fd >= 0) {
        close(r.dir_fd);
        r.dir_fd = -1;
    }
}

std::string_view ReplacedPath(const FileReplacement& r)
{
    return {r.path.data(), r.path_size};
}

std::string_view ReplacedDirectory(const FileReplacement& r)
{
    const std::string_view path = ReplacedPath(r);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : Head(path, slash);
}

const char* RefusalText(const FileReplacement& r)
{
    if (r.failed_step == ReplaceStep::kForeignLink)
        return "leads through a link that another user owns in a shared directory (sticky, world-writable), "
               "which is not followed (nothing written)";
    switch (r.found_type) {
    case S_IFIFO:
        return "is a FIFO; only a regular file is replaced (nothing written)";
    case S_IFCHR:
    case S_IFBLK:
        return "is a device; only a regular file is replaced (nothing written)";
    case S_IFSOCK:
        return "is a socket; only a regular file is replaced (nothing written)";
    case S_IFDIR:
        return "is a directory; only a regular file is replaced (nothing written)";
    default:
        return "is not a regular file; only a regular file is replaced (nothing written)";
    }
}

void RemoveUnfinishedFile()
{
    if (!g_unfinished.armed)
        return;
    const int saved_errno = errno;
    unlinkat(g_unfinished.dir_fd, g_unfinished.name.data(), 0);
    g_unfinished.armed = 0;
    errno = saved_errno;
}

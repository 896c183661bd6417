/*
 * Provides the steps for replacing a file with a single rename. Scratch files are made by mkstemp
 * in the destination's own folder under partialFilePrefix, and copyBeside fills one from an open
 * source. The process-wide tag is read each time a name is made, so setTemporaryTag must come
 * before the files it should mark.
 */
#include "file_helpers.h"

#include "common/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace vorn::platform {

std::string folderOf(const std::string &path) {
    std::size_t slash = path.rfind('/');
    // The slash is kept so a name can be appended directly: "/a/b.mdb" gives "/a/", "b.mdb" gives
    // "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool readWholeFile(const std::string &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reaching the end of the file is no error; only badbit, set by a failed read, makes the
    // result false.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

namespace {
std::string &temporaryTag() {
    static std::string tag;
    return tag;
}
} // namespace

std::string partialFilePrefix() {
    const std::string &tag = temporaryTag();
    return tag.empty() ? std::string(".vorn-partial-") : ".vorn-partial-" + tag + "-";
}

void setTemporaryTag(const std::string &tag) {
    temporaryTag() = tag;
}

int createFileBeside(const std::string &path, std::string &tempName) {
    tempName = folderOf(path) + partialFilePrefix() + "XXXXXX";
    // mkstemp overwrites the six X in place, so the name is built in tempName's own buffer; it
    // creates the file exclusively with mode 0600.
    return mkstemp(tempName.data());
}

namespace {

// Copies the bytes of one open file into another; 0 or the errno of the failure.
int copyContents(int in, int out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        if (io::writeAll(out, buffer, static_cast<std::size_t>(n)) != static_cast<std::size_t>(n))
            return errno;
    }
}

} // namespace

BesideCopy copyBeside(int source, const struct stat &st, const std::string &destination,
                      CopyKeeps keeps) {
    BesideCopy copy;
    const int out = createFileBeside(destination, copy.name);
    if (out < 0) {
        copy.error = errno;
        return copy;
    }
    // The owner is set before created becomes true, so failing here counts as a copy that could
    // not be started.
    if (keeps.owner && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        copy.error = errno;
        ::close(out);
        ::unlink(copy.name.c_str());
        return copy;
    }
    copy.created = true;
    int error = copyContents(source, out);
    if (!error && ::fchmod(out, st.st_mode & 07777) != 0) error = errno;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!error && keeps.times && ::futimens(out, times) != 0) error = errno;
    // A write the system could not complete may be reported only by the close.
    if (::close(out) != 0 && !error) error = errno;
    // Any failure removes the partial file, but created stays true to mark the copy as cut short
    // rather than never begun.
    if (error) ::unlink(copy.name.c_str());
    copy.error = error;
    return copy;
}

} // namespace vorn::platform

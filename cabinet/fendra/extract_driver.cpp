#include "extract_driver.h"

#include "cab_reader.h"
#include "output_files.h"
#include "posix_host.h"

#include <cstdio>

bool ExtractDriver::run(const std::string &cabinetPath, const std::string &destination) {
    cabinetPath_ = cabinetPath;
    destination_ = destination;
    extracting_ = false;
    running_ = 0;
    sink_.setStatus(kStartStatus);
    runPass(false); // its result is not acted upon: the extracting pass decides
    total_ = running_;
    running_ = 0;
    extracting_ = true;
    return runPass(true);
}

bool ExtractDriver::runPass(bool extracting) {
    extracting_ = extracting;
    CabError error{};
    CabContext *ctx = posixhost::makeContext(&error);
    if (!ctx) return false;
    int fd = posixhost::open(cabinetPath_.c_str(), cabOpenBinary | cabOpenSequential, 0);
    if (fd == -1) {
        CabFreeContext(ctx);
        std::printf("不能打开 '%s' \n", cabinetPath_.c_str());
        std::fflush(stdout);
        return false;
    }
    CabinetInfo info{};
    if (!CabIsCabinet(ctx, fd, &info)) {
        posixhost::close(fd);
        std::printf("CabIsCabinet() failed: '%s' 不是CAB压缩文件\n", cabinetPath_.c_str());
        std::fflush(stdout);
        CabFreeContext(ctx);
        return false;
    }
    posixhost::close(fd);
    std::string folder, name;
    outputfiles::splitCabinetPath(cabinetPath_, &folder, &name);
    bool ok = folder.size() < kPathLimit && name.size() < kPathLimit &&
              CabUnpack(ctx, name.c_str(), folder.c_str(), 0, notify, nullptr, this) == 1;
    CabFreeContext(ctx);
    output_.discard();
    return ok;
}

int ExtractDriver::notify(int kind, CabNotification *note) {
    auto *self = static_cast<ExtractDriver *>(note->user);
    switch (kind) {
    case notifyCopyFile:
        if (!self->extracting_) {
            self->running_ += uint32_t(note->count);
            return 0;
        }
        return self->copyFile(*note);
    case notifyCloseFileInfo:
        return self->closeFile(*note);
    case notifyNeedCabinet:
        // The next cabinet cannot be opened: asking again would never end.
        return note->errorCode != 0 ? -1 : 0;
    default:
        return 0;
    }
}

int ExtractDriver::copyFile(const CabNotification &note) {
    std::string relative, path;
    // Unsafe or over-long names are refused: the reader aborts the pass.
    if (!outputfiles::safeRelativeName(note.string1, &relative) ||
        !outputfiles::outputPath(destination_, relative, kPathLimit, &path))
        return -1;
    sink_.setStatus(std::string("Fendra File: ") + note.string1);
    sink_.setPercent(percentage_);
    running_ += uint32_t(note.count);
    percentage_ = total_ > 0 ? int(double(running_) / double(total_) * 100.0) : 100;
    outputfiles::createFolders(path);
    return output_.open(path, note.string1);
}

int ExtractDriver::closeFile(const CabNotification &note) {
    posixhost::close(note.handle);
    outputfiles::stampFile(output_.path(), note.date, note.time, note.attributes);
    output_.finished();
    return 1;
}

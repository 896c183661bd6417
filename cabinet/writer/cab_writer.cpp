// Lays out folders, files and data blocks over one or more cabinets and
// serialises them. Packing is greedy over the blocks of all folders in order;
// a file is listed in every cabinet that holds a block (or block part) it
// needs, with the continuation markers the reader follows.
#include "cab_writer.h"

#include "cab_format.h"
#include "folder_blocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

namespace cabwriter {
namespace {

using namespace cabfmt;

// One data block of a folder; data points into storage owned by FolderData.
struct Block {
    const uint8_t *data = nullptr;
    size_t size = 0;
    // uncompressed is what the block yields and size its stored length; for stored folders the two
    // are equal.
    uint16_t uncompressed = 0;
    uint64_t start = 0; // offset of its first byte in the folder's uncompressed data
};

struct FolderData {
    std::vector<uint8_t> storage;     // the files' bytes in order (not for raw folders)
    std::vector<RawBlock> compressed; // blocks of compressed folders
    std::vector<Block> blocks;
    uint64_t total = 0;
    std::vector<std::vector<size_t>> blockFiles; // files needing each block
    std::vector<size_t> blocklessFiles;          // files of a folder without blocks
};

// A whole block, one part of a split block, or (block == -1) the marker that
// places a folder without blocks.
struct Piece {
    // from is where this piece starts within the block's stored bytes. A first part of a split
    // block carries uncompressed 0, so only the remaining part carries the block's full
    // uncompressed size.
    uint16_t folder = 0;
    int block = -1;
    size_t from = 0, size = 0;
    uint16_t uncompressed = 0;
};

struct Cabinet {
    std::vector<Piece> pieces;
    std::set<uint16_t> folders;
    std::set<size_t> files;
    uint64_t size = 0; // bytes, with the next-cabinet names counted as present
    // Set by the first data piece; a cabinet still without data accepts a piece even over the
    // limit, so packing cannot open new cabinets forever.
    bool hasData = false;
};

struct Plan {
    std::vector<FolderData> folders;
    // fileOffset is a file's start in its folder's uncompressed bytes. The three per-index vectors
    // below hold the first cabinet with each folder and the first and last cabinets listing each
    // file, -1 until pack fills them.
    std::vector<uint64_t> fileOffset;
    std::vector<uint32_t> fileSize;
    std::vector<Cabinet> cabinets;
    std::vector<int> folderFirstCab, fileFirstCab, fileLastCab;
};

// The format's fields are 32 bits for sizes and offsets and 16 bits for
// block sizes and counts; a description that needs more is refused, since a
// wrapped field would make a cabinet that extracts wrong data.
constexpr uint64_t kMax32 = UINT32_MAX;
constexpr uint64_t kMaxBlocksPerFolder = 0xFFFF;
constexpr uint64_t kMaxBlockBytes = 0xFFFF;

// A raw folder's blocks are taken as given and its file bytes never copied: it is flagged raw, has
// supplied raw blocks, or uses a type the writer cannot compress.
bool isRaw(const CabFolderSpec &f) {
    return f.raw || !f.rawBlocks.empty() || !writerCompresses(f.compressionType);
}

uint32_t fileSize(const CabFileSpec &file) {
    // A non-negative sizeOverride replaces the data's length, so the listed size can differ from
    // the bytes actually stored.
    const uint64_t size = file.sizeOverride >= 0 ? uint64_t(file.sizeOverride) : file.data.size();
    if (size > kMax32) throw std::invalid_argument("file '" + file.name + "' is larger than 4 GB");
    return uint32_t(size);
}

// Files get offsets in spec order, then each folder's bytes become blocks, then each file is tied
// to the blocks it needs. Files of 10 and 20 bytes in one folder get offsets 0 and 10 and a total
// of 30.
void buildFolders(const CabSpec &spec, Plan &plan) {
    plan.folders.resize(spec.folders.size());
    plan.fileOffset.resize(spec.files.size());
    plan.fileSize.resize(spec.files.size());
    for (size_t i = 0; i < spec.files.size(); ++i) {
        const CabFileSpec &file = spec.files[i];
        if (file.folder >= spec.folders.size())
            throw std::invalid_argument("file '" + file.name + "' names a missing folder");
        FolderData &folder = plan.folders[file.folder];
        plan.fileOffset[i] = folder.total;
        plan.fileSize[i] = fileSize(file);
        folder.total += plan.fileSize[i];
        if (folder.total > kMax32)
            throw std::invalid_argument("a folder holds more than 4 GB of file data");
        if (!isRaw(spec.folders[file.folder]))
            folder.storage.insert(folder.storage.end(), file.data.begin(), file.data.end());
    }
    for (size_t f = 0; f < spec.folders.size(); ++f) {
        const CabFolderSpec &fs = spec.folders[f];
        FolderData &folder = plan.folders[f];
        uint64_t start = 0;
        auto add = [&](const uint8_t *data, size_t size, uint16_t uncompressed) {
            folder.blocks.push_back({data, size, uncompressed, start});
            start += uncompressed;
        };
        // Raw folders use their supplied blocks and compressed folders the output of
        // compressFolder, after which storage is dropped because blocks point into compressed.
        // Stored folders are cut from storage by blockSize.
        if (isRaw(fs) || fs.compressionType != kTypeStored) {
            if (!isRaw(fs)) {
                folder.compressed = compressFolder(folder.storage, fs);
                folder.storage = {};
            }
            for (const RawBlock &b : isRaw(fs) ? fs.rawBlocks : folder.compressed) {
                if (b.compressed.size() > kMaxBlockBytes)
                    throw std::invalid_argument("a data block holds more than 65535 bytes");
                add(b.compressed.data(), b.compressed.size(), b.uncompressedSize);
            }
        } else {
            if (fs.blockSize == 0 || fs.blockSize > 32768)
                throw std::invalid_argument("block size must be 1..32768");
            // 70000 bytes with block size 32768 give blocks of 32768, 32768 and 4464 bytes, each
            // with equal stored and uncompressed sizes.
            for (size_t at = 0; at < folder.storage.size(); at += fs.blockSize) {
                size_t n = std::min<size_t>(fs.blockSize, folder.storage.size() - at);
                add(folder.storage.data() + at, n, uint16_t(n));
            }
        }
        folder.blockFiles.resize(folder.blocks.size());
    }
    // Which blocks each file needs: those overlapping its bytes; an empty
    // file goes with the block holding its offset (or the folder's last).
    for (size_t i = 0; i < spec.files.size(); ++i) {
        FolderData &folder = plan.folders[spec.files[i].folder];
        if (folder.blocks.empty()) {
            folder.blocklessFiles.push_back(i);
            continue;
        }
        // Blocks lie in order, so the ones ending after the file's first byte
        // start at one place, and those it needs follow it without a gap.
        const uint64_t begin = plan.fileOffset[i], end = begin + plan.fileSize[i];
        const auto first = std::partition_point(
            folder.blocks.begin(), folder.blocks.end(),
            [begin](const Block &block) { return block.start + block.uncompressed <= begin; });
        bool placed = false;
        for (auto block = first; block != folder.blocks.end(); ++block) {
            // An empty file takes only the first block found; a non-empty one stops at the first
            // block starting at or past its end. A 5000-byte file at 30000, with 32768-byte
            // blocks, ends at 35000 and needs blocks 0 and 1.
            if (placed && (plan.fileSize[i] == 0 || block->start >= end)) break;
            folder.blockFiles[size_t(block - folder.blocks.begin())].push_back(i);
            placed = true;
        }
        // No block reaches the file's offset: for example, an empty file at offset 30 of a folder
        // holding 30 bytes.
        if (!placed) folder.blockFiles.back().push_back(i);
    }
}

uint32_t namesSize(const std::string &cabinet, const std::string &disk) {
    // Each name is counted with its terminating zero byte.
    return uint32_t(cabinet.size() + 1 + disk.size() + 1);
}

bool reserveFlag(const CabSpec &spec) {
    return spec.forceReserveFlag || spec.headerReserveSize || spec.folderReserveSize ||
           spec.dataReserveSize;
}

// Sums the fixed header, the reserve fields when any reserve is used, the previous names and the
// next names. The previous names are the set's earlier cabinet, or the spec's previous for the
// first. While splitting, every cabinet is charged for next names, so the last may end smaller
// than counted.
uint64_t baseSize(const CabSpec &spec, size_t index, bool split) {
    uint64_t size = kHeaderSize;
    if (reserveFlag(spec)) size += kReserveSizesSize + spec.headerReserveSize;
    if (index > 0)
        size += namesSize(spec.cabinetName(index - 1), spec.diskName(index - 1));
    else if (!spec.previousCabinet.empty())
        size += namesSize(spec.previousCabinet, spec.previousDisk);
    if (split)
        size += namesSize(spec.cabinetName(index + 1), spec.diskName(index + 1));
    else if (!spec.nextCabinet.empty())
        size += namesSize(spec.nextCabinet, spec.nextDisk);
    return size;
}

const std::vector<size_t> &pieceFiles(const Plan &plan, const Piece &piece) {
    const FolderData &folder = plan.folders[piece.folder];
    return piece.block < 0 ? folder.blocklessFiles : folder.blockFiles[size_t(piece.block)];
}

// Bytes that adding the piece costs, apart from its data bytes.
uint64_t pieceOverhead(const CabSpec &spec, const Plan &plan, const Cabinet &cab,
                       const Piece &piece) {
    // A data piece costs a block header with its reserve, a folder's first piece here costs a
    // folder entry, and each file not yet listed here costs an entry plus its name and zero byte.
    // A blockless marker pays only for entries.
    uint64_t cost = piece.block >= 0 ? kBlockHeaderSize + spec.dataReserveSize : 0;
    if (!cab.folders.count(piece.folder)) cost += kFolderEntrySize + spec.folderReserveSize;
    for (size_t i : pieceFiles(plan, piece))
        if (!cab.files.count(i)) cost += kFileEntrySize + spec.files[i].name.size() + 1;
    return cost;
}

void addPiece(const CabSpec &spec, const Plan &plan, Cabinet &cab, const Piece &piece) {
    cab.size += pieceOverhead(spec, plan, cab, piece) + piece.size;
    cab.folders.insert(piece.folder);
    for (size_t i : pieceFiles(plan, piece))
        cab.files.insert(i);
    cab.pieces.push_back(piece);
    if (piece.block >= 0) cab.hasData = true;
}

// Whether a file needs both block b - 1 and block b of the folder.
bool straddles(const FolderData &folder, size_t b) {
    // Shared files are found through blockFiles; block 0 has no predecessor, so it never
    // straddles.
    if (b == 0) return false;
    const std::vector<size_t> &before = folder.blockFiles[b - 1];
    for (size_t file : folder.blockFiles[b])
        if (std::find(before.begin(), before.end(), file) != before.end()) return true;
    return false;
}

void pack(const CabSpec &spec, Plan &plan) {
    // A limit of 0 turns splitting off, and every piece goes into the one cabinet.
    const uint64_t limit = spec.maxCabinetSize;
    const bool split = limit != 0;
    plan.cabinets.emplace_back();
    plan.cabinets.back().size = baseSize(spec, 0, split);
    auto newCabinet = [&] {
        plan.cabinets.emplace_back();
        plan.cabinets.back().size = baseSize(spec, plan.cabinets.size() - 1, split);
    };
    for (size_t f = 0; f < plan.folders.size(); ++f) {
        const FolderData &folder = plan.folders[f];
        if (folder.blocks.empty()) {
            // A folder without blocks is placed by a marker piece in the current cabinet, adding
            // entries but no data.
            addPiece(spec, plan, plan.cabinets.back(), Piece{uint16_t(f), -1, 0, 0, 0});
            continue;
        }
        for (size_t b = 0; b < folder.blocks.size(); ++b) {
            const Block &block = folder.blocks[b];
            Piece piece{uint16_t(f), int(b), 0, block.size, block.uncompressed};
            bool secondPart = false;
            for (;;) {
                Cabinet &cab = plan.cabinets.back();
                uint64_t overhead = pieceOverhead(spec, plan, cab, piece);
                if (!split || cab.size + overhead + piece.size <= limit) {
                    addPiece(spec, plan, cab, piece);
                    break;
                }
                // room is the data the cabinet can still take after the overhead and may be
                // negative: with limit 1000, size 900 and overhead 60, room is 40.
                int64_t room = int64_t(limit) - int64_t(cab.size + overhead);
                // A block is split at most once. The first part fills the cabinet exactly to the
                // limit, and the rest, starting at byte room, goes whole into a new cabinet even
                // past the limit.
                if (spec.splitBlocks && !secondPart && room >= 1) {
                    Piece first = piece;
                    first.size = size_t(room);
                    first.uncompressed = 0;
                    addPiece(spec, plan, cab, first);
                    piece.from = size_t(room);
                    piece.size -= size_t(room);
                    secondPart = true;
                } else if (!cab.hasData) {
                    addPiece(spec, plan, cab, piece); // too big for any cabinet
                    break;
                } else if (!secondPart && cab.folders.count(uint16_t(f)) && !straddles(folder, b)) {
                    // The folder would go on in the next cabinet with no file
                    // leading into it: its files there could never be read.
                    throw std::invalid_argument(
                        "cabinet boundary falls on a file boundary inside a folder; "
                        "allow split blocks or change maxCabinetSize");
                }
                // Every case not settled above opens a fresh cabinet and retries the same piece
                // there, paying again for its folder and file entries.
                newCabinet();
            }
        }
    }
    // Where each folder starts and which cabinets list each file.
    plan.folderFirstCab.assign(plan.folders.size(), -1);
    // Cabinets are scanned in order and sets iterate ascending, so the first assignment is the
    // earliest cabinet and the last overwrite is the latest.
    plan.fileFirstCab.assign(spec.files.size(), -1);
    plan.fileLastCab.assign(spec.files.size(), -1);
    for (size_t c = 0; c < plan.cabinets.size(); ++c) {
        for (uint16_t f : plan.cabinets[c].folders)
            if (plan.folderFirstCab[f] < 0) plan.folderFirstCab[f] = int(c);
        for (size_t i : plan.cabinets[c].files) {
            if (plan.fileFirstCab[i] < 0) plan.fileFirstCab[i] = int(c);
            plan.fileLastCab[i] = int(c);
        }
    }
}

// Overwrites fields of a finished image: the signature and version in every cabinet, and the set
// id and index only in the chosen one, then truncates. The cabinet size field was already written,
// so it still gives the full length.
void applyFaults(const CabFaults &faults, size_t index, std::vector<uint8_t> &out) {
    if (faults.signature) std::memcpy(out.data(), faults.signature, 4);
    if (faults.version >= 0) put16(&out[kOffVersion], uint16_t(faults.version));
    if (faults.setIdOf == int(index)) put16(&out[kOffSetId], faults.wrongSetId);
    if (faults.cabinetIndexOf == int(index))
        put16(&out[kOffCabinetIndex], faults.wrongCabinetIndex);
    if (faults.truncateTo < out.size()) out.resize(faults.truncateTo);
}

class Serializer {
public:
    // Keeps references to spec and plan, which must outlive it. run moves its output out, so each
    // object serves one call.
    Serializer(const CabSpec &spec, const Plan &plan, size_t index)
        : spec_(spec), plan_(plan), index_(index), cab_(plan.cabinets[index]) {}

    CabImage run() {
        CabImage image;
        image.name = spec_.cabinetName(index_);
        // Inside the set, neighbour names come from cabinetName and diskName; at either end the
        // spec's own previous and next names are used, and each flag is set only where names are
        // written.
        const bool last = index_ + 1 == plan_.cabinets.size();
        const std::vector<size_t> files = listedFiles();
        // Non-continued file entries store their folder relative to the smallest folder index
        // present here.
        const uint16_t firstFolder = cab_.folders.empty() ? 0 : *cab_.folders.begin();

        uint16_t flags = reserveFlag(spec_) ? kFlagReserve : 0;
        std::string prevCab = spec_.previousCabinet, prevDisk = spec_.previousDisk;
        std::string nextCab = spec_.nextCabinet, nextDisk = spec_.nextDisk;
        if (index_ > 0) {
            prevCab = spec_.cabinetName(index_ - 1);
            prevDisk = spec_.diskName(index_ - 1);
        }
        if (!last) {
            nextCab = spec_.cabinetName(index_ + 1);
            nextDisk = spec_.diskName(index_ + 1);
        }
        if (index_ > 0 || !spec_.previousCabinet.empty()) flags |= kFlagPrevious;
        if (!last || !spec_.nextCabinet.empty()) flags |= kFlagNext;

        if (cab_.folders.size() > 0xFFFF || files.size() > 0xFFFF)
            throw std::invalid_argument("a cabinet holds at most 65535 folders and files");
        // The fixed header is zeroed first; the first-file offset and the cabinet size are patched
        // in once entries and blocks are written.
        out_.assign(kHeaderSize, 0);
        std::memcpy(out_.data(), "MSCF", 4);
        put16(&out_[kOffVersion], kVersion);
        put16(&out_[kOffFolderCount], uint16_t(cab_.folders.size()));
        put16(&out_[kOffFileCount], uint16_t(files.size()));
        put16(&out_[kOffFlags], flags);
        put16(&out_[kOffSetId], spec_.setId);
        put16(&out_[kOffCabinetIndex], uint16_t(spec_.firstCabinetIndex + index_));
        if (flags & kFlagReserve) {
            append16(spec_.headerReserveSize);
            out_.push_back(spec_.folderReserveSize);
            out_.push_back(spec_.dataReserveSize);
            appendPadded(spec_.headerReserve, spec_.headerReserveSize);
        }
        if (flags & kFlagPrevious) appendNames(prevCab, prevDisk);
        if (flags & kFlagNext) appendNames(nextCab, nextDisk);

        // Sizes of what follows, to know where the data blocks start.
        image.layout.folderEntries = uint32_t(out_.size());
        uint64_t fileEntriesAt =
            out_.size() + cab_.folders.size() * (kFolderEntrySize + spec_.folderReserveSize);
        uint64_t dataAt = fileEntriesAt;
        for (size_t i : files)
            dataAt += kFileEntrySize + spec_.files[i].name.size() + 1;

        // Block offsets, in piece order.
        std::vector<uint32_t> pieceAt(cab_.pieces.size(), 0);
        // Marker pieces get the current offset but add no bytes. Each data piece adds its header,
        // reserve and stored bytes, in the same order appendBlock later writes them.
        uint64_t at = dataAt;
        for (size_t p = 0; p < cab_.pieces.size(); ++p) {
            pieceAt[p] = uint32_t(at);
            if (cab_.pieces[p].block >= 0) {
                image.layout.blocks.push_back(uint32_t(at));
                at += kBlockHeaderSize + spec_.dataReserveSize + cab_.pieces[p].size;
            }
        }

        // at now equals the whole image size, so this bounds every offset stored in the image.
        if (at > kMax32)
            throw std::invalid_argument("cabinet " + image.name + " would be larger than 4 GB");

        // For each folder here, first is its first block's offset and count its blocks in this
        // cabinet. A folder with no blocks here gets the end of the cabinet and a count of 0.
        for (uint16_t f : cab_.folders) {
            uint32_t first = uint32_t(at);
            uint64_t count = 0;
            for (size_t p = 0; p < cab_.pieces.size(); ++p) {
                if (cab_.pieces[p].folder != f || cab_.pieces[p].block < 0) continue;
                if (count++ == 0) first = pieceAt[p];
            }
            if (count > kMaxBlocksPerFolder)
                throw std::invalid_argument("folder " + std::to_string(f) + " needs " +
                                            std::to_string(count) + " data blocks in " +
                                            image.name + "; a cabinet holds at most 65535");
            append32(first);
            append16(uint16_t(count));
            append16(spec_.folders[f].compressionType);
            appendPadded(spec_.folders[f].reserve, spec_.folderReserveSize);
        }

        put32(&out_[kOffFirstFile], uint32_t(fileEntriesAt));
        image.layout.fileEntries = uint32_t(fileEntriesAt);
        for (size_t i : files) {
            const CabFileSpec &file = spec_.files[i];
            append32(plan_.fileSize[i]);
            // The narrowing is exact since buildFolders refused any folder over 4 GB.
            append32(uint32_t(plan_.fileOffset[i]));
            append16(folderField(i, firstFolder));
            append16(file.date);
            append16(file.time);
            append16(file.attributes);
            out_.insert(out_.end(), file.name.begin(), file.name.end());
            out_.push_back(0);
        }

        // Blocks go out in piece order, matching the offsets computed in pieceAt.
        for (const Piece &piece : cab_.pieces)
            if (piece.block >= 0) appendBlock(piece);

        // The cabinet size is written last, once every byte is in place.
        put32(&out_[kOffCabinetSize], uint32_t(out_.size()));
        image.bytes = std::move(out_);
        return image;
    }

private:
    std::vector<size_t> listedFiles() const {
        // A file's rank is its position in listingOrder or, without one, its spec index; an index
        // beyond the file list makes rank.at throw.
        std::vector<size_t> rank(spec_.files.size());
        for (size_t i = 0; i < rank.size(); ++i)
            rank[i] = i;
        if (!spec_.listingOrder.empty()) {
            if (spec_.listingOrder.size() != spec_.files.size())
                throw std::invalid_argument("listingOrder must name every file once");
            for (size_t pos = 0; pos < spec_.listingOrder.size(); ++pos)
                rank.at(spec_.listingOrder[pos]) = pos;
        }
        std::vector<size_t> files(cab_.files.begin(), cab_.files.end());
        std::sort(files.begin(), files.end(),
                  [&](size_t a, size_t b) { return rank[a] < rank[b]; });
        return files;
    }

    // fromPrevious holds when the file's folder began in an earlier cabinet, and toNext when the
    // file is listed in a later one. A file whose folder began in cabinet 0, listed in cabinets 1
    // and 2, is written in cabinet 1 as continued both ways.
    uint16_t folderField(size_t file, uint16_t firstFolder) const {
        uint16_t folder = spec_.files[file].folder;
        bool fromPrevious = plan_.folderFirstCab[folder] < int(index_);
        bool toNext = plan_.fileLastCab[file] > int(index_);
        if (fromPrevious && toNext) return kContinuedBoth;
        if (fromPrevious) return kContinuedFromPrevious;
        if (toNext) return kContinuedToNext;
        return uint16_t(folder - firstFolder);
    }

    void appendBlock(const Piece &piece) {
        const Block &block = plan_.folders[piece.folder].blocks[size_t(piece.block)];
        // The checksum field is written as 0 and patched once the header and data are in place.
        size_t headerAt = out_.size();
        append32(0);
        append16(uint16_t(piece.size));
        append16(piece.uncompressed);
        appendPadded(spec_.dataReserve, spec_.dataReserveSize);
        const uint8_t *data = block.data + piece.from;
        out_.insert(out_.end(), data, data + piece.size);
        uint32_t sum = 0;
        if (spec_.checksums != Checksums::Omit) {
            // The sum covers the four size bytes after the checksum field, the data reserve, and
            // the piece's data.
            sum = blockChecksum(&out_[headerAt + 4], 4 + spec_.dataReserveSize, data, piece.size);
            // The corrupt value differs from the true sum and stays nonzero: a true sum of 1 gives
            // 2, and 6 gives 7.
            if (spec_.checksums == Checksums::Corrupt) sum = (sum ^ 1) ? (sum ^ 1) : 2;
        }
        put32(&out_[headerAt], sum);
    }

    void append16(uint16_t v) {
        out_.resize(out_.size() + 2);
        put16(&out_[out_.size() - 2], v);
    }
    void append32(uint32_t v) {
        out_.resize(out_.size() + 4);
        put32(&out_[out_.size() - 4], v);
    }
    void appendPadded(const std::vector<uint8_t> &bytes, size_t size) {
        // Writes exactly size bytes: the given bytes cut to size, then zeros for any shortfall.
        size_t n = std::min(size, bytes.size());
        out_.insert(out_.end(), bytes.begin(), bytes.begin() + n);
        out_.resize(out_.size() + (size - n), 0);
    }
    void appendNames(const std::string &cabinet, const std::string &disk) {
        out_.insert(out_.end(), cabinet.begin(), cabinet.end());
        out_.push_back(0);
        out_.insert(out_.end(), disk.begin(), disk.end());
        out_.push_back(0);
    }

    const CabSpec &spec_;
    const Plan &plan_;
    size_t index_;
    const Cabinet &cab_;
    std::vector<uint8_t> out_;
};

} // namespace

std::vector<CabImage> writeCabinetSet(const CabSpec &spec, const CabFaults &faults) {
    // The whole set is planned and packed before any image is serialised, since each image refers
    // to other cabinets' names and positions.
    Plan plan;
    buildFolders(spec, plan);
    pack(spec, plan);
    std::vector<CabImage> images;
    for (size_t c = 0; c < plan.cabinets.size(); ++c) {
        images.push_back(Serializer(spec, plan, c).run());
        applyFaults(faults, c, images.back().bytes);
    }
    return images;
}

std::vector<uint8_t> writeCabinet(const CabSpec &spec, const CabFaults &faults) {
    std::vector<CabImage> images = writeCabinetSet(spec, faults);
    // A description that packs into more than one cabinet is refused here.
    if (images.size() != 1) throw std::invalid_argument("the description makes a cabinet set");
    return std::move(images.front().bytes);
}

std::vector<std::string> writeCabinetFiles(const CabSpec &spec, const std::string &directory,
                                           const CabFaults &faults) {
    std::vector<std::string> paths;
    // Names are joined to the directory with one slash, and existing files are replaced. A write
    // failure throws, leaving earlier files of the set already written.
    for (const CabImage &image : writeCabinetSet(spec, faults)) {
        std::string path = directory;
        if (!path.empty() && path.back() != '/') path += '/';
        path += image.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(image.bytes.data()),
                  std::streamsize(image.bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + path);
        paths.push_back(path);
    }
    return paths;
}

} // namespace cabwriter

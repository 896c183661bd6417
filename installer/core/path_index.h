#pragma once
// Finds the entry of a list that has a given path, in constant time, for the lists
// of the install record that are asked once per entry of another list (an uninstall
// asks the files for every replaced file, an upgrade asks the earlier record for
// every file it wrote). Scanning the list for each question made a record with
// 120,000 files and as many replaced ones take minutes.
//
// The index follows its list without being told: each lookup first indexes the
// entries appended since the last one, and indexes the list afresh when it shrank
// or now lives in other storage (it grew into a new block, was assigned, or was
// detached from a copy; growth is geometric, so the re-indexing adds up to a constant
// per entry). So a list that only grows at its end, or is replaced whole, is always
// answered right. What it cannot see is a list emptied and filled again in the same
// storage, an entry inserted before others, or a path edited in place; nothing does
// any of these to a record.
//
// Not synchronised: a record, like its index, belongs to one thread.

#include <QList>
#include <QString>
#include <cstddef>
#include <unordered_map>

namespace vorn::setup {

template <typename Entry> class PathIndex {
public:
    // The first entry of `entries` whose path is `path`, or nullptr. `entries` must
    // be the list this index has served so far, as it is now.
    const Entry *find(const QList<Entry> &entries, const QString &path) const {
        catchUp(entries);
        if (positions_.empty()) return nullptr; // it may have no slots at all
        const std::size_t bucket = positions_.bucket(path);
        for (auto it = positions_.cbegin(bucket); it != positions_.cend(bucket); ++it) {
            ++probes_;
            if (it->first == path) return &entries[it->second];
        }
        return nullptr;
    }

    // Stored paths compared with a wanted one so far: the tests that hold a lookup to
    // constant work read it.
    std::size_t probes() const { return probes_; }

private:
    struct Hash {
        std::size_t operator()(const QString &path) const { return qHash(path); }
    };

    void catchUp(const QList<Entry> &entries) const {
        if (entries.constData() != storage_ || entries.size() < indexed_) {
            positions_.clear();
            indexed_ = 0;
            storage_ = entries.constData();
        }
        for (; indexed_ < entries.size(); ++indexed_)
            positions_.try_emplace(entries[indexed_].path, indexed_); // the first one stays
    }

    // Position in the list of the first entry with each path, for the first
    // `indexed_` entries of the list whose elements start at `storage_`.
    mutable std::unordered_map<QString, qsizetype, Hash> positions_;
    mutable qsizetype indexed_ = 0;
    mutable const Entry *storage_ = nullptr;
    mutable std::size_t probes_ = 0;
};

} // namespace vorn::setup

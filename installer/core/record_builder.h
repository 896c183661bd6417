#pragma once
// Turns what the install journal saw into the install record that the run leaves in
// the installation folder, carrying over what an earlier installation of the product
// in the same folder recorded (an upgrade or a repair).

#include "install_journal.h"
#include "install_record.h"

namespace vorn::setup {

// Fills record.folders, files and replaced from the journal, each file with the
// digest the journal noted once it was written. Paths in notOwned were journalled
// only so that a rollback could restore them (a database the user chose to keep,
// which the compaction rewrites). With an earlier record: its folders and its
// replaced files stay recorded; a file it owned that this run replaced (a database it
// installed included) is the product's own, not a replaced foreign file. Returns the
// kept copies the record refers to, or nullopt (with the reason in *error) when a
// file the run wrote has no digest, which would leave it out of the record and so
// behind at the uninstall.
std::optional<QStringList> recordJournal(const InstallJournal &journal,
                                         const QStringList &notOwned,
                                         const InstallRecord *earlier, InstallRecord &record,
                                         QString *error);

} // namespace vorn::setup

#pragma once
// Turns what the install journal saw into the install record that the run leaves in
// the installation folder, carrying over what an earlier installation of the product
// in the same folder recorded (an upgrade or a repair).

#include "install_journal.h"
#include "install_record.h"

namespace vorn::setup {

// Fills record.folders, files and replaced from the journal entries, with each file's
// digest as it is now. Paths in notOwned were journalled only so that a rollback could
// restore them (a database the user chose to keep, which the compaction rewrites). With an earlier
// record: its folders and its replaced files stay recorded; a file it owned that this run replaced
// is the product's own, not a replaced foreign file. Returns the kept copies the record refers to.
QStringList recordJournal(const QList<JournalEntry> &entries, const QStringList &notOwned,
                          const InstallRecord *earlier, InstallRecord &record);

} // namespace vorn::setup

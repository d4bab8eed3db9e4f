#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_system.h"
#include "storage.h"

namespace korvanel {

// Puts new contents in place of a file, or under a new name, so that no one ever sees
// them half written and a failure at any step leaves every file as it was. Every program
// that writes a file does it this way:
//
//   SafeReplacement replacement(storage, "C:\\DATA\\SALES.BAK", "BAK");
//       // finds the directory (links followed only where
//       // they are the user's own or root's), waits for its hold (programs changing
//       // files in one directory take turns) and finishes an overwrite a killed program
//       // left there
//   OutputFile& file = replacement.begin(attributes);
//       // the new contents' file, with no name yet
//   ... write it; DataWriter::finish() flushes it to the disk ...
//   replacement.commit(SafeReplacement::Commit::Replace);
//       // checks that nothing was swapped in meanwhile and puts the contents in place
//
// Leaving the scope without commit() rolls back: the new file goes, nothing else is
// touched. Every failure is the disk error. The hold is kept until the end of the scope.
//
// The new file takes the old one's place by a rename, in one atomic step, where it keeps
// everything of the old file: its owner, group, permission bits and every extended
// attribute, and no other name leads to the old file. Where it cannot (a co-worker's
// file the process may write but not give away, an attribute only root may set, a second
// hard link, a sticky directory), the old file itself is overwritten instead: the new
// contents, complete and on the disk, first take a name of their own (DUMMY.NEW and the
// old file's inode number), then are copied over the old file from its first byte, which
// is cut to their length and flushed, and the copy goes. A program killed during that
// leaves the copy, and the next program of the suite that opens the file finishes the
// overwrite before anything else.
//
// While it is written the new file has no name where the file system can make such a
// file, so a killed program leaves nothing behind; elsewhere it is written under a name
// that cannot be guessed, DUMMY, a point and `temporary_extension` (three capital
// letters) followed by a random tag, and the next replacement in that directory clears
// what a killed program left, recognising it by its name and by marks no other file
// bears. A file that only bears a like name is never touched.
class SafeReplacement {
 public:
  enum class Commit {
    Replace,    // the new contents take the place of the file there when the hold was taken
    NoReplace,  // a file there is a failure: nothing is replaced
  };

  SafeReplacement(Storage& storage, std::string_view full_path,
                  std::string_view temporary_extension);
  ~SafeReplacement();
  SafeReplacement(const SafeReplacement&) = delete;
  SafeReplacement& operator=(const SafeReplacement&) = delete;

  // The directory held, and the target's name in it.
  Directory& directory() { return *directory_; }
  const std::string& name() const { return name_; }
  // The entry under the target's name when the hold was taken, if any.
  const std::optional<FileStatus>& target() const { return target_; }

  // Creates the file for the new contents. It is given `attributes` when it is put in
  // place by a rename.
  OutputFile& begin(const FileAttributes& attributes);
  // Puts the new contents in place, once the caller has written them and flushed them to
  // the disk. A file that another program put under the name since the hold was taken
  // (one that does not take the hold) is never replaced: that is the disk error.
  void commit(Commit how);

  // What the new file is to keep: the attributes of the file it replaces, or, for a
  // name where no file is, the permission bits `mode` as the process's umask narrows them.
  FileAttributes attributes_or(mode_t mode);
  // For a copy of a file whose permission bits are `mode` (a back-up, a listing): the
  // same, but never open to more people than that file is.
  FileAttributes attributes_for_copy(mode_t mode);

  // The permission bits of a new file as the process's umask narrows `mode`.
  static mode_t narrowed(mode_t mode);

 private:
  [[noreturn]] void fail() const { storage_.disk_errors.fail(); }
  void clear_leftovers();
  std::string temporary_name(std::string_view tag) const;
  // Whether the new file, given its attributes, can take the old one's place by a rename
  // and lose nothing of it.
  bool rename_keeps_everything();
  void rename_into_place(const FileStatus& own);
  void overwrite_in_place();

  Storage& storage_;
  std::string prefix_;
  std::unique_ptr<Directory> directory_;
  std::string name_;
  std::optional<FileStatus> target_;
  FileAttributes attributes_;
  std::unique_ptr<OutputFile> file_;
  std::string temporary_;  // the new file's name while it is not in place; empty if none
  bool committed_ = false;
};

// Before a file is read or written: where a program was killed while it overwrote the
// file `name` in place, the overwrite is finished now (after waiting for the directory's
// hold, where `held` says it is not held already), so that no program ever reads a mix of
// the old and the new contents. A copy left by a user this one need not trust (not this
// user, nor root, nor the file's owner), or a file this process may not write, is the
// disk error: the file is not read.
void finish_interrupted_overwrite(Storage& storage, Directory& directory, std::string_view name,
                                  bool held);

// Whether a directory entry is a temporary file that a killed replacement left: a name
// made by SafeReplacement and the marks it gives such a file. The copy of an
// interrupted overwrite is never one: it is finished, not cleared.
bool is_leftover(std::string_view name, const FileStatus& status, uid_t own_user);

// The name under which the complete new contents of the file with inode `inode` wait
// while that file is overwritten in place.
std::string overwrite_copy_name(ino_t inode);

}  // namespace korvanel

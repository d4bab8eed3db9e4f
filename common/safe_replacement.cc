#include "safe_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "control_flow.h"
#include "data_file.h"

namespace korvanel {
namespace {

constexpr int kNameAttempts = 8;
constexpr size_t kRandomDigits = 16;
// The copy of an overwrite under way: DUMMY.NEW.<inode of the file overwritten>.
constexpr std::string_view kOverwriteCopy = "DUMMY.NEW.";
// The copy is read and written through this much memory at a time.
constexpr size_t kCopyBlock = 64 * 1024;

std::string hex(std::uint64_t value, int digits = 0) {
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(value));
  return buffer;
}

// A tag no one can guess, so no one can take a temporary file's name first.
std::string random_tag() {
  std::random_device device;
  const std::uint64_t value = (std::uint64_t{device()} << 32) ^ device();
  return hex(value, kRandomDigits);
}

bool is_hex(std::string_view text, size_t min, size_t max) {
  if (text.size() < min || text.size() > max) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string overwrite_copy_name(ino_t inode) { return std::string(kOverwriteCopy) + hex(inode); }

bool is_leftover(std::string_view name, const FileStatus& status, uid_t own_user) {
  if (!status.is_regular() || status.links != 1 || status.owner != own_user) return false;
  if (name.starts_with(kOverwriteCopy)) return false;
  // DUMMY.XXX.<tag>
  constexpr std::string_view kStem = "DUMMY.";
  if (name.size() < kStem.size() + 5 || !name.starts_with(kStem)) return false;
  for (size_t i = kStem.size(); i < kStem.size() + 3; ++i) {
    if (name[i] < 'A' || name[i] > 'Z') return false;
  }
  if (name[kStem.size() + 3] != '.') return false;
  const std::string_view tag = name.substr(kStem.size() + 4);
  // Just created, before it is named after its inode: no permission bits yet.
  if (is_hex(tag, kRandomDigits, kRandomDigits)) return (status.mode & 07777) == 0;
  // Named after its own inode, which no other file has.
  const size_t dash = tag.find('-');
  if (dash == std::string_view::npos || !is_hex(tag.substr(0, dash), 1, 16) ||
      !is_hex(tag.substr(dash + 1), kRandomDigits, kRandomDigits)) {
    return false;
  }
  return std::stoull(std::string(tag.substr(0, dash)), nullptr, 16) == status.identity.inode;
}

mode_t SafeReplacement::narrowed(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask;
}

namespace {

// Copies the complete new contents in `copy` over the file `name` (which must still be
// the file `target`) from its first byte, cuts it to their length, flushes it, and
// removes the copy. Until the copy is gone, a kill at any point leaves it to finish the
// overwrite again.
void overwrite_from(Storage& storage, Directory& directory, const std::string& copy,
                    std::string_view name, const FileStatus& target) {
  const DiskErrorHandling& errors = storage.disk_errors;
  auto in = directory.open_read(copy);
  auto out = directory.open_write(name);
  if (!in || !out) errors.fail();
  const auto from = in->status();
  const auto to = out->status();
  if (!from || !to || to->identity != target.identity) errors.fail();
  if (!out->reserve(from->size)) errors.fail();  // a full disk is met before any byte changes
  BufferedOutput overwrite(errors, *out);
  if (!overwrite.copy(*in, 0, from->size)) {
    // Where the kernel does not copy these files, through this process's memory.
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    for (;;) {
      const ssize_t n = in->read(block.get(), kCopyBlock);
      if (n < 0) errors.fail();
      if (n == 0) break;
      overwrite.write(std::string_view(block.get(), static_cast<size_t>(n)));
    }
  }
  overwrite.flush();
  if (!out->truncate(from->size) || !out->sync() || !directory.remove(copy)) errors.fail();
  directory.sync();  // the contents are in place: a failure here undoes nothing
}

// Whether the copy of an overwrite may be taken as its user's: one that this user could
// not have written, nor root, nor the owner of the file, proves nothing.
bool trusted_copy(const FileStatus& copy, const FileStatus& target) {
  const uid_t me = ::geteuid();
  return copy.is_regular() && copy.links == 1 &&
         (copy.owner == me || copy.owner == 0 || copy.owner == target.owner);
}

}  // namespace

void finish_interrupted_overwrite(Storage& storage, Directory& directory, std::string_view name,
                                  bool held) {
  auto target = directory.status(name);
  if (!target || !target->is_regular()) return;
  const std::string copy = overwrite_copy_name(target->identity.inode);
  if (!directory.status(copy)) return;  // the common case: one look
  // The program overwriting it may be at work still: once it has the hold no longer,
  // it has finished or been killed.
  if (!held) storage.hold(directory);
  target = directory.status(name);
  const auto left = directory.status(copy);
  if (!left || !target || !target->is_regular() ||
      overwrite_copy_name(target->identity.inode) != copy) {
    return;
  }
  if (!trusted_copy(*left, *target)) storage.disk_errors.fail();
  overwrite_from(storage, directory, copy, name, *target);
}

FileAttributes SafeReplacement::attributes_or(mode_t mode) {
  if (!target_) return FileAttributes{narrowed(mode), {}, {}, {}};
  if (auto file = directory_->open_read(name_)) {
    if (auto attributes = file->attributes()) return *attributes;
  }
  // A file that cannot be read keeps at least its permission bits, owner and group.
  return FileAttributes{
      static_cast<mode_t>(target_->mode & 07777), target_->owner, target_->group, {}};
}

FileAttributes SafeReplacement::attributes_for_copy(mode_t mode) {
  FileAttributes attributes = attributes_or(mode & 0777);
  attributes.mode &= mode & 0777;
  return attributes;
}

SafeReplacement::SafeReplacement(Storage& storage, std::string_view full_path,
                                 std::string_view temporary_extension)
    : storage_(storage), prefix_("DUMMY." + std::string(temporary_extension)) {
  // Only names of this form are recognised, and cleared, as leftovers.
  if (temporary_extension.size() != 3 || temporary_extension == "NEW" ||
      !std::all_of(temporary_extension.begin(), temporary_extension.end(),
                   [](char c) { return c >= 'A' && c <= 'Z'; })) {
    throw std::invalid_argument("a temporary file's extension is three capital letters");
  }
  FilePlace place = storage_.locate(full_path, Purpose::Write);
  directory_ = std::move(place.directory);
  name_ = std::move(place.name);
  storage_.hold(*directory_);
  // What killed programs left here, an unfinished overwrite first of all.
  clear_leftovers();
  finish_interrupted_overwrite(storage_, *directory_, name_, true);
  target_ = directory_->status(name_);
  // Only a regular file is ever replaced, and only where this process may do it.
  if ((target_ && !target_->is_regular()) || !directory_->may_replace(name_)) fail();
}

SafeReplacement::~SafeReplacement() {
  if (committed_ || temporary_.empty() || !file_) return;
  // Best effort, the disk error being on its way; never a name another file has taken.
  const auto own = file_->status();
  const auto there = directory_->status(temporary_);
  if (own && there && own->identity == there->identity) directory_->remove(temporary_);
}

std::string SafeReplacement::temporary_name(std::string_view tag) const {
  return prefix_ + "." + std::string(tag);
}

void SafeReplacement::clear_leftovers() {
  const auto entries = directory_->list();
  if (!entries) return;  // nothing is lost: they are cleared another time
  const uid_t own_user = ::geteuid();
  bool overwrites = false;
  for (const auto& entry : *entries) {
    if (!entry.name.starts_with("DUMMY.")) continue;
    overwrites = overwrites || entry.name.starts_with(kOverwriteCopy);
    const auto status = directory_->status(entry.name);
    if (status && is_leftover(entry.name, *status, own_user)) directory_->remove(entry.name);
  }
  if (!overwrites) return;
  // An overwrite left unfinished here is finished now, whatever file it was of: a file
  // of this directory read while the hold is ours could not wait for it.
  for (const auto& entry : *entries) {
    if (entry.name.starts_with("DUMMY.")) continue;
    finish_interrupted_overwrite(storage_, *directory_, entry.name, true);
  }
}

OutputFile& SafeReplacement::begin(const FileAttributes& attributes) {
  attributes_ = attributes;
  // No permission bits until it is complete: a mark of a temporary file.
  file_ = directory_->create_unnamed(0);
  if (file_) return *file_;

  for (int attempt = 0; attempt < kNameAttempts && !file_; ++attempt) {
    const std::string name = temporary_name(random_tag());
    file_ = directory_->create_new(name, 0);
    if (file_) temporary_ = name;
  }
  if (!file_) fail();
  const auto own = file_->status();
  if (!own) fail();
  const std::string named = temporary_name(hex(own->identity.inode) + "-" + random_tag());
  if (!directory_->rename(temporary_, named)) fail();
  temporary_ = named;
  return *file_;
}

bool SafeReplacement::rename_keeps_everything() {
  // Another name would go on leading to the old contents.
  if (target_->links != 1) return false;
  // In a sticky directory (as /tmp is) only the file's or the directory's owner may
  // rename over it.
  const uid_t me = ::geteuid();
  const auto self = directory_->status(".");
  if (self && (self->mode & S_ISVTX) != 0 && me != 0 && target_->owner != me && self->owner != me) {
    return false;
  }
  // What the process could give the new file, read back: an owner only root may give, a
  // group of which it is no member, an attribute it may not set are lost to a rename.
  const auto kept = file_->attributes();
  if (!kept || kept->mode != attributes_.mode ||
      (attributes_.owner && kept->owner != attributes_.owner) ||
      (attributes_.group && kept->group != attributes_.group)) {
    return false;
  }
  return std::all_of(attributes_.extended.begin(), attributes_.extended.end(),
                     [&](const ExtendedAttribute& wanted) {
                       return std::any_of(kept->extended.begin(), kept->extended.end(),
                                          [&](const ExtendedAttribute& a) {
                                            return a.name == wanted.name && a.value == wanted.value;
                                          });
                     });
}

void SafeReplacement::commit(Commit how) {
  if (!file_ || committed_) fail();
  if (!file_->set_attributes(attributes_)) fail();
  const auto own = file_->status();
  if (!own) fail();
  // Another program that does not take the hold may have put a file there meanwhile.
  const auto now = directory_->status(name_);
  if (now.has_value() != target_.has_value() || (now && now->identity != target_->identity)) {
    fail();
  }

  if (how == Commit::NoReplace && target_) fail();
  if (!target_) {
    // Given its name only if no file has taken it meanwhile, in one step.
    const bool named = temporary_.empty() ? directory_->link(*file_, name_)
                                          : directory_->rename_no_replace(temporary_, name_);
    if (!named) fail();
    committed_ = true;
  } else if (!rename_keeps_everything()) {
    overwrite_in_place();
    return;
  } else {
    rename_into_place(*own);
  }
  temporary_.clear();
  // The contents are on the disk and in place: neither of these can undo that, so
  // neither is reported as a failure of what has happened.
  file_->close();
  directory_->sync();
}

void SafeReplacement::rename_into_place(const FileStatus& own) {
  if (temporary_.empty()) {
    // A name of its own first: only a rename replaces a file in one step.
    const std::string tag_start = hex(own.identity.inode) + "-";
    for (int attempt = 0; attempt < kNameAttempts && temporary_.empty(); ++attempt) {
      const std::string name = temporary_name(tag_start + random_tag());
      if (directory_->link(*file_, name)) temporary_ = name;
    }
    if (temporary_.empty()) fail();
  }
  const auto there = directory_->status(temporary_);
  if (!there || there->identity != own.identity) fail();
  if (!directory_->rename(temporary_, name_)) fail();
  committed_ = true;
}

void SafeReplacement::overwrite_in_place() {
  // A copy (a back-up, a listing) is never left easier to read than its data file: where
  // the file kept must be narrowed, it must be this process's to narrow.
  const mode_t mode = target_->mode & 07777;
  const mode_t wanted = mode & attributes_.mode;
  const uid_t me = ::geteuid();
  if (wanted != mode && me != 0 && target_->owner != me) fail();
  // The complete new contents take the name that lets the next program finish the
  // overwrite, readable by their owner alone, and that name reaches the disk first.
  const std::string copy = overwrite_copy_name(target_->identity.inode);
  if (!file_->set_mode(0600)) fail();
  const bool named = temporary_.empty() ? directory_->link(*file_, copy)
                                        : directory_->rename_no_replace(temporary_, copy);
  if (!named) fail();
  temporary_ = copy;
  if (!directory_->sync()) fail();
  // From here on a failure leaves the copy for the next program to finish from.
  committed_ = true;
  overwrite_from(storage_, *directory_, copy, name_, *target_);
  temporary_.clear();
  file_->close();
  if (wanted != mode) {
    auto kept = directory_->open_write(name_);
    if (!kept || !kept->set_mode(wanted)) fail();
  }
}

}  // namespace korvanel

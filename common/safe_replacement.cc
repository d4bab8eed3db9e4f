#include "safe_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "control_flow.h"
#include "signals.h"

namespace korvanel {
namespace {

constexpr int kNameAttempts = 8;
constexpr size_t kRandomDigits = 16;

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

bool is_leftover(std::string_view name, const FileStatus& status, uid_t own_user) {
  if (!status.is_regular() || status.links != 1 || status.owner != own_user) return false;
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

void hold_directory(Storage& storage, Directory& directory) {
  switch (directory.hold(storage.hold_timeout)) {
    case Directory::Hold::Held:
      return;
    // Nothing has been written yet: the program may end at once.
    case Directory::Hold::Interrupted:
      throw Terminated{signals::pending_termination()};
    default:
      storage.disk_errors.fail();
  }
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
  if (temporary_extension.size() != 3 ||
      !std::all_of(temporary_extension.begin(), temporary_extension.end(),
                   [](char c) { return c >= 'A' && c <= 'Z'; })) {
    throw std::invalid_argument("a temporary file's extension is three capital letters");
  }
  storage_.disk_errors.arm();
  const auto path = storage_.paths.map(full_path);
  if (!path) fail();
  directory_ = storage_.files.locate(*path, name_);
  if (!directory_) fail();
  hold_directory(storage_, *directory_);
  target_ = directory_->status(name_);
  // Only a regular file is ever replaced, and only where this process may do it.
  if ((target_ && !target_->is_regular()) || !directory_->may_replace(name_)) fail();
  clear_leftovers();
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
  for (const auto& entry : *entries) {
    if (!entry.name.starts_with("DUMMY.")) continue;
    const auto status = directory_->status(entry.name);
    if (status && is_leftover(entry.name, *status, own_user)) directory_->remove(entry.name);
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
  } else {
    if (temporary_.empty()) {
      // A name of its own first: only a rename replaces a file in one step.
      const std::string tag_start = hex(own->identity.inode) + "-";
      for (int attempt = 0; attempt < kNameAttempts && temporary_.empty(); ++attempt) {
        const std::string name = temporary_name(tag_start + random_tag());
        if (directory_->link(*file_, name)) temporary_ = name;
      }
      if (temporary_.empty()) fail();
    }
    const auto there = directory_->status(temporary_);
    if (!there || there->identity != own->identity) fail();
    if (!directory_->rename(temporary_, name_)) fail();
    committed_ = true;
  }
  temporary_.clear();
  // The contents are on the disk and in place: neither of these can undo that, so
  // neither is reported as a failure of what has happened.
  file_->close();
  directory_->sync();
}

}  // namespace korvanel

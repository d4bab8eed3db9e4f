#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "control_flow.h"
#include "faulty_file_system.h"
#include "test_app.h"

namespace korvanel::testing {

// One run of a task whose k-th file operation was made to fail.
struct FailurePoint {
  int k;
  bool reported;                 // the task ended in the disk error
  std::optional<FileOp> failed;  // the operation that failed, if the run reached it
  const FaultyFileSystem& files;
};

// The bytes between two starts of the writeback in a walk: few, so that a walk meets
// them, and kernel copies in several steps, with files of a few KiB.
inline constexpr off_t kWalkWritebackStep = 4096;

// Walks a task over each of its file operations in turn: run k (from 1) has a fresh
// TestApp on a FaultyFileSystem (making files with no name where `unnamed_files` says)
// whose k-th operation fails; `set_up` prepares its files, `task` runs the work, `check`
// judges what the run left. The walk ends with the first run in which nothing was left
// to fail. Gives the kinds of operation whose failure the task reported as the disk error.
inline std::set<FileOp> walk_failure_points(
    bool unnamed_files, const std::function<void(TestApp&)>& set_up,
    const std::function<void(Storage&)>& task,
    const std::function<void(TestApp&, const FailurePoint&)>& check) {
  std::set<FileOp> reported;
  for (int k = 1;; ++k) {
    SCOPED_TRACE("operation " + std::to_string(k) + (unnamed_files ? "" : ", named files"));
    auto owned = std::make_unique<FaultyFileSystem>();
    FaultyFileSystem& files = *owned;
    files.unnamed_files = unnamed_files;
    files.writeback_step = kWalkWritebackStep;
    TestApp t(std::move(owned));
    set_up(t);
    files.fail_at(FileOp::any, k);
    bool disk_error = false;
    try {
      task(t.app);
    } catch (const DiskError&) {
      disk_error = true;
    }
    EXPECT_TRUE(!disk_error || files.failed().has_value()) << "a disk error with nothing failed";
    if (disk_error && files.failed()) reported.insert(*files.failed());
    check(t, {k, disk_error, files.failed(), files});
    if (!files.failed()) {
      EXPECT_EQ(k, files.calls(FileOp::any) + 1);
      return reported;
    }
  }
}

}  // namespace korvanel::testing

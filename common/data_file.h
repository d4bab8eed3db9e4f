#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "file_system.h"
#include "storage.h"

// The numeric data file: values separated by blanks, tabs and line ends, read and
// written one at a time through fixed buffers, so memory never grows with the file.
// Every failure (a file operation, a text that is not a value, a read past the end) is
// the disk error.
namespace korvanel {

// A record is 1 to this many consecutive values.
inline constexpr int kMaxFieldsPerRecord = 5;

// How a number of values groups into records of `fields` values.
struct RecordCount {
  std::int64_t whole;  // records with every field
  int left_over;       // values of an incomplete last record; 0 when none
  bool whole_records() const { return left_over == 0; }
  // Every record, an incomplete last one counted as it is.
  std::int64_t records() const { return whole + (left_over > 0 ? 1 : 0); }
};
inline RecordCount count_records(std::int64_t values, int fields) {
  return {values / fields, static_cast<int>(values % fields)};
}

inline constexpr std::size_t kDataBufferSize = 64 * 1024;
// A token longer than this is no number that any program writes: it cannot be read.
inline constexpr std::size_t kMaxValueToken = 4096;

class BufferedOutput;

class DataReader {
 public:
  DataReader(const DiskErrorHandling& errors, std::unique_ptr<InputFile> file);

  // The file's status when it was opened, where the file system tells it.
  const std::optional<FileStatus>& opened_as() const { return opened_as_; }
  // A disk error when the file has been written to since it was opened (another program
  // appending to it, say): what was read may not be the whole file.
  void expect_unchanged();
  // Whether the file is still the version it was when opened, nothing at all done to it
  // since (FileStatus::untouched_since); false where the file system does not tell.
  bool untouched() const;

  // True when nothing but separators remains, or a Ctrl+Z followed by nothing but
  // separators (and more Ctrl+Z). Anything else after a Ctrl+Z is a disk error.
  bool at_end();
  // The next value. A text that is not a value, or no value left, is a disk error.
  double read();
  // The same; `text` is the value's text in the file when that is exactly what the number
  // format writes for it (the blank before a non-negative value aside), else empty. It
  // stays valid until the next read or end test.
  double read(std::string_view& text);

  // For a reader that judges the file's contents itself: the next value, or that none is
  // left, or that the text there is not a value (the reader then stays in front of it).
  // A file that cannot be read is still the disk error. A reader that goes by next()
  // keeps no track of lines: written_run() finds no more runs after it.
  enum class Next { Value, End, Unreadable };
  Next next(double& value);

  // Where in the file the reader stands, in bytes: right after the last value read, or,
  // once at_end() has said false, at the first byte of the next value.
  off_t offset() const { return buffer_offset_ + (pos_ - buffer_.get()); }
  // Goes on reading from `offset` (one that offset() gave). Within the bytes already
  // read nothing is read again; elsewhere a file that cannot seek is the disk error.
  void seek(off_t offset);

  // Where the reader stands at the start of a line, the lines from there that are
  // already in the written form, each with at most 15 significant digits, as far as the
  // buffer holds them; the reader moves past them. They are read without any conversion,
  // and a copy may take them as one block. Empty when the next line is not such a line
  // (read() then takes its value), now and then also after lines that were none one
  // after another, or when the values have ended. Valid until the next call.
  std::string_view written_run() {
    // Where lines keep failing to be a run, most of them are no run's: asking at every
    // line would only slow their reading. Every run found asks at each line again.
    if (runs_skipped_ > 0) {
      --runs_skipped_;
      return {};
    }
    return find_run();
  }
  // Whether every byte read so far has been in the written form, in whole lines (the
  // first line end after the last value included); once at_end() has said true, whether
  // the whole file is. next() does not keep track of it.
  bool written_form() const { return written_; }
  // A check that read the whole file found the version `checked` all in the written form:
  // where this is that very version, nothing done to it since, copy_whole() may take its
  // bytes as they stand.
  void vouch(const FileStatus& checked);
  // Copies every byte of a vouched-for file, before anything is read, to the end of
  // `out` by the kernel, and leaves the reader at the end. False, with nothing done,
  // where the file is not vouched for or the kernel does not copy these files.
  bool copy_whole(BufferedOutput& out);

 private:
  // Skips separators up to the next value, the end of the values, or text after a
  // Ctrl+Z that makes the file unreadable.
  Next next_value();
  // After a value: its line end (CR LF in the written form), up to the next line's start.
  void settle();
  std::string_view find_run();
  // Keeps the unread bytes and reads more after them; false when the file has ended.
  bool fill();
  // At a Ctrl+Z: reads the rest of the file, which must hold only separators.
  Next check_tail();
  // Takes the value at the reader's position; false, without moving, when it is none.
  // `text` is judged only where `want_text` says or the written form is kept track of.
  bool take(double& value, std::string_view& text, bool want_text);

  const DiskErrorHandling* errors_;
  std::unique_ptr<InputFile> file_;
  std::optional<FileStatus> opened_as_;
  std::unique_ptr<char[]> buffer_;
  off_t buffer_offset_ = 0;  // where in the file the buffer's first byte stands
  char* pos_;
  char* end_;
  bool file_ended_ = false;
  bool stopped_ = false;      // a Ctrl+Z ended the file
  bool unreadable_ = false;   // something other than separators followed the Ctrl+Z
  bool by_lines_ = true;      // line starts kept track of, for runs; next() gives that up
  bool written_ = true;       // every byte so far in the written form (written_form())
  bool line_start_ = true;    // the reader stands at the start of a line
  bool after_value_ = false;  // a value was taken, its line end not yet read (settle())
  // Where the next value must start, and whether with its minus, for its line to be one
  // the writer writes; -1 when that is not being judged.
  off_t token_at_ = -1;
  bool token_negative_ = false;
  bool vouched_ = false;  // vouch()
  // Lines that failed to start a run one after another, and the asks to skip for them.
  int run_misses_ = 0;
  int runs_skipped_ = 0;
};

// Bytes written to a file from its first byte through a fixed buffer, its writeback
// started every few MiB (OutputFile::writeback_step) so that the flush at the end waits
// for little. Every failure is the disk error.
class BufferedOutput {
 public:
  // Writes to `file`, which stays its owner's to close.
  BufferedOutput(const DiskErrorHandling& errors, OutputFile& file);

  // Large blocks go to the file as they are, not through the buffer.
  void write(std::string_view bytes);
  // Room for the next `size` bytes (at most kDataBufferSize), written there in place;
  // their end is then given to wrote().
  char* room(std::size_t size);
  void wrote(char* end) { pos_ = end; }
  // Writes `size` bytes of `from`, from its byte `offset`, copied by the kernel. False,
  // with nothing written, where the kernel does not copy these files; a copy that fails
  // after that is the disk error.
  bool copy(InputFile& from, off_t offset, off_t size);
  // Writes what is buffered.
  void flush();
  // Writes what is buffered and flushes the file to the disk (fsync).
  void finish();

 private:
  // Counts bytes that reached the file, and starts their writeback every step.
  void written(off_t size);
  void put(const char* data, std::size_t size);

  const DiskErrorHandling* errors_;
  OutputFile* file_;
  std::unique_ptr<char[]> buffer_;
  char* pos_;
  off_t step_;
  off_t written_ = 0;         // bytes the file has taken
  off_t writeback_from_ = 0;  // the first of them whose writeback has not been started
};

class DataWriter {
 public:
  // Writes to `file`, which stays its owner's to close.
  DataWriter(const DiskErrorHandling& errors, OutputFile& file);

  // The value in the suite's number format, then CR LF. A value that could not be read
  // back (infinite, not a number) is refused as a disk error rather than written.
  void write(double value);
  // Reads the next value of `data` and writes it: the same as write(data.read()), but a
  // text already in the number format is not formatted again.
  void copy(DataReader& data);
  // Copies every value left in `data`, as copy() would one by one: lines already in the
  // written form as blocks, unconverted, and a file vouched for whole by the kernel.
  void copy_rest(DataReader& data);
  // Writes what is buffered and flushes the file to the disk (fsync).
  void finish() { out_.finish(); }

 private:
  const DiskErrorHandling* errors_;
  BufferedOutput out_;
};

// Opens a data file by its typed path text ("C:\DATA\SALES.") for reading from the start,
// links followed; an overwrite of it that a killed program left unfinished is finished
// first. A drive that is not ready or a file that cannot be opened is a disk error.
DataReader open_data_file(Storage& storage, std::string_view full_path);

}  // namespace korvanel

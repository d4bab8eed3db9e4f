#include "data_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "number_format.h"
#include "safe_replacement.h"

namespace korvanel {
namespace {

constexpr char kCtrlZ = 0x1A;  // ends a file, as older programs write it

bool is_separator(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

}  // namespace

DataReader::DataReader(const DiskErrorHandling& errors, std::unique_ptr<InputFile> file)
    : errors_(&errors),
      file_(std::move(file)),
      opened_as_(file_->status()),
      buffer_(new char[kDataBufferSize + kNumberPadding]()),
      pos_(buffer_.get()),
      end_(buffer_.get()) {}

bool DataReader::fill() {
  const std::size_t kept = static_cast<std::size_t>(end_ - pos_);
  buffer_offset_ += pos_ - buffer_.get();
  std::memmove(buffer_.get(), pos_, kept);
  pos_ = buffer_.get();
  end_ = pos_ + kept;
  const ssize_t n = file_->read(end_, kDataBufferSize - kept);
  if (n < 0) errors_->fail();
  if (n == 0) file_ended_ = true;
  end_ += n;
  *end_ = '\0';  // stops a run of digits read in blocks
  return n > 0;
}

void DataReader::settle() {
  if (!after_value_) return;
  after_value_ = false;
  if (end_ - pos_ >= 2 && pos_[0] == '\r' && pos_[1] == '\n') {
    pos_ += 2;
    line_start_ = true;
    return;
  }
  // The writer ends each line with CR LF right after the value.
  int skipped = 0;
  bool return_first = false;
  for (;;) {
    if (pos_ == end_ && (file_ended_ || !fill())) break;
    const char c = *pos_;
    if (c == '\n') {
      ++pos_;
      line_start_ = true;
      written_ = written_ && skipped == 1 && return_first;
      return;
    }
    if (c != ' ' && c != '\t' && c != '\r') break;  // another value on the line, a Ctrl+Z
    return_first = return_first || (skipped == 0 && c == '\r');
    ++skipped;
    ++pos_;
  }
  written_ = false;
}

DataReader::Next DataReader::next_value() {
  if (unreadable_) return Next::Unreadable;
  if (stopped_) return Next::End;
  if (after_value_) settle();
  if (line_start_) {
    line_start_ = false;
    if (written_) {
      // A blank where a non-negative value's sign would stand, or the minus.
      if (pos_ == end_ && !file_ended_) fill();
      if (pos_ != end_) {
        token_negative_ = *pos_ == '-';
        token_at_ = offset() + (token_negative_ ? 0 : 1);
        written_ = token_negative_ || *pos_ == ' ';
      }
    }
  }
  for (;;) {
    while (pos_ != end_ && is_separator(*pos_)) ++pos_;
    if (pos_ == end_) {
      if (file_ended_ || !fill()) break;
      continue;
    }
    if (*pos_ == kCtrlZ) {
      written_ = false;
      return check_tail();
    }
    // The whole token must be in the buffer, with the byte after it.
    if (file_ended_ || static_cast<std::size_t>(end_ - pos_) > kMaxValueToken) {
      if (token_at_ >= 0) {
        written_ = written_ && offset() == token_at_ && (*pos_ == '-') == token_negative_;
        token_at_ = -1;
      }
      return Next::Value;
    }
    fill();
  }
  // The written form ends with a line end, nothing after it.
  if (token_at_ >= 0) written_ = false;
  token_at_ = -1;
  return Next::End;
}

DataReader::Next DataReader::check_tail() {
  // Further Ctrl+Z bytes are padding: older programs filled the last block with them.
  for (;;) {
    while (pos_ != end_ && (is_separator(*pos_) || *pos_ == kCtrlZ)) ++pos_;
    if (pos_ != end_) {
      // Text after the end mark may be values another program appended: dropping them
      // silently would lose data, so the file cannot be read.
      unreadable_ = true;
      return Next::Unreadable;
    }
    if (file_ended_ || !fill()) break;
  }
  stopped_ = true;
  return Next::End;
}

bool DataReader::at_end() {
  const Next next = next_value();
  if (next == Next::Unreadable) errors_->fail();
  return next == Next::End;
}

void DataReader::expect_unchanged() {
  if (!opened_as_) return;
  const auto now = file_->status();
  if (!now || !now->same_version(*opened_as_)) errors_->fail();
}

bool DataReader::untouched() const {
  if (!opened_as_) return false;
  const auto now = file_->status();
  return now && now->untouched_since(*opened_as_);
}

double DataReader::read() {
  std::string_view text;
  double value = 0;
  if (next_value() != Next::Value || !take(value, text, false)) errors_->fail();
  return value;
}

inline bool DataReader::take(double& value, std::string_view& text, bool want_text) {
  bool in_format = false;
  char* const stop = parse_number(pos_, end_, value, want_text || written_ ? &in_format : nullptr);
  if (stop == nullptr || static_cast<std::size_t>(stop - pos_) > kMaxValueToken) return false;
  if (stop != end_ && !is_separator(*stop) && *stop != kCtrlZ) return false;
  text = in_format ? std::string_view(pos_, static_cast<std::size_t>(stop - pos_))
                   : std::string_view();
  written_ = written_ && in_format;
  after_value_ = by_lines_;
  pos_ = stop;
  return true;
}

double DataReader::read(std::string_view& text) {
  double value = 0;
  if (next_value() != Next::Value || !take(value, text, true)) errors_->fail();
  return value;
}

DataReader::Next DataReader::next(double& value) {
  // Keeping to lines and judging each text against the writer would only slow a reader
  // that needs no copy.
  by_lines_ = false;
  written_ = false;
  line_start_ = false;
  if (const Next next = next_value(); next != Next::Value) return next;
  std::string_view text;
  return take(value, text, false) ? Next::Value : Next::Unreadable;
}

std::string_view DataReader::find_run() {
  if (unreadable_ || stopped_ || !by_lines_) return {};
  settle();
  if (!line_start_) return {};
  // A line of the written form of up to 15 digits is far shorter than this.
  constexpr std::ptrdiff_t kLongestLine = 64;
  if (end_ - pos_ < kLongestLine && !file_ended_) fill();
  char* const start = pos_;
  pos_ = const_cast<char*>(written_lines(pos_, end_));
  if (pos_ != start) {
    run_misses_ = 0;
  } else {
    constexpr int kMostMissesSkipped = 6;  // then one line in 64 is asked about
    runs_skipped_ = (1 << run_misses_) - 1;
    run_misses_ = std::min(run_misses_ + 1, kMostMissesSkipped);
  }
  return std::string_view(start, static_cast<std::size_t>(pos_ - start));
}

void DataReader::vouch(const FileStatus& checked) {
  vouched_ = opened_as_ && opened_as_->untouched_since(checked);
}

bool DataReader::copy_whole(BufferedOutput& out) {
  if (!vouched_ || offset() != 0 || after_value_ || !line_start_ ||
      !out.copy(*file_, 0, opened_as_->size)) {
    return false;
  }
  buffer_offset_ = opened_as_->size;
  pos_ = end_ = buffer_.get();
  *end_ = '\0';
  file_ended_ = true;
  return true;
}

void DataReader::seek(off_t offset) {
  // A Ctrl+Z after `offset`, and what follows it, is met and judged again.
  stopped_ = false;
  unreadable_ = false;
  // Where the reader jumps to, it cannot tell what came before.
  written_ = false;
  line_start_ = false;
  after_value_ = false;
  token_at_ = -1;
  vouched_ = false;
  if (offset >= buffer_offset_ && offset <= buffer_offset_ + (end_ - buffer_.get())) {
    pos_ = buffer_.get() + (offset - buffer_offset_);
    return;
  }
  if (!file_->seek(offset)) errors_->fail();
  buffer_offset_ = offset;
  pos_ = end_ = buffer_.get();
  file_ended_ = false;
}

BufferedOutput::BufferedOutput(const DiskErrorHandling& errors, OutputFile& file)
    : errors_(&errors),
      file_(&file),
      buffer_(new char[kDataBufferSize]),
      pos_(buffer_.get()),
      step_(std::max<off_t>(1, file.writeback_step())) {}

char* BufferedOutput::room(std::size_t size) {
  if (static_cast<std::size_t>(buffer_.get() + kDataBufferSize - pos_) < size) flush();
  return pos_;
}

void BufferedOutput::write(std::string_view bytes) {
  // Copied through the buffer only where that saves a write of the file.
  constexpr std::size_t kDirect = kDataBufferSize / 4;
  if (bytes.size() >= kDirect) {
    flush();
    put(bytes.data(), bytes.size());
    return;
  }
  char* at = room(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  wrote(at + bytes.size());
}

void BufferedOutput::written(off_t size) {
  written_ += size;
  if (written_ - writeback_from_ < step_) return;
  if (!file_->start_writeback(writeback_from_, written_ - writeback_from_)) errors_->fail();
  writeback_from_ = written_;
}

void BufferedOutput::put(const char* data, std::size_t size) {
  if (!file_->write(data, size)) errors_->fail();
  written(static_cast<off_t>(size));
}

bool BufferedOutput::copy(InputFile& from, off_t offset, off_t size) {
  flush();
  for (off_t done = 0; done < size;) {
    const off_t n = std::min(size - done, step_);
    const KernelCopy copied = file_->copy_from(from, offset + done, n);
    if (copied == KernelCopy::Refused && done == 0) return false;
    if (copied != KernelCopy::Copied) errors_->fail();
    done += n;
    written(n);
  }
  return true;
}

void BufferedOutput::flush() {
  const std::size_t size = static_cast<std::size_t>(pos_ - buffer_.get());
  pos_ = buffer_.get();
  if (size > 0) put(buffer_.get(), size);
}

void BufferedOutput::finish() {
  flush();
  if (!file_->sync()) errors_->fail();
}

DataWriter::DataWriter(const DiskErrorHandling& errors, OutputFile& file)
    : errors_(&errors), out_(errors, file) {}

void DataWriter::write(double value) {
  if (!std::isfinite(value)) errors_->fail();
  char* at = write_value_text(out_.room(kMaxValueText + 2), value);
  *at++ = '\r';
  *at++ = '\n';
  out_.wrote(at);
}

void DataWriter::copy(DataReader& data) {
  std::string_view text;
  const double value = data.read(text);
  if (text.empty() || text.size() >= kMaxValueText) return write(value);
  char* at = out_.room(kMaxValueText + 2);
  if (text.front() != '-') *at++ = ' ';
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  *at++ = '\r';
  *at++ = '\n';
  out_.wrote(at);
}

void DataWriter::copy_rest(DataReader& data) {
  if (data.copy_whole(out_)) return;
  for (;;) {
    if (const std::string_view run = data.written_run(); !run.empty()) {
      out_.write(run);
    } else if (data.at_end()) {
      return;
    } else {
      copy(data);
    }
  }
}

DataReader open_data_file(Storage& storage, std::string_view full_path) {
  const FilePlace place = storage.locate(full_path, Purpose::Read);
  finish_interrupted_overwrite(storage, *place.directory, place.name, false);
  auto file = place.directory->open_read(place.name);
  if (!file) storage.disk_errors.fail();
  return DataReader(storage.disk_errors, std::move(file));
}

}  // namespace korvanel

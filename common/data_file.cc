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

DataReader::Next DataReader::next_value() {
  if (unreadable_) return Next::Unreadable;
  if (stopped_) return Next::End;
  for (;;) {
    while (pos_ != end_ && is_separator(*pos_)) ++pos_;
    if (pos_ == end_) {
      if (file_ended_ || !fill()) return Next::End;
      continue;
    }
    if (*pos_ == kCtrlZ) return check_tail();
    // The whole token must be in the buffer, with the byte after it.
    if (file_ended_ || static_cast<std::size_t>(end_ - pos_) > kMaxValueToken) return Next::Value;
    fill();
  }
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

double DataReader::read() {
  std::string_view text;
  return read(text);
}

inline bool DataReader::take(double& value, std::string_view& text) {
  bool in_format = false;
  char* const stop = parse_number(pos_, end_, value, &in_format);
  if (stop == nullptr || static_cast<std::size_t>(stop - pos_) > kMaxValueToken) return false;
  if (stop != end_ && !is_separator(*stop) && *stop != kCtrlZ) return false;
  text = in_format ? std::string_view(pos_, static_cast<std::size_t>(stop - pos_))
                   : std::string_view();
  pos_ = stop;
  return true;
}

double DataReader::read(std::string_view& text) {
  double value = 0;
  if (next_value() != Next::Value || !take(value, text)) errors_->fail();
  return value;
}

DataReader::Next DataReader::next(double& value) {
  if (const Next next = next_value(); next != Next::Value) return next;
  std::string_view text;
  return take(value, text) ? Next::Value : Next::Unreadable;
}

void DataReader::seek(off_t offset) {
  // A Ctrl+Z after `offset`, and what follows it, is met and judged again.
  stopped_ = false;
  unreadable_ = false;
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
      pos_(buffer_.get()) {}

char* BufferedOutput::room(std::size_t size) {
  if (static_cast<std::size_t>(buffer_.get() + kDataBufferSize - pos_) < size) flush();
  return pos_;
}

void BufferedOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kDataBufferSize);
    char* at = room(n);
    std::memcpy(at, bytes.data(), n);
    wrote(at + n);
    bytes.remove_prefix(n);
  }
}

void BufferedOutput::flush() {
  const std::size_t size = static_cast<std::size_t>(pos_ - buffer_.get());
  pos_ = buffer_.get();
  if (size > 0 && !file_->write(buffer_.get(), size)) errors_->fail();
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

DataReader open_data_file(Storage& storage, std::string_view full_path) {
  const FilePlace place = storage.locate(full_path, Purpose::Read);
  finish_interrupted_overwrite(storage, *place.directory, place.name, false);
  auto file = place.directory->open_read(place.name);
  if (!file) storage.disk_errors.fail();
  return DataReader(storage.disk_errors, std::move(file));
}

}  // namespace korvanel

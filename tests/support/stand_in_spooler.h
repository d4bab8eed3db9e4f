#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "test_app.h"
#include "test_files.h"

namespace korvanel::testing {

// Stand-ins for the print spooler's lp and lpstat: small shell scripts in a directory of
// their own, which is the whole of PATH while this lives, so that a missing one is
// really missing. The scripts find the usual tools on the PATH the test began with.
// The lp that prints records its arguments and the file it was given.
class StandInSpooler {
 public:
  enum class Lpstat { Default, NoDefault, OptionLike, Fails, Hangs, Missing };
  enum class Lp { Prints, Fails, FailsSilently, Floods, Hangs, Missing };

  StandInSpooler(Lpstat lpstat, Lp lp) {
    const char* path = ::getenv("PATH");
    old_path_ = path != nullptr ? path : "/usr/bin:/bin";
    const std::string start =
        "#!/bin/sh\nPATH='" + old_path_ + "'\nhere='" + dir_.path().string() + "'\n";
    switch (lpstat) {
      case Lpstat::Default:
        script("lpstat", start + "echo 'system default destination: office'\n");
        break;
      case Lpstat::NoDefault:
        script("lpstat", start + "echo 'no system default destination'\n");
        break;
      case Lpstat::OptionLike:
        script("lpstat", start + "echo 'system default destination: -U'\n");
        break;
      case Lpstat::Fails:
        script("lpstat", start + "echo 'lpstat: No destinations added.' >&2\nexit 1\n");
        break;
      case Lpstat::Hangs:
        script("lpstat", start + "sleep 600 &\necho $! > \"$here/sleeper\"\nwait\n");
        break;
      case Lpstat::Missing: break;
    }
    switch (lp) {
      case Lp::Prints:
        script("lp", start +
                         "printf '%s\\n' \"$@\" > \"$here/lp.args\"\n"
                         "cat \"$3\" > \"$here/lp.file\"\n"
                         "echo 'request id is office-1 (1 file(s))'\n"
                         "echo 'a word on standard error' >&2\n");
        break;
      case Lp::Fails:
        script("lp", start + "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
        break;
      case Lp::FailsSilently: script("lp", start + "exit 3\n"); break;
      // More than a pipe holds: it ends only if its output is read while it runs.
      case Lp::Floods: script("lp", start + "head -c 1000000 /dev/zero | tr '\\0' x\n"); break;
      case Lp::Hangs:
        script("lp", start + "sleep 600 &\necho $! > \"$here/sleeper\"\nwait\n");
        break;
      case Lp::Missing: break;
    }
    ::setenv("PATH", dir_.path().c_str(), 1);
  }
  ~StandInSpooler() { ::setenv("PATH", old_path_.c_str(), 1); }
  StandInSpooler(const StandInSpooler&) = delete;
  StandInSpooler& operator=(const StandInSpooler&) = delete;

  // A file the stand-ins wrote ("lp.args", "lp.file", "sleeper": the process a hung
  // one started), or nothing when there is none.
  std::optional<std::string> written(std::string_view name) const {
    const auto path = dir_.path() / name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    return file_text(path);
  }

 private:
  void script(std::string_view name, const std::string& text) {
    const auto path = dir_.path() / name;
    write_file(path, text);
    ::chmod(path.c_str(), 0755);
  }

  TempDir dir_;
  std::string old_path_;
};

}  // namespace korvanel::testing

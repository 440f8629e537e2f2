/*
 * Reads the arguments of a plain run into RunOptions and holds the help texts. ParseRunOptions
 * walks the words once from left to right, testing the flags first and then offering the word to
 * TakeValue for each option that has a value. Both share the index, which TakeValue moves on when
 * the value is a word of its own. The first help, version or error ends the walk, so nothing
 * behind it is looked at. When an option is repeated, the later value replaces the earlier one.
 */
#include "run/options.h"

#include <sched.h>

#include <charconv>

namespace patdb::run {

namespace {

// Adjacent literals joined into one string, so each line carries its own "\n". The text repeats by
// hand what the parser accepts and what UsableCores supplies as the default for -j; a change to
// either has to be made here as well.
constexpr const char* kUsage =
    "Usage: patdb [-C DIR | --directory DIR] [-j N | --jobs N] [-q | --quiet]\n"
    "             [--any-layout]\n"
    "       patdb number FILE... | --from LIST [-0 | --null] | --folder PAGES\n"
    "                    [-C DIR] [--sort natural] [--append]   (patdb number --help)\n"
    "       patdb export sqlite|csv|geojson|gpkg TARGET [-C DIR]   (patdb export --help)\n"
    "       patdb map FILE.svg [-C DIR]   (patdb map --help)\n"
    "       patdb --help | --version\n"
    "\n"
    "Reads the saved patent pages r1.htm, r2.htm, ... of the working directory\n"
    "(or of DIR), up to the first missing number, and writes into the same folder:\n"
    "  r1.txt, r2.txt, ...       the pages with CR LF line ends\n"
    "  ti, inv, ass, usclass,    dBase III tables (.dbf; ti and litref with .dbt\n"
    "  patref, litref            memo files): patents, inventors, assignees, US\n"
    "                            classes, cited patents and other references\n"
    "  words, temp2, temp        inventor places with their counts, a copy of inv,\n"
    "                            the field descriptions of words\n"
    "  nr.ntx, city2.ntx,        index files\n"
    "  word.ntx\n"
    "  list.txt, cit_inv.txt     the patent numbers and the inventor places, also\n"
    "                            shown on standard output (list0.txt and temp.txt\n"
    "                            are their first drafts)\n"
    "Files of these names are replaced when the run has completed; a run that\n"
    "fails or is stopped leaves the previous files as they were.  The pages\n"
    "themselves are never changed.  One run at a time works in a folder.\n"
    "At the end a summary on standard error tells what was read and written.\n"
    "\n"
    "patdb number gives the pages FILE... the names r1.htm, r2.htm, ... in the\n"
    "order given (hard links, or copies where links are not possible), in the\n"
    "working directory or DIR, and writes pages.csv (NR, FILE): which file each\n"
    "page key n<k> stands for.  It never replaces an existing r<k>.htm.\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   run in DIR as if started there\n"
    "  -j N, --jobs N            work on N pages at once (default: the cores this\n"
    "                            process may use); every output is the same for\n"
    "                            any N, -j 1 works on one page after the other\n"
    "  -q, --quiet               no summary at the end of the run\n"
    "  --sort natural            (number) sort FILE... so that 9.htm comes\n"
    "                            before 10.htm\n"
    "  --any-layout              read each page by the rules of its own layout\n"
    "                            (2006-2009, 2010-2014, 2015-2022 or a browser's\n"
    "                            saved copy), told from the page itself; without\n"
    "                            it every page is read by the 2010-2014 layout\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n"
    "\n"
    "patdb export writes the tables of a finished run as one SQLite database or\n"
    "as UTF-8 CSV files (patdb export --help tells more).  -C DIR may also stand\n"
    "before the command: patdb -C DIR export sqlite FILE.\n"
    "\n"
    "Exit status: 0 the run completed; 1 it was refused (another run or an export\n"
    "holds the folder, an output name is taken, the folder cannot be written) or\n"
    "failed (a file could not be written, memory ran out, standard output failed);\n"
    "2 a wrong command line; 130 stopped by SIGINT; 143 stopped by SIGTERM.\n";

// The options described here are read by number::ParseNumberArguments, not by the parser below, so
// this text has to follow changes there.
constexpr const char* kNumberUsage =
    "Usage: patdb number FILE... [-C DIR] [--sort natural] [--append]\n"
    "       patdb number --from LIST [-0] | --folder PAGES [-C DIR] [--sort natural]\n"
    "                    [--append]\n"
    "\n"
    "Gives the saved pages FILE... the names r1.htm, r2.htm, ... that a run reads,\n"
    "in the order given, in the working directory or DIR: a hard link to each page,\n"
    "or a copy where the file system has no links.  Writes pages.csv (NR, FILE),\n"
    "which tells the file each page key n<k> of the tables stands for; the run's\n"
    "summary names pages by it.  Nothing is replaced: when an r<k>.htm to be made,\n"
    "or pages.csv, exists already, nothing is made (with --append, the numbering\n"
    "goes on after the last page and pages.csv is extended).\n"
    "\n"
    "Options:\n"
    "  -C DIR, --directory DIR   number into DIR\n"
    "  --sort natural            sort FILE... so that 9.htm comes before 10.htm\n"
    "  --from LIST               also the names in LIST (- for standard input),\n"
    "                            one a line\n"
    "  -0, --null                the names in LIST are NUL-separated\n"
    "  --folder PAGES            also every .htm in PAGES, natural order\n"
    "  --append                  go on after the folder's last r<k>.htm and add\n"
    "                            to its pages.csv\n"
    "  --                        every word behind it is a FILE\n"
    "  --help                    show this text\n"
    "\n"
    "Exit status: 0 done; 1 a name was taken or a file could not be made;\n"
    "2 a wrong command line.\n";

// A thread count from the command line: a whole number from 1 to 1024
// (more threads than that would only cost memory).
bool ParseJobs(std::string_view text, unsigned* jobs) {
  // Unsigned, so from_chars turns down a minus sign; it accepts no leading blank or plus either.
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The test of end refuses trailing characters: for "4x", from_chars succeeds with 4 but stops at
  // the x. An empty text or a number too large for unsigned sets error. *jobs is written only
  // after all tests pass, so a refused text leaves it as it was.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 1024) {
    return false;
  }
  *jobs = value;
  return true;
}

// substr cuts the length to what is there, so a text shorter than start compares unequal and needs
// no test of its own.
bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// An option that takes a value: "-C DIR", "--directory DIR" or
// "--directory=DIR" (and "-jN" for the short form of --jobs).  Takes the
// value, moving past it when it is the next argument; false when the
// argument is not this option.
bool TakeValue(const std::vector<std::string_view>& args, size_t* i, std::string_view short_name,
               std::string_view long_name, bool glued_short, std::string_view* value,
               bool* missing) {
  std::string_view arg = args[*i];
  *missing = false;
  if (arg == short_name || arg == long_name) {
    // True is returned even without a value, with *missing set, so that the caller can report the
    // missing value and not an unknown argument. The next word is taken whatever it looks like:
    // "-C -q" makes "-q" the directory.
    if (*i + 1 >= args.size()) {
      *missing = true;
    } else {
      *value = args[++*i];
    }
    return true;
  }
  // The "=" is part of the comparison, so "--jobsx" does not match. "--jobs=" gives an empty
  // value, not a missing one, and ParseJobs then refuses it.
  const std::string long_glued = std::string(long_name) + "=";
  if (StartsWith(arg, long_glued)) {
    *value = arg.substr(long_glued.size());
    return true;
  }
  // "-j8" gives "8". A word such as "-jobs" is taken here too, with the value "obs", and fails
  // later as a number. For -C the caller passes false, so "-Cdir" is no match.
  if (glued_short && StartsWith(arg, short_name) && arg.size() > short_name.size()) {
    *value = arg.substr(short_name.size());
    return true;
  }
  return false;
}

}  // namespace

const char* UsageText() { return kUsage; }

const char* NumberUsageText() { return kNumberUsage; }

unsigned UsableCores() {
  cpu_set_t cores;
  // Counts the cores in this process's affinity mask, which can be fewer than the machine has, for
  // example under taskset.
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  // One thread when the mask cannot be read, as when the kernel's mask is larger than cpu_set_t.
  return 1;
}

OptionsResult ParseRunOptions(const std::vector<std::string_view>& args, RunOptions* options,
                              std::string* error) {
  // Set before the walk so that -j can replace it. The other fields are not reset and keep what
  // the caller put there.
  options->jobs = UsableCores();
  for (size_t i = 0; i < args.size(); ++i) {
    // Taken before TakeValue can move i, so the messages below name the option and not its value.
    std::string_view arg = args[i];
    std::string_view value;
    bool missing = false;
    // Order decides: "-q --help" shows the help, while an unknown word ahead of --help is reported
    // as an error.
    if (arg == "--help" || arg == "-h") return OptionsResult::kHelp;
    if (arg == "--version") return OptionsResult::kVersion;
    if (arg == "-q" || arg == "--quiet") {
      options->quiet = true;
    } else if (arg == "--any-layout") {
      options->any_layout = true;
    } else if (TakeValue(args, &i, "-C", "--directory", false, &value, &missing)) {
      if (missing) {
        *error = std::string(arg) + " needs a directory";
        return OptionsResult::kError;
      }
      // Copied out of the view, so the options do not depend on how long args lives.
      options->directory = std::string(value);
    } else if (TakeValue(args, &i, "-j", "--jobs", true, &value, &missing)) {
      if (missing) {
        *error = std::string(arg) + " needs a number of threads";
        return OptionsResult::kError;
      }
      if (!ParseJobs(value, &options->jobs)) {
        *error = "the number of threads must be a whole number from 1 to 1024, not '" +
                 std::string(value) + "'";
        return OptionsResult::kError;
      }
    } else {
      *error = "unknown argument '" + std::string(arg) + "'";
      // Plain words and "--" end here too, since a run takes no names; so does a mistyped command,
      // which FindCommand did not match.
      return OptionsResult::kError;
    }
  }
  // Also reached with no arguments at all, which gives a run with the default thread count.
  return OptionsResult::kRun;
}

}  // namespace patdb::run

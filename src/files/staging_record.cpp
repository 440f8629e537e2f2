/*
 * Turns the commit and placed lists into lines of text between a head and an end line, and back
 * again. Both readers go through ReadLines, which has OpenRecord vet and open the file, feeds its
 * bytes to a LineReader in pieces, and hands back the lines; the readers then check each verb and
 * name. A refusal at any stage stops the reading and leaves its reason in the status. WriteRecord
 * goes through a draft and a rename, so that a record appears under its name in one step.
 */
#include "files/staging_record.h"

#include <cerrno>
#include <memory>

namespace patdb::files {

namespace {

constexpr std::string_view kCommitHead = "patdb commit";
constexpr std::string_view kPlacedHead = "patdb placed";
constexpr std::string_view kEnd = "end";
// No line of a record is longer: the longest name a run writes is short.
constexpr size_t kMaxLine = 256;

std::string Where(std::string_view record) { return ".patdb-staging/" + std::string(record); }

// The message promises that nothing was changed, so this fits only while records are being read,
// before any file is moved.
Status Refused(std::string_view record, const std::string& why) {
  return Status::Corruption(Where(record) + " " + why + "; nothing was changed");
}

// The record opened for reading, when it is a regular file of a size a
// record can have; nullptr otherwise, with *found and *status saying why.
std::unique_ptr<File> OpenRecord(FileSystem& staging, std::string_view record, RecordFound* found,
                                 Status* status) {
  *found = RecordFound::kRefused;
  EntryInfo info;
  Status looked = staging.Stat(record, &info);
  if (looked.code() == Status::Code::kNotFound) {
    *found = RecordFound::kNone;
    return nullptr;
  }
  if (!looked.ok()) {
    *status = Status::IoError("cannot look at " + Where(record), looked.os_error());
    return nullptr;
  }
  if (info.kind != EntryKind::kFile) {
    *status = Refused(record, info.kind == EntryKind::kLink
                                  ? "is a link, not a record of patdb's"
                                  : "is no regular file, not a record of patdb's");
    return nullptr;
  }
  Status opened;
  std::unique_ptr<File> file = staging.OpenOwn(record, &opened);
  // ELOOP or EISDIR means that a link or a directory took the file's place after the look above,
  // so it is reported as foreign and not as a failed read.
  if (!file) {
    *status = opened.os_error() == ELOOP || opened.os_error() == EISDIR
                  ? Refused(record, "is no regular file, not a record of patdb's")
                  : Status::IoError("cannot read " + Where(record), opened.os_error());
    return nullptr;
  }
  // The size is asked of the open file: what was looked at before may
  // have been replaced since.
  if (file->Size() > kMaxRecordBytes) {
    *status = Refused(record, "is too large to be a record of patdb's (" +
                                  std::to_string(file->Size()) + " bytes)");
    return nullptr;
  }
  *found = RecordFound::kRecord;
  return file;
}

// Splits a record into its lines as its bytes come: the head first, the
// lines, then "end" and nothing after it.  The first fault is kept.
class LineReader {
 public:
  explicit LineReader(std::string_view head) : head_(head) {}

  void Add(const char* bytes, size_t count, std::vector<std::string>* lines) {
    for (size_t i = 0; i < count && fault_.empty(); ++i) {
      if (ended_) {
        fault_ = "goes on after its end";
      } else if (bytes[i] != '\n') {
        // A line of 256 bytes passes; the 257th sets the fault, which ends the loop, so line_
        // stays bounded whatever the file holds.
        if (line_.size() >= kMaxLine) fault_ = "has a line too long";
        line_.push_back(bytes[i]);
      } else {
        EndLine(lines);
      }
    }
  }
  // "" when the record was whole, else what is wrong with it.
  std::string Fault() const {
    if (!fault_.empty()) return fault_;
    // Only a newline completes the end line: a file that stops right after the letters "end" is
    // cut short, and so is an empty one.
    return ended_ && line_.empty() ? "" : "is cut short (no end line): it never counted";
  }

 private:
  void EndLine(std::vector<std::string>* lines) {
    if (!headed_) {
      headed_ = true;
      if (line_ != head_) fault_ = "does not begin as a record of patdb's";
    } else if (line_ == kEnd) {
      ended_ = true;
    } else {
      lines->push_back(line_);
    }
    line_.clear();
  }

  std::string_view head_;
  std::string line_, fault_;
  bool headed_ = false, ended_ = false;
};

// The lines between the head and "end", or kRefused with the reason.
RecordFound ReadLines(FileSystem& staging, std::string_view record, std::string_view head,
                      std::vector<std::string>* lines, Status* status) {
  RecordFound found;
  std::unique_ptr<File> file = OpenRecord(staging, record, &found, status);
  if (!file) return found;
  LineReader reader(head);
  uint64_t total = 0;
  char buffer[16384];
  for (size_t got; (got = file->Read(buffer, sizeof buffer)) > 0;) {
    total += got;
    // Counted again as the bytes come, since the file may have grown after OpenRecord asked its
    // size.
    if (total > kMaxRecordBytes) {
      *status = Refused(record, "is too large to be a record of patdb's");
      return RecordFound::kRefused;
    }
    reader.Add(buffer, got, lines);
  }
  // A read of 0 bytes ends the loop after a failure too, so this comes before Fault, which would
  // call the record cut short.
  if (!file->status().ok()) {
    *status = Status::IoError("cannot read " + Where(record), file->status().os_error());
    return RecordFound::kRefused;
  }
  if (const std::string fault = reader.Fault(); !fault.empty()) {
    *status = Refused(record, fault);
    return RecordFound::kRefused;
  }
  return RecordFound::kRecord;
}

// The name behind `verb ` in a line, when the line is one and the name a
// run's own; "" otherwise.
std::string NameAfter(const std::string& line, std::string_view verb) {
  // "rename r12.txt" gives "r12.txt"; "rename " and "renamed x" give "". The length test comes
  // first and keeps line[verb.size()] in range. Whether the name is allowed is left to the
  // caller's predicate.
  if (line.size() <= verb.size() + 1 || line.compare(0, verb.size(), verb) != 0 ||
      line[verb.size()] != ' ') {
    return "";
  }
  return line.substr(verb.size() + 1);
}

// The name in a line, quoted so that a byte of any value can be seen.
std::string Shown(const std::string& name) {
  std::string out = "'";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned byte keeps both digit indexes within 0 to 15: a newline comes out as \x0a, and
    // no control byte reaches the message.
    if (byte < 0x20 || byte >= 0x7f) {
      const char* digits = "0123456789abcdef";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string DraftName(std::string_view record) { return std::string(record) + ".new"; }

std::string EncodeCommit(const CommitRecord& record) {
  // Removing r2.txt and renaming r1.txt gives the lines "patdb commit", "remove r2.txt", "rename
  // r1.txt", "end". Names go in unescaped, so none may contain a newline.
  std::string text = std::string(kCommitHead) + "\n";
  for (const std::string& name : record.removes) text += "remove " + name + "\n";
  for (const std::string& name : record.renames) text += "rename " + name + "\n";
  return text + std::string(kEnd) + "\n";
}

std::string EncodePlaced(const std::vector<PlacedFile>& files) {
  std::string text = std::string(kPlacedHead) + "\n";
  for (const PlacedFile& file : files) {
    text += std::string(file.swapped ? "swap " : "place ") + std::to_string(file.inode) + " " +
            file.name + "\n";
  }
  return text + std::string(kEnd) + "\n";
}

RecordFound ReadCommitRecord(FileSystem& staging, const NamePredicate& own, CommitRecord* record,
                             Status* status) {
  // Names are appended to the caller's record as the lines pass, so it should come in empty and be
  // used only on kRecord: a refusal can leave earlier names in it.
  std::vector<std::string> lines;
  RecordFound found = ReadLines(staging, kCommitRecord, kCommitHead, &lines, status);
  if (found != RecordFound::kRecord) return found;
  for (const std::string& line : lines) {
    const std::string rename = NameAfter(line, "rename"), remove = NameAfter(line, "remove");
    const std::string& name = rename.empty() ? remove : rename;
    if (name.empty()) {
      *status = Refused(kCommitRecord, "has a line that is none of patdb's: " + Shown(line));
      return RecordFound::kRefused;
    }
    // An empty predicate refuses every name.
    if (!own || !own(name)) {
      *status = Refused(kCommitRecord, "names " + Shown(name) + ", which patdb does not write");
      return RecordFound::kRefused;
    }
    (rename.empty() ? record->removes : record->renames).push_back(name);
  }
  return RecordFound::kRecord;
}

RecordFound ReadPlacedRecord(FileSystem& staging, const NamePredicate& own,
                             std::vector<PlacedFile>* files, Status* status) {
  std::vector<std::string> lines;
  RecordFound found = ReadLines(staging, kPlacedRecord, kPlacedHead, &lines, status);
  if (found != RecordFound::kRecord) return found;
  for (const std::string& line : lines) {
    PlacedFile file;
    std::string rest = NameAfter(line, "place");
    if (rest.empty()) {
      rest = NameAfter(line, "swap");
      file.swapped = true;
    }
    size_t end = 0;
    // For "swap 52 r7.txt" rest is "52 r7.txt": inode goes 5, 52, end stops at 2 on the space, and
    // the name starts at 3. The largest uint64_t has 20 digits; a 21st fails the check for a space
    // below.
    while (end < rest.size() && end < 20 && rest[end] >= '0' && rest[end] <= '9') {
      file.inode = file.inode * 10 + static_cast<uint64_t>(rest[end++] - '0');
    }
    if (end == 0 || end >= rest.size() || rest[end] != ' ') {
      *status = Refused(kPlacedRecord, "has a line that is none of patdb's: " + Shown(line));
      return RecordFound::kRefused;
    }
    file.name = rest.substr(end + 1);
    if (!own || !own(file.name)) {
      *status =
          Refused(kPlacedRecord, "names " + Shown(file.name) + ", which patdb does not write");
      return RecordFound::kRefused;
    }
    files->push_back(std::move(file));
  }
  return RecordFound::kRecord;
}

Status WriteRecord(FileSystem& staging, std::string_view name, const std::string& text,
                   bool durable) {
  const std::string draft = DraftName(name);
  Status status;
  std::unique_ptr<File> file = staging.CreateWithMode(draft, 0600, &status);
  if (!file) return Status::IoError("write the commit record", status.os_error());
  bool written = file->Write(text.data(), text.size()) == text.size();
  // Synced before the rename, so that after a crash the record's name cannot stand for bytes that
  // never reached the disk.
  if (written && durable) written = file->Sync().ok();
  const int error = file->status().os_error();
  // Close is called even after a failed write, and its own failure counts, since some file systems
  // report a write error only then.
  if (!file->Close().ok()) written = false;
  if (!written) return Status::IoError("write the commit record", error);
  status = staging.Rename(draft, staging, name, RenameMode::kReplace);
  // This sync follows the rename because it is the new name itself that has to last.
  if (status.ok() && durable) status = staging.Sync();
  if (!status.ok()) return Status::IoError("write the commit record", status.os_error());
  return Status::Ok();
}

}  // namespace patdb::files

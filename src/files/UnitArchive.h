#pragma once
// The run-time archive: a CSV file with one header line naming every column and one row per archiving
// tick; the header check that rotates the file when the configuration changes shape, carrying every
// old row into the new layout by column name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zr {

// Progress of a long pass over a file: bytes done of the total.
using TArchiveProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct TArchiveState {
  // The run-time archive: rows, rotation and charts go here.
  std::string ArchiveFileName;
  bool ArchiveOn = false;
  // The processor page's "Файл архива" box, which the next binding reads.
  std::string ArchiveBoxText = "arc.csv";
  // Digest of the header of the file named by DigestFileName.
  std::string StoredHeaderDigest;
  std::string DigestFileName;
  // The export's source; empty means the run-time archive.
  std::string SourceFileName;
  std::string MaskFileName;
  std::string ExportFileName;
  std::vector<std::string> ArchiveMask;
  std::vector<std::int32_t> SelectedColumns;
  double ExportFromDate = 0, ExportFromTime = 0, ExportToDate = 0, ExportToTime = 0;
  // Shown while a rotation copies the file.
  TArchiveProgress Progress;
  // The shape the cached digest was computed for.
  std::vector<std::int32_t> ShapeKey;
  std::vector<std::int32_t> ScratchKey;
  std::string ShapeDigest;
  bool ShapeKnown = false;
  std::string RowBuffer;
};

// The archive state of the context, made at first use.
TArchiveState &Archive();

// Binds the run-time archive once per run to the processor page's box text; an empty text leaves
// archiving off. Resets the export source to the run-time archive.
void AssignArchiveFile(const std::string &boxText);
// The "..." beside the archive box: the path goes into the box, and the next binding takes it.
void SelectArchiveFile(const std::string &path);

// The header line of the current configuration, without the line end.
std::string ArchiveHeaderText();
// Its MD5 as 32 lower-case hexadecimal digits; rebuilt only when the shape changed.
std::string HeaderDigest();
// Creates the archive anew with the current header. Refuses a file that is not an archive.
void WriteArchiveHeader();
// Checks the header (rotating when the shape changed), then appends one row with one write.
void WriteArchiveRow();
void CheckArchiveHeader();
// Keeps the archive as it is under the "_old" name and rewrites it with the current header and
// every old row carried over by column name. Changes nothing when any step fails.
void RotateArchive();
// The archive name with its own file name cut at the first "." and "_old" appended.
std::string OldArchiveName(const std::string &archive);
// The number of ";" in a line: its number of fields.
std::int32_t CountFields(std::string_view line);

// The fields of an archive line: the texts before each ";" (text after the last one is no field).
void SplitArchiveFields(std::string_view line, std::vector<std::string_view> &fields);
// Reads a text file line by line in constant memory, handing each line without its line end.
// Raises zr::Error when the file cannot be read.
void ReadArchiveLines(const std::string &path, const std::function<bool(std::string_view line)> &onLine,
                      const TArchiveProgress &progress = {},
                      const std::function<void(std::string_view bytes)> &onBytes = {});
// The first line of a file; empty for a missing or empty file.
std::string ReadFirstLine(const std::string &path);

} // namespace zr
